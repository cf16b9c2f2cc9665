// The main window's four favourite banks: each holds the path of an own playlist (kept in
// the settings bag, items 0 to 3) that one key, menu item or button loads in place of the
// playlist; the window "Assign Playlist Data" assigns files to them.

#include "mainwindow/FadingLabel.h"
#include "mainwindow/FileChooser.h"
#include "mainwindow/Unit1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Clear while a bank loads, so that a second bank key is ignored.
bool BankGuard = true;

// A tool window that reports its close.
class TToolWindow : public QWidget {
public:
    // The callback is called on each close without a test, so it has to hold a function: calling
    // an empty std::function throws.
    TToolWindow(QWidget* owner, std::function<void()> onClose)
        : QWidget(owner, Qt::Tool), FOnClose(std::move(onClose)) {}

protected:
    // The callback runs before the base handler, while the window is still on screen. Closing then
    // only hides the window, as no delete-on-close attribute is set here, so the same object can
    // be shown again.
    void closeEvent(QCloseEvent* event) override {
        FOnClose();
        QWidget::closeEvent(event);
    }

private:
    std::function<void()> FOnClose;
};

// The button is created without a parent. It gets one, and with it an owner, once the layout
// belongs to a widget.
QPushButton* BankButtonOn(QLayout* layout, const QString& name, const QString& text) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    layout->addWidget(button);
    return button;
}
} // namespace

// The popup menu, its DeleteSelectedFiles1 action and the central widget's layout must exist
// before this runs. Loop indexes run from 0 to 3, while the handlers take bank numbers from 1 to
// 4, hence the i + 1 in the lambdas.
void Tmaster::BuildBanks() {
    Favorites = menuBar()->addMenu("Favo&rites");
    Favorites->setObjectName("Favorites");
    FavoritesAddFavorite1 = Favorites->addAction("Add Favorite");
    FavoritesAddFavorite1->setObjectName("FavoritesAddFavorite1");
    Favorites->addSeparator();
    const char* names[4] = {"FavoritesBank11", "FavoritesBank21", "FavoritesBank31", "FavoritesBank42"};
    const Qt::Key keys[4] = {Qt::Key_Z, Qt::Key_X, Qt::Key_C, Qt::Key_V};
    for (int i = 0; i < 4; ++i) {
        FavoritesBank[i] = Favorites->addAction(QString("Bank%1>>").arg(i + 1));
        FavoritesBank[i]->setObjectName(names[i]);
        FavoritesBank[i]->setShortcut(Qt::ALT | keys[i]);
        // A disabled action ignores its Alt shortcut too. ShowBanks enables the item once its bank
        // has a path; the bank buttons stay enabled, so LoadBank checks for an empty path itself.
        FavoritesBank[i]->setEnabled(false);
        connect(FavoritesBank[i], &QAction::triggered, this, [this, i] { LoadBank(i + 1); });
    }
    Favorites1 = new QAction("Favorites", PopupMenu20001);
    Favorites1->setObjectName("Favorites1");
    AssignPlaylist1 = new QAction("Assign Playlist", PopupMenu20001);
    AssignPlaylist1->setObjectName("AssignPlaylist1");
    // Both inserts go in front of DeleteSelectedFiles1, so the order becomes Favorites, Assign
    // Playlist, separator, then the delete item.
    PopupMenu20001->insertActions(DeleteSelectedFiles1, {Favorites1, AssignPlaylist1});
    PopupMenu20001->insertSeparator(DeleteSelectedFiles1);

    auto* row = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        BankButton[i] =
            BankButtonOn(row, QString("DFWImageButton%1").arg(i + 1), QString("Bank %1").arg(i + 1));
        connect(BankButton[i], &QPushButton::clicked, this, [this, i] { LoadBank(i + 1); });
    }
    DFWImageButton10 = BankButtonOn(row, "DFWImageButton10", "Assign");
    row->addStretch();
    if (auto* column = qobject_cast<QVBoxLayout*>(centralWidget()->layout()))
        column->insertLayout(1, row);

    ToolWindow972 = new TToolWindow(this, [this] { ToolWindow972Close(); });
    ToolWindow972->setObjectName("ToolWindow972");
    ToolWindow972->setWindowTitle("Assign Playlist Data");
    auto* grid = new QGridLayout(ToolWindow972);
    auto* prompt = new QLabel("Push button to assign digital path>>");
    prompt->setObjectName("Label1");
    grid->addWidget(prompt, 0, 0, 1, 4);
    const char* assignNames[4] = {"DFWImageButton19", "DFWImageButton20", "DFWImageButton24",
                                  "DFWImageButton18"};
    for (int i = 0; i < 4; ++i) {
        AssignButton[i] = new QPushButton(QString("Bank %1").arg(i + 1));
        AssignButton[i]->setObjectName(assignNames[i]);
        grid->addWidget(AssignButton[i], 1, i);
        // These buttons only pick the target bank; the path arrives later through the chooser's
        // callbacks.
        connect(AssignButton[i], &QPushButton::clicked, this, [this, i] { ChooseBank(i + 1); });
    }
    faderx = new TFadingLabel("Awaiting Assign-");
    faderx->setObjectName("faderx");
    grid->addWidget(faderx, 2, 0, 1, 4);
    AHMFileLookup2 = new TFileChooser("Select Playlist....", "Locate Favorites", "Digital Playlist|*.qvl");
    AHMFileLookup2->setObjectName("AHMFileLookup2");
    grid->addWidget(AHMFileLookup2, 3, 0, 1, 4);
    // The size hint counts only what the grid already holds, so a widget added after this line
    // would not get room in the fixed window.
    ToolWindow972->setFixedSize(ToolWindow972->sizeHint());
    AHMFileLookup2->OnChange = [this] { AHMFileLookup2Change(); };
    AHMFileLookup2->OnKeyPress = [this](int) { AHMFileLookup2KeyPress(); };

    for (QObject* opener : {static_cast<QObject*>(FavoritesAddFavorite1), static_cast<QObject*>(Favorites1),
                            static_cast<QObject*>(AssignPlaylist1)})
        connect(static_cast<QAction*>(opener), &QAction::triggered, this, &Tmaster::DFWImageButton10Click);
    connect(DFWImageButton10, &QPushButton::clicked, this, &Tmaster::DFWImageButton10Click);
}

