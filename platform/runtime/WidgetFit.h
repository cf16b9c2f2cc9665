#pragma once
// Sizes and places that let a window show its texts whole, in the font and style the
// program runs with, and open where the user sees it: grown wherever the designed pixel
// sizes are too small, on top of the window it belongs to, and wholly on its screen.

#include <QMargins>
#include <QStringList>
#include <initializer_list>

class QComboBox;
class QHeaderView;
class QLabel;
class QLineEdit;
class QTreeView;
class QWidget;
class QWindow;

// The width the combo box needs to show the widest of the texts whole.
int ComboBoxWidthFor(const QComboBox* combo, const QStringList& texts);
// Gives the combo box that width for good, whatever items it holds later, so that its
// window keeps one size as the items change.
void FitComboBox(QComboBox* combo, const QStringList& texts);

// Lays the widgets out in a row just below the window's fixed area: they are not seen,
// but the Tab key reaches them.
void PlaceOutOfSight(QWidget* window, std::initializer_list<QWidget*> widgets);

// Gives a label (a status panel, a figure) the width that shows the widest of the texts it
// shows whole; a label of a fixed width keeps a fixed one.
void FitLabel(QLabel* label, const QStringList& texts);

// Shows a line edit's text from its start and gives the edit at least the width that shows
// it whole (for the texts a program fills in, which nobody types).
void FitLineEdit(QLineEdit* edit, const QString& text);

// Gives a list the height that shows that many rows whole under its header.
void FitListRows(QTreeView* view, int rows);

// The width of a header section that shows its title whole.
int HeaderSectionWidthFor(const QHeaderView* header, int section);
// Widens every section of the header that is too narrow for its title.
void FitHeaderSections(QHeaderView* header);

// The width a window's title bar needs to show the title whole beside the window's icon
// and buttons.
int TitleBarWidthFor(const QWidget* window);
// The frame a window manager puts around the window: the one the platform reports once
// the window was shown, else a common title bar and border.
QMargins WindowFrameFor(const QWidget* window);

// The window the dialog, tool window or box belongs to and opens on: its parent's window,
// else the window it was given as owner; nullptr for a window of its own.
QWidget* WindowOwner(const QWidget* window);

// Puts the window (a panel that a control opens) just below the control, or above it where
// the screen ends, wholly on the control's screen.
void PlaceAtControl(QWidget* window, const QWidget* control);

// Gets a top-level window ready to be shown, called for every window as its platform
// window is about to appear (the application does so):
// - a dialog, tool window or box without a parent is given the window the user works in
//   as owner, so that it opens on top of it (above a window that stays on top, too);
// - every column is at least as wide as its title, and the window grows to the minimum its
//   contents need, to show all columns of its lists and to the width of its title;
// - a dialog that was not placed by the program is centred on its owner, a tool window
//   opens beside its owner where the screen has room (it would hide the owner's middle);
// - the window is moved wholly onto the screen of its owner (or its own), frame included; in
//   a direction where it is larger than the screen, it is centred on it.
void PrepareWindowForShow(QWidget* window);
