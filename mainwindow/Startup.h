#pragma once
// The body of the main program up to its message loop: the splash window, the
// application title and the windows that live until the program ends, the main window
// first (its creation, first run included, is complete before the next one is made).
// The disc engine has found the drives before the body runs.

#include <functional>

inline constexpr const char* TarnwickBurnTitle = "MP3 Tarnwick Burn 3.4 ZQ Edition";

void StartTarnwickBurn();
// The windows made after the main window, in their order, each reached through its global.
void MakeTarnwickBurnWindows();

// The program ends with the user's session: a disc operation under way is cancelled as
// its Cancel button cancels it and awaited, then the main window closes as its close
// command closes it (playlist and settings saved, work files deleted), and Quit runs.
void EndTarnwickBurnSession(const std::function<void()>& Quit);

// After the message loop: the main window is freed, so that the threads of its sound
// chain are ended and joined before the program's statics go.
void FreeTarnwickBurn();
