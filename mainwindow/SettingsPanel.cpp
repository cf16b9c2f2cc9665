/*
 * Builds a two-column tree from the row table and keeps one entry per row, whose text is the value
 * and whose editor only displays it. A change made in an editor goes through Edit, which stores
 * the text, redraws the editor and then calls OnEdited. A change made by the program goes through
 * SetText, which stores and redraws without that call. Both end in Show, where FShowing keeps the
 * editors' own change signals from coming back as edits.
 */
#include "mainwindow/SettingsPanel.h"

#include "mainwindow/SettingsRows.h"
#include "platform/runtime/WidgetFit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>

TdxInspector::TdxInspector(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(2);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    // Captions in a column of their own width, editors in the rest.
    header()->setStretchLastSection(true);
    setColumnWidth(0, 170);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const std::vector<TInspectorRow>& rows = InspectorRows();
    FEntries.reserve(rows.size());
    for (const TInspectorRow& row : rows) {
        QTreeWidgetItem* item = nullptr;
        if (row.Kind == rkCategory) {
            item = new QTreeWidgetItem(this, {row.Caption});
            // The tree keeps the spanning, so the item must already belong to it, which the parent
            // given above ensures.
            item->setFirstColumnSpanned(true);
            QFont bold = item->font(0);
            bold.setBold(true);
            item->setFont(0, bold);
        } else {
            // Category() searches the entries added so far, so a category has to come before its
            // rows in the table. Otherwise it returns null and the item would belong to no tree.
            item = new QTreeWidgetItem(Category(row.Category), {row.Caption});
        }
        // The entry points into the table of InspectorRows(), which is static and is not changed
        // after it is built.
        FEntries.push_back({&row, item, nullptr, row.Designed});
    }
    expandAll();
    // Editors are made in a second pass, because an item must be in the tree before a widget can
    // be set on it.
    for (TEntry& entry : FEntries)
        if (entry.Row->Kind != rkCategory) {
            QWidget* cell = MakeEditor(*entry.Row);
            setItemWidget(entry.Item, 1, cell);
            // A button row's cell holds its text and its button; the text is the editor.
            entry.Editor =
                cell->objectName() == entry.Row->Name ? cell : cell->findChild<QWidget*>(entry.Row->Name);
            Show(entry);
        }
}

QWidget* TdxInspector::MakeEditor(const TInspectorRow& row) {
    const QString name = row.Name;
    switch (row.Kind) {
    case rkPick: {
        auto* box = new QComboBox;
        box->addItems(row.Items);
        // Connected after the items are added: a combo box selects its first item by itself, and
        // that must not count as an edit. Index -1 means no selection and is not an edit either.
        connect(box, &QComboBox::currentIndexChanged, this, [this, box, name](int index) {
            if (!FShowing && index >= 0)
                Edit(name, box->itemText(index));
        });
        box->setObjectName(name);
        return box;
    }
    case rkSpin: {
        auto* spin = new QSpinBox;
        spin->setRange(row.Min, row.Max);
        // An edit is one committed value, not every key typed.
        spin->setKeyboardTracking(false);
        // Connected after the range is set, because a range starting above 0 moves the new box's
        // value and would report it.
        connect(spin, &QSpinBox::valueChanged, this, [this, name](int value) {
            if (!FShowing)
                Edit(name, QString::number(value));
        });
        spin->setObjectName(name);
        return spin;
    }
    case rkButton: {
        auto* box = new QWidget;
        auto* line = new QLineEdit;
        // The line edit carries the row's name and the surrounding widget has none, which is how
        // the constructor tells the editor from its cell.
        line->setObjectName(name);
        auto* button = new QToolButton;
        button->setObjectName(name + "EditButton");
        button->setText("...");
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(line, 1);
        layout->addWidget(button);
        // editingFinished comes on Enter and again when the focus leaves. Comparing with the
        // stored text lets only the first one through as an edit.
        connect(line, &QLineEdit::editingFinished, this, [this, line, name] {
            if (line->text() != Text(name))
                Edit(name, line->text());
        });
        connect(button, &QToolButton::clicked, this, [this, name] {
            if (OnEditButtonClick)
                OnEditButtonClick(name);
        });
        return box;
    }
    default: {
        auto* line = new QLineEdit;
        line->setReadOnly(true);
        line->setObjectName(name);
        return line;
    }
    }
}

TdxInspector::TEntry* TdxInspector::Find(const QString& name) {
    return const_cast<TEntry*>(std::as_const(*this).Find(name));
}

const TdxInspector::TEntry* TdxInspector::Find(const QString& name) const {
    for (const TEntry& entry : FEntries)
        if (entry.Row->Name == name)
            return &entry;
    return nullptr;
}

QTreeWidgetItem* TdxInspector::Category(const QString& caption) const {
    for (const TEntry& entry : FEntries)
        if (entry.Row->Kind == rkCategory && entry.Row->Caption == caption)
            return entry.Item;
    return nullptr;
}

QString TdxInspector::Text(const QString& name) const {
    const TEntry* entry = Find(name);
    return entry ? entry->Text : QString();
}

void TdxInspector::SetText(const QString& name, const QString& text) {
    if (TEntry* entry = Find(name)) {
        entry->Text = text;
        Show(*entry);
    }
}

// The new text is stored before OnEdited runs, so the owner reads it with Text(name) and can
// refuse it with SetText(name, previous), which causes no further edit. An unknown name does
// nothing.
void TdxInspector::Edit(const QString& name, const QString& text) {
    TEntry* entry = Find(name);
    if (!entry)
        return;
    const QString previous = entry->Text;
    entry->Text = text;
    Show(*entry);
    if (OnEdited)
        OnEdited(name, previous);
}

void TdxInspector::Show(const TEntry& entry) {
    if (!entry.Editor)
        return;
    FShowing = true;
    if (auto* box = qobject_cast<QComboBox*>(entry.Editor)) {
        // Gives -1 when no item matches exactly, which clears the selection.
        const int index = box->findText(entry.Text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        box->setCurrentIndex(index);
        // A text outside the list (the output's "CallBack" mode) is still shown.
        box->setPlaceholderText(index < 0 ? entry.Text : QString());
    } else if (auto* spin = qobject_cast<QSpinBox*>(entry.Editor)) {
        // A text that is no whole number leaves the box at its former number, while Text() still
        // returns the text.
        bool ok = false;
        const int value = entry.Text.toInt(&ok);
        if (ok)
            spin->setValue(value);
    } else if (auto* text = qobject_cast<QLineEdit*>(entry.Editor)) {
        if (text->isReadOnly()) {
            // What the program fills in shows whole: the panel grows to it.
            FitLineEdit(text, entry.Text);
            // The width only ever grows. With a caption column of 170, a text needing 200, a frame
            // of 1 and a scroll bar of 16, the minimum becomes at least 170 + 200 + 2 + 16 = 388.
            setMinimumWidth(std::max(minimumWidth(), columnWidth(0) + text->minimumWidth() +
                                                         2 * frameWidth() +
                                                         verticalScrollBar()->sizeHint().width()));
        } else {
            text->setText(entry.Text);
        }
    }
    FShowing = false;
}

void TdxInspector::SetPaintStyle(TPaintStyle style) {
    FPaintStyle = style;
    // Simple: plain rows; Standard: rows in alternating shades; Extended: with lines
    // between them as well.
    setAlternatingRowColors(style != psSimple);
    // The empty sheet removes the lines left by an earlier psExtended.
    setStyleSheet(style == psExtended
                      ? QStringLiteral("QTreeView::item { border-bottom: 1px solid palette(mid); }")
                      : QString());
}
