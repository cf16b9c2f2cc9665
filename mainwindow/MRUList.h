#pragma once
// A list of recently used files shown in a menu: at most MaxEntries, newest first, one
// menu item each ("&1 path", ...) placed before an anchor item, with a separator. Choosing
// an item raises OnClick with its file. The entries are kept in a section of their own
// in a settings store, so resetting the settings empties the list.

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <vector>

class QAction;
class TPropertySaver;

class TMRUList : public QObject {
public:
    TMRUList(QObject* owner, int maxEntries = 7);

    // The menu the entries show in, before the item before.
    void Attach(QMenu* menu, QAction* before);
    // Keeps the entries in the store under section (one key per place).
    void Bind(TPropertySaver& store, const QString& section);

    // Puts the file first (moving it when it is listed); the oldest leaves a full list.
    void Add(const QString& file);
    void Remove(const QString& file);
    void Clear();
    const QStringList& Items() const { return FItems; }
    int MaxEntries() const { return FMaxEntries; }
    // The menu items, newest first.
    const std::vector<QAction*>& MenuItems() const { return FActions; }

    // The chosen file; setting remove takes it off the list.
    std::function<void(const QString& value, bool& remove)> OnClick;

private:
    void Rebuild();
    void Click(const QString& file);

    int FMaxEntries;
    QStringList FItems;
    QPointer<QMenu> FMenu; // may close before the list
    QAction* FBefore = nullptr;
    QAction* FSeparator = nullptr;
    std::vector<QAction*> FActions;
};
