#pragma once
// Every message box and file dialog of the programs goes through one service, so that
// the boxes can be called from worker threads (they are shown in the GUI thread) and
// tests can script the answers and read back what was shown.

#include <QString>
#include <QStringList>

#include "platform/runtime/Modal.h"

class QPrinter;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10
};
constexpr unsigned mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr unsigned mbOKCancel = mbOK | mbCancel;

// Message box styles and answers with their Windows values, which stored settings
// and callers compare against.
constexpr unsigned MB_OK = 0x00, MB_OKCANCEL = 0x01, MB_ABORTRETRYIGNORE = 0x02, MB_YESNOCANCEL = 0x03,
                   MB_YESNO = 0x04, MB_RETRYCANCEL = 0x05, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20,
                   MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40, MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_ICONHAND = MB_ICONERROR, MB_ICONSTOP = MB_ICONERROR,
                   MB_ICONEXCLAMATION = MB_ICONWARNING, MB_ICONASTERISK = MB_ICONINFORMATION;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

struct TDialogRequest {
    enum TKind {
        Message,
        MessageDlg,
        MessageBox,
        Exception,
        OpenFile,
        SaveFile,
        SelectFolder,
        Print
    };
    TKind Kind = Message;
    QString Text;         // the box's text, or the file dialog's title
    QString Caption;      // the box's caption
    int Type = 0;         // TMsgDlgType for MessageDlg
    unsigned Buttons = 0; // TMsgDlgBtn set for MessageDlg, MB_ flags for MessageBox
    QString Filter;       // file dialogs: "Text|*.txt|All|*.*"
    int FilterIndex = 1;  // file dialogs: the filter entry the dialog opens on, from 1
    QString InitialDir;
    QString FileName;      // save dialog: the proposed name
    QString DefaultSuffix; // save dialog: added to a name chosen without one ("mp3")
    bool Multi = false;
    QPrinter* Printer = nullptr; // print dialog: the printer it sets up, owned by the caller
};

struct TDialogAnswer {
    int Result = 0;      // mr* for MessageDlg, ID* for MessageBox, 1/0 for dialogs that can be cancelled
    QStringList Files;   // chosen files or folder; empty when cancelled
    int FilterIndex = 1; // file dialogs: the filter entry the files were chosen under, from 1
};

class TDialogService {
public:
    virtual ~TDialogService() = default;
    // Called in the GUI thread only.
    virtual TDialogAnswer Ask(const TDialogRequest& request) = 0;
};

// The service in use; Qt's own dialogs unless another one was installed.
TDialogService& Dialogs();
// Installs a service (nullptr restores Qt's dialogs); the caller keeps ownership.
void SetDialogService(TDialogService* service);

// The forms the programs use. Each may be called from any thread.
void ShowMessage(const QString& text);
int MessageDlg(const QString& text, TMsgDlgType type, unsigned buttons);
int MessageBox(const QString& text, const QString& caption, unsigned flags);
void ShowException(const QString& text);
QStringList OpenFileDialog(const QString& title, const QString& filter, const QString& initialDir = {},
                           bool multi = false, int filterIndex = 1);
// The chosen files with the filter entry they were chosen under (from 1, in the filter's order).
struct TFileChoice {
    QStringList Files; // empty when cancelled
    int FilterIndex = 1;
};
TFileChoice ChooseOpenFiles(const QString& title, const QString& filter, const QString& initialDir = {},
                            bool multi = false, int filterIndex = 1);
// Asks before an existing file is chosen.
QString SaveFileDialog(const QString& title, const QString& filter, const QString& initialDir = {},
                       const QString& fileName = {}, const QString& defaultSuffix = {});
QString SelectFolderDialog(const QString& title, const QString& initialDir = {});
// The print dialog over a printer the caller owns: true when the user chose to print, the
// printer then set up as chosen (device or file, paper, copies); false when cancelled.
bool ChoosePrinter(QPrinter& printer);

// "MP3 files (*.mp3)|*.mp3|All files|*.*" in Qt's form: "MP3 files (*.mp3);;All files (*.*)".
QString QtFileFilter(const QString& filter);
// The entry of QtFileFilter's result at filterIndex (from 1); empty when there is none.
QString QtSelectedFilter(const QString& filter, int filterIndex);
