#pragma once
// The recorder's popup menu items as a user finds them: by their captions.

#include <QString>

class QAction;
class QMenu;
class TSolvane;

// The item of menu with that caption; nullptr when there is none.
QAction* Item(QMenu* menu, const QString& caption);
// "Chapter n" under the item title of "Titles : Chapters".
QAction* Chapter(TSolvane& w, const QString& title, int chapter);
bool Checked(const QAction* item);
