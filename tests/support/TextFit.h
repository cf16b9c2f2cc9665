#pragma once
// Whether a window shows a text whole: the room its style gives the text where the
// window puts it, against the text's width in the widget's font. A text wider than its
// room is cut short or elided on screen.

#include <QString>

class QAbstractItemView;
class QComboBox;
class QHeaderView;
class QModelIndex;
class QWidget;

int TextWidth(const QWidget* widget, const QString& text);
// The room for the text of one cell of an item view, as its delegate lays the cell out.
int CellTextRoom(const QAbstractItemView* view, const QModelIndex& index);
// The room for the label of one header section.
int HeaderTextRoom(const QHeaderView* header, int section);
// The room for the current text in a combo box's field.
int ComboTextRoom(const QComboBox* combo);
