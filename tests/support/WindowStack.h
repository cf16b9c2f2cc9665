#pragma once
// Which window a window manager keeps above which: a window that stays on top is above
// the others, and a window is above the window it belongs to (its parent's window, or the
// window its platform window is transient for) and that window's owners in turn.

class QWidget;

// The window the window belongs to, as the window manager learns it; nullptr for none.
const QWidget* OwnerOf(const QWidget* window);
// Whether the window opens above `below`.
bool OpensAbove(const QWidget* window, const QWidget* below);