// Empty banks are skipped, not reset. A single & in a menu text marks an access key, so it is
// doubled: "R&B.qvl" is set as "R&&B.qvl" and reads as "R&B.qvl". The replacement works on a copy,
// so the stored path keeps its single &.
void Tmaster::ShowBanks() {
    for (int i = 0; i < 4; ++i)
        if (!playlistx[i].isEmpty()) {
            FavoritesBank[i]->setEnabled(true);
            FavoritesBank[i]->setText(QString(playlistx[i]).replace('&', "&&"));
        }
}

// Takes a bank number from 1 to 4; the array is read without a range check. A call that arrives
// while another load is running returns before it touches the cursor or the flags.
void Tmaster::LoadBank(int bank) {
    if (!BankGuard)
        return;
    BankGuard = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FAddMode = true;
    // However the load ends, the next bank can load.
    struct TRestore {
        ~TRestore() {
            BankGuard = true;
            // Override cursors stack, so this restore must pair with exactly one set above.
            QApplication::restoreOverrideCursor();
        }
    } restore;
    // The path is copied, so reassigning the bank during the load cannot change it.
    const QString path = playlistx[bank - 1];
    if (!path.isEmpty())
        LoadOwnPlaylist(path, rnNever);
}

void Tmaster::DFWImageButton10Click() {
    if (ToolWindow972->isVisible())
        return;
    ToolWindow972->show();
    faderx->Start();
}

// Holds a number from 1 to 4, with 0 meaning that no bank is picked. AssignBank does not clear it,
// so a second file goes to the same bank and replaces the first.
void Tmaster::ChooseBank(int bank) {
    FBankMode = bank;
    faderx->setText(QString("Ready for Bank %1 data").arg(bank));
}

void Tmaster::AHMFileLookup2Change() {
    AssignBank(true);
}

void Tmaster::AHMFileLookup2KeyPress() {
    AssignBank(false);
}

// Stores the path without opening the file. With bank 2 picked, the file goes to playlistx[1]. The
// caption flag decides whether the menu item takes the new path as its text: a change in the
// chooser does this, a key press does not.
void Tmaster::AssignBank(bool caption) {
    // Only a file actually chosen goes to a bank, never the chooser's prompt.
    const QString file = AHMFileLookup2->FileName();
    if (FBankMode == 0 || file.isEmpty())
        return;
    playlistx[FBankMode - 1] = file;
    faderx->setText(QString("Bank (%1) Loaded>>").arg(FBankMode));
    if (caption)
        FavoritesBank[FBankMode - 1]->setText(QString(file).replace('&', "&&"));
}

// Called from the tool window's closeEvent, so the label is changed before the window itself is
// hidden.
void Tmaster::ToolWindow972Close() {
    faderx->setText("Awaiting Data for Banks-");
    faderx->Stop();
    faderx->hide();
}
