#pragma once
// The settings panel: a tree of category rows with their rows, each row a caption and an
// editor named as the row (a pick list, a spin box, a read-only text, or a text with a
// button). Every value is held as the row's text; a user's edit changes the text and then
// tells the owner, which applies it or puts the previous text back.

#include <QString>
#include <QTreeWidget>
#include <functional>
#include <vector>

struct TInspectorRow;

class TdxInspector : public QTreeWidget {
    Q_OBJECT
public:
    // The paint styles, in the order of the "Prop Style" list.
    enum TPaintStyle { psSimple, psExtended, psStandard };

    // Built with every row of InspectorRows(), at their designed texts.
    explicit TdxInspector(QWidget* parent = nullptr);

    QString Text(const QString& name) const;
    // The program writes a row: no edit follows.
    void SetText(const QString& name, const QString& text);
    // A user's edit: the row takes the text, then OnEdited runs with the text it had.
    void Edit(const QString& name, const QString& text);
    std::function<void(const QString& name, const QString& previous)> OnEdited;
    // The button of a button row.
    std::function<void(const QString& name)> OnEditButtonClick;

    TPaintStyle PaintStyle() const { return FPaintStyle; }
    void SetPaintStyle(TPaintStyle style);
    // A category row by its caption; null when there is none.
    QTreeWidgetItem* Category(const QString& caption) const;

private:
    struct TEntry {
        const TInspectorRow* Row;
        QTreeWidgetItem* Item;
        QWidget* Editor; // null for category rows
        QString Text;
    };
    TEntry* Find(const QString& name);
    const TEntry* Find(const QString& name) const;
    QWidget* MakeEditor(const TInspectorRow& row);
    // The editor shows the entry's text without reporting an edit.
    void Show(const TEntry& entry);

    std::vector<TEntry> FEntries;
    TPaintStyle FPaintStyle = psSimple;
    bool FShowing = false;
};
