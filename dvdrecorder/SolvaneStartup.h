#pragma once
// The body of the DVD recorder program after its application object: the splash, the
// application title, the main window Solvane and the hidden video window FormX, and the
// message loop. Returns the loop's code once the main window has closed; both windows are
// freed by then, so the player's threads have ended.

#include <functional>

inline constexpr const char* SolvaneTitle = "Solvane";

int RunSolvaneX();

// The end of the user's session (SIGTERM, SIGHUP, the session manager), in the GUI thread:
// the main window closes as its Exit closes it (a recording stops as Stop stops it, leaving
// storedvd.wav whole; the settings are written; an MP3 being saved is abandoned, leaving no
// part of it), and Quit runs. Before the window is up, the program ends without it, or
// closes it as soon as it is shown.
void EndSolvaneSession(const std::function<void()>& Quit);
