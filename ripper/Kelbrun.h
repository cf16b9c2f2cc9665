#pragma once
// The body of the ripper program: its window, its title and its message loop.

#include <functional>

// Runs the program in the running application; returns when the window has closed: 0, or
// 1 when the window could not be made.
int RunKelbrun();

// The end of the user's session (SIGTERM, SIGHUP, the session manager), in the GUI thread:
// a copy or rip in progress ends as its Cancel ends it, without the file it was writing;
// then the window closes, writing what its close writes (its settings in kelbrookzrc.bin
// and the registry file), and Quit runs; before the window is whole, as soon as it is.
void EndKelbrunSession(const std::function<void()>& Quit);
