#pragma once
// The body of the ripper program: its window, its title and its message loop.

// Runs the program in the running application; returns when the window has closed: 0, or
// 1 when the window could not be made.
int RunKelbrun();
