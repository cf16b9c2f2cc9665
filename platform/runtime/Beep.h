#pragma once
// The system beep, behind a service that tests replace to count beeps.

#include <functional>

// Beeps through the handler in use: the application's beep unless another one was
// installed.
void Beep();
// Installs a handler (an empty one restores the application's beep).
void SetBeepHandler(std::function<void()> handler);
