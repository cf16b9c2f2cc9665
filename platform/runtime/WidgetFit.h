#pragma once
// Sizes that let a control show its texts whole in the font and style the program runs
// with, wherever the designed pixel sizes are too small for them.

#include <QStringList>
#include <initializer_list>

class QComboBox;
class QWidget;

// The width the combo box needs to show the widest of the texts whole.
int ComboBoxWidthFor(const QComboBox* combo, const QStringList& texts);
// Gives the combo box that width for good, whatever items it holds later, so that its
// window keeps one size as the items change.
void FitComboBox(QComboBox* combo, const QStringList& texts);

// Lays the widgets out in a row just below the window's fixed area: they are not seen,
// but the Tab key reaches them.
void PlaceOutOfSight(QWidget* window, std::initializer_list<QWidget*> widgets);
