/*
 * Builds an action owned by its menu, named and given its shortcut before it is inserted.
 */
#include "mainwindow/MenuItems.h"

#include <QAction>
#include <QMenu>

QAction* AddItem(QMenu* menu, QAction* before, const QString& name, const QString& text,
                 const QKeySequence& key) {
    auto* action = new QAction(text, menu);
    action->setObjectName(name);
    action->setShortcut(key);
    menu->insertAction(before, action);
    return action;
}
