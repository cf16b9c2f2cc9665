#pragma once
// The MP3 explorer: the main window's file browser for filling the playlist. A folder
// tree and the MP3 files of its folder, the MPEG header of the selected file, how full the
// two CDs already are, favourite folders, recent folders, the folders another sharing
// program shares, and a search for a text inside the MP3 files below a folder. The chosen
// files go to the main window through its ListBox2 and AddListedFiles. Created once,
// closing only hides it.

#include "mainwindow/FileScanner.h"
#include "mainwindow/ShellList.h"

#include <QMainWindow>
#include <memory>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class TDropFileTarget;
class TFolderTree;
class TMMMPEGFile;
class TMRUList;

class Texplorerx : public QMainWindow {
    Q_OBJECT
public:
    explicit Texplorerx(QWidget* parent = nullptr);
    ~Texplorerx() override;

    // Components, by their names.
    TFolderTree* PTShellTree1;
    TShellList* PTShellList1;
    QLabel *Filenamex, *esttime, *Label6, *Label7, *Label8, *Label18, *Label10, *Label12;
    TMMMPEGFile* mp3x;
    QProgressBar *Gauge1, *Gauge2;
    QLabel* StatusPanel[3]; // the status bar's panels 1 to 3
    QTreeWidget* ElTree1;   // favourite folders: caption, path
    QPushButton *KamButton7, *KamButton6;
    TDropFileTarget* LMDFMDrop1;
    QComboBox* searchfield;
    QPushButton *KamButton1, *KamButton3; // Search, Stop
    QSpinBox* AHMSpinEdit1;
    TContextScanner ContextScanner1;
    QToolButton* ExplorerButton1; // opens the results panel
    QFrame* ExplorerPopup1;
    QTreeWidget* ElTree2; // results: name, folder, size, path
    QPushButton *KamButton2, *KamButton8;
    QLabel* Stausscore1;
    QPushButton *KamButton4, *KamButton5; // Load >, Cancel
    QToolButton* SpeedButton[4];          // SpeedButton1 to SpeedButton4: the four views
    TMRUList* LMDMRUList1;
    QLineEdit* Edit1;
    QAction *DynamicRefresh1, *Showhidden1, *VirtualFolders1, *AutoFill1, *SendFiles1, *EndSession1;
    QAction* ViewItem[4]; // Icon1, SmallIcon1, List1, Report1
    QAction* NapsterEmpty[4];
    QAction *AboutOnlineSupport1, *AboutAbout1;

    // The maker's help page.
    static const QString HelpPage;

    // Handlers.
    void FormCreate();
    void FormShow();
    void FormClose();
    void PTShellList1SelectItem(const QString& path, bool selected);
    void PTShellList1DblClickOpen(bool& handled);
    void PTShellList1FillComplete();
    void PTShellList1DataStateChange();
    void PTShellTree1DblClick();
    void KamButton4Click();
    void KamButton5Click();
    void KamButton7Click();
    void KamButton6Click();
    void LMDFMDrop1FMDragDrop();
    void ElTree1DblClick();
    void KamButton1Click();
    void KamButton2Click();
    void KamButton3Click();
    void KamButton8Click();
    void AHMSpinEdit1Change();
    void ContextScanner1ContextFound(const QString& file, std::int64_t size, std::int64_t pos);
    void ContextScanner1Process(std::int64_t count, const QString& current);
    void ContextScanner1ProcessDone();
    void LMDMRUList1Click(const QString& value, bool& remove);
    void SpeedButtonClick(int view); // SpeedButton1Click to SpeedButton4Click
    void ViewItemClick(int view);    // Icon1Click, SmallIcon1Click, List1Click, Report1Click
    void AutoFill1Click();
    void DynamicRefresh1Click();
    void Showhidden1Click();
    void VirtualFolders1Click();
    void NapsterEmptyClick(int index); // NapsterEmpty1Click to NapsterEmpty4Click
    void AboutOnlineSupport1Click();
    void AboutAbout1Click();

    // The folder the tree shows; empty when none is chosen.
    QString TreeFolder() const;
    // Shows the folder in the tree and, with it, in the list.
    void GoTo(const QString& folder);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildWindow();
    QWidget* BuildHeader();
    QWidget* BuildFavourites();
    QWidget* BuildSearch();
    void BuildMenus();
    void CopyGauges();
    void SetPanel(int panel, const QString& text); // panel 1 to 3
    // Hands the paths to the main window and has it add them.
    static void SendToPlaylist(const QStringList& paths);
    // Sends the selected files whose extension is exactly ".mp3", in list order; false
    // (and nothing added) on an error.
    bool SendSelectedFiles();
    // Adds the tree's folder to the favourites.
    void AddFavourite(bool dropped);
    void SetSearching(bool searching);

    bool FClosing = false;
};

// The explorer of the running program.
extern Texplorerx* explorerx;
