/*
 * Finds a window's owner from its widget parent or else its transient parent, and climbs from
 * owner to owner to tell whether one window opens above another.
 */
#include "support/WindowStack.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

const QWidget* OwnerOf(const QWidget* window) {
    if (window->parentWidget())
        return window->parentWidget()->window();
    const QWindow* handle = window->windowHandle();
    if (!handle || !handle->transientParent())
        return nullptr;
    // The transient parent is a platform window, so it is matched back to its top-level widget.
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == handle->transientParent())
            return w;
    return nullptr;
}

bool OpensAbove(const QWidget* window, const QWidget* below) {
    if (window->windowFlags() & Qt::WindowStaysOnTopHint)
        return true;
    for (const QWidget* w = OwnerOf(window); w; w = OwnerOf(w))
        if (w == below)
            return true;
    return false;
}
