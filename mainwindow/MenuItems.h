#pragma once
// Menu items made by name, as the windows' menus are built.

#include <QKeySequence>
#include <QString>

class QAction;
class QMenu;

// A new item of the menu, before the given one (at the end for nullptr).
QAction* AddItem(QMenu* menu, QAction* before, const QString& name, const QString& text,
                 const QKeySequence& key = {});
