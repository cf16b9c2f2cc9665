/*
 * Finds menu actions by exact caption, the first match winning; a chapter is looked up in its
 * title's submenu.
 */
#include "MenuItems.h"

#include "dvdrecorder/DVDXS.h"

#include <QAction>
#include <QMenu>

QAction* Item(QMenu* menu, const QString& caption) {
    for (QAction* a : menu->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

QAction* Chapter(TSolvane& w, const QString& title, int chapter) {
    QAction* item = Item(w.TitlesChapters1, title);
    return item && item->menu() ? Item(item->menu(), QStringLiteral("Chapter %1").arg(chapter)) : nullptr;
}

bool Checked(const QAction* item) {
    // A missing item (nullptr) counts as unchecked.
    return item && item->isChecked();
}
