#pragma once
// The body of the DVD recorder program after its application object: the splash, the
// application title, the main window Solvane and the hidden video window FormX, and the
// message loop. Returns the loop's code once the main window has closed; both windows are
// freed by then, so the player's threads have ended.

inline constexpr const char* SolvaneTitle = "Solvane";

int RunSolvaneX();
