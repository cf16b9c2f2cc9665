/*
 * Disables windows in the constructor and enables them again in the destructor, skipping those
 * deleted meanwhile, whose QPointer is null.
 */
#include "platform/runtime/TaskWindows.h"

#include <QApplication>
#include <QWidget>

TTaskWindowsDisabled::TTaskWindowsDisabled(QWidget* live) : FActive(QApplication::activeWindow()) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Windows already disabled are not recorded, so the destructor leaves them disabled.
        if (w == live || !w->isVisible() || !w->isEnabled())
            continue;
        w->setEnabled(false);
        FDisabled.emplace_back(w);
    }
}

TTaskWindowsDisabled::~TTaskWindowsDisabled() {
    for (const QPointer<QWidget>& w : FDisabled)
        if (w)
            w->setEnabled(true);
    if (FActive && FActive->isVisible())
        FActive->activateWindow();
}
