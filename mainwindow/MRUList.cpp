/*
 * Keeps a bounded list of file paths, newest first, and mirrors it as actions in a menu. Each edit
 * changes FItems and then calls Rebuild, which discards the old actions and makes new ones. A
 * chosen action hands its path through Click to OnClick, whose handler may ask for its removal.
 * The setters made in Bind rely on running from Item0 upwards.
 */
#include "mainwindow/MRUList.h"

#include "platform/runtime/PropertySaver.h"

#include <QAction>
#include <QMenu>

TMRUList::TMRUList(QObject* owner, int maxEntries) : QObject(owner), FMaxEntries(maxEntries) {}

void TMRUList::Attach(QMenu* menu, QAction* before) {
    FMenu = menu;
    FBefore = before;
    Rebuild();
}

void TMRUList::Bind(TPropertySaver& store, const QString& section) {
    for (int i = 0; i < FMaxEntries; ++i)
        store.Register(
            section, QString("Item%1").arg(i), [this, i] { return FItems.value(i); },
            [this, i](const QString& value) {
                // The store sets the places in order; an empty place ends the list.
                if (i == 0)
                    FItems.clear();
                // The size test drops whatever follows a gap: with Item0 set, Item1 empty and
                // Item2 set, the size is still 1 when i is 2.
                if (!value.isEmpty() && FItems.size() == i && !FItems.contains(value))
                    FItems << value;
                if (i == FMaxEntries - 1)
                    Rebuild();
                return true;
            });
}

void TMRUList::Add(const QString& file) {
    FItems.removeAll(file);
    FItems.prepend(file);
    while (FItems.size() > FMaxEntries)
        FItems.removeLast();
    Rebuild();
}

void TMRUList::Remove(const QString& file) {
    FItems.removeAll(file);
    Rebuild();
}

void TMRUList::Clear() {
    FItems.clear();
    Rebuild();
}

void TMRUList::Click(const QString& file) {
    bool remove = false;
    if (OnClick)
        OnClick(file, remove);
    if (remove)
        Remove(file);
}

void TMRUList::Rebuild() {
    // An entry may be rebuilt away while its own click runs.
    for (QAction* action : FActions) {
        if (FMenu)
            FMenu->removeAction(action);
        action->deleteLater();
    }
    // Without a menu the entries stay in FItems, and a later Attach shows them.
    FActions.clear();
    if (!FMenu)
        return;
    if (!FSeparator) {
        FSeparator = new QAction(this);
        FSeparator->setSeparator(true);
        FMenu->insertAction(FBefore, FSeparator);
    }
    FSeparator->setVisible(!FItems.isEmpty());
    for (int i = 0; i < FItems.size(); ++i) {
        const QString file = FItems[i];
        // The digit becomes the access key. The path is put in last, so a "%1" inside it is not
        // replaced.
        auto* action = new QAction(QString("&%1 %2").arg(i + 1).arg(QString(file).replace('&', "&&")), this);
        action->setData(file);
        connect(action, &QAction::triggered, this, [this, file] { Click(file); });
        FMenu->insertAction(FBefore, action);
        FActions.push_back(action);
    }
}
