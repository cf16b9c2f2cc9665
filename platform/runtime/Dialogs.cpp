/*
 * Turns plain function calls into a TDialogRequest and hands it to the dialog service in use, Qt's
 * own dialogs unless another was installed. The public functions fill in the request and pass it
 * through AskInGui, which runs the service by way of RunInGuiThread and brings back a result code,
 * files or a filter position. File filters arrive as pairs of description and patterns split by
 * '|'. One helper rewrites them for Qt, both for the list shown and for the entry preselected, so
 * their positions agree.
 */
#include "platform/runtime/Dialogs.h"

#include "platform/runtime/Threads.h"
#include "platform/runtime/Title.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <algorithm>
#include <atomic>

namespace {

struct ButtonMap {
    unsigned Flag;
    QMessageBox::StandardButton Qt;
    int Result;
};

// Read in both directions: from flag to Qt button when a box is built, and from the pressed button
// back to the result. Two rows share YesToAll, so the order matters: the first row whose flag was
// requested gives the result.
const ButtonMap kDlgButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},
    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
    {mbAll, QMessageBox::YesToAll, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll},
    {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
    {mbHelp, QMessageBox::Help, mrNone},
};

class TQtDialogs : public TDialogService {
public:
    TDialogAnswer Ask(const TDialogRequest& r) override {
        TDialogAnswer a;
        // Null when no window of the program is active; the dialog then has no parent.
        QWidget* parent = QApplication::activeWindow();
        switch (r.Kind) {
        case TDialogRequest::Message:
        case TDialogRequest::Exception:
            // OK is the only button here, so however the box is closed the result is mrOk.
            QMessageBox::information(parent, r.Caption, r.Text);
            a.Result = mrOk;
            break;
        case TDialogRequest::MessageDlg:
            a.Result = RunMessageDlg(parent, r);
            break;
        case TDialogRequest::MessageBox:
            a.Result = RunMessageBox(parent, r);
            break;
        case TDialogRequest::OpenFile: {
            // Goes in as the entry to preselect and comes back as the entry in use when the dialog
            // closed.
            QString selected = QtSelectedFilter(r.Filter, r.FilterIndex);
            // The single-file call returns an empty string on cancel. It is kept out of the list,
            // because the result below depends on the list being empty.
            if (r.Multi)
                a.Files = QFileDialog::getOpenFileNames(parent, r.Text, r.InitialDir, QtFileFilter(r.Filter),
                                                        &selected);
            else if (QString f = QFileDialog::getOpenFileName(parent, r.Text, r.InitialDir,
                                                              QtFileFilter(r.Filter), &selected);
                     !f.isEmpty())
                a.Files << f;
            // Turns the entry back into a position counted from 1: the second entry has index 1
            // and gives 2. An entry that is not found has index -1, giving 0, which is raised to
            // 1.
            a.FilterIndex =
                std::max(1, int(QtFileFilter(r.Filter).split(QStringLiteral(";;")).indexOf(selected)) + 1);
            a.Result = a.Files.isEmpty() ? 0 : 1;
            break;
        }
        case TDialogRequest::SaveFile: {
            QString start = r.FileName.isEmpty() ? r.InitialDir : r.InitialDir + "/" + r.FileName;
            if (QFileInfo(r.FileName).isAbsolute()) // a proposed file of its own folder
                start = r.FileName;
            // Asks before a file is replaced, under the name with the suffix added.
            QFileDialog dialog(parent, r.Text, start, QtFileFilter(r.Filter));
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            // Added by Qt only when the typed name has no suffix. The static getSaveFileName call
            // has no such setting, which is why a dialog object is used.
            dialog.setDefaultSuffix(r.DefaultSuffix);
            if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
                a.Files << dialog.selectedFiles().first();
            a.Result = a.Files.isEmpty() ? 0 : 1;
            break;
        }
        case TDialogRequest::SelectFolder:
            if (QString f = QFileDialog::getExistingDirectory(parent, r.Text, r.InitialDir); !f.isEmpty())
                a.Files << f;
            a.Result = a.Files.isEmpty() ? 0 : 1;
            break;
        case TDialogRequest::Print: {
            // The dialog puts the user's choices into the caller's printer, so the pointer must
            // stay valid until exec returns.
            QPrintDialog dialog(r.Printer, parent);
            a.Result = dialog.exec() == QDialog::Accepted ? 1 : 0;
            break;
        }
        }
        return a;
    }

private:
    static QMessageBox::Icon DlgIcon(int type) {
        switch (type) {
        case mtWarning:
            return QMessageBox::Warning;
        case mtError:
            return QMessageBox::Critical;
        case mtInformation:
            return QMessageBox::Information;
        case mtConfirmation:
            return QMessageBox::Question;
        default:
            return QMessageBox::NoIcon;
        }
    }

    // Types without a caption of their own, like those without an icon above, fall to the default:
    // here the application's title.
    static QString DlgCaption(int type) {
        switch (type) {
        case mtWarning:
            return QStringLiteral("Warning");
        case mtError:
            return QStringLiteral("Error");
        case mtInformation:
            return QStringLiteral("Information");
        case mtConfirmation:
            return QStringLiteral("Confirm");
        default:
            return ApplicationTitle();
        }
    }

    static int RunMessageDlg(QWidget* parent, const TDialogRequest& r) {
        QMessageBox box(DlgIcon(r.Type), DlgCaption(r.Type), r.Text, QMessageBox::NoButton, parent);
        for (const ButtonMap& b : kDlgButtons)
            if (r.Buttons & b.Flag)
                box.addButton(b.Qt);
        box.exec();
        QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
        // The flag is tested along with the button, so that with only mbYesToAll requested the
        // mbAll row is passed over and the answer is mrYesToAll. When no requested button matches,
        // the answer is mrCancel.
        for (const ButtonMap& b : kDlgButtons)
            if ((r.Buttons & b.Flag) && b.Qt == pressed)
                return b.Result;
        return mrCancel;
    }

    static int RunMessageBox(QWidget* parent, const TDialogRequest& r) {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // The flags pack several fields into one number. The icon is in bits 4 to 7 and the button
        // set in bits 0 to 3: 0x24 splits into 0x20 here and 0x04 below. Each field holds one
        // value, so it is compared whole, not bit by bit.
        switch (r.Buttons & 0xF0) {
        case MB_ICONERROR:
            icon = QMessageBox::Critical;
            break;
        case MB_ICONQUESTION:
            icon = QMessageBox::Question;
            break;
        case MB_ICONWARNING:
            icon = QMessageBox::Warning;
            break;
        case MB_ICONINFORMATION:
            icon = QMessageBox::Information;
            break;
        }
        struct Choice {
            QMessageBox::StandardButton Qt;
            int Id;
        };
        std::vector<Choice> choices;
        // A button set not listed here falls back to a single OK.
        switch (r.Buttons & 0x0F) {
        case MB_OKCANCEL:
            choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_ABORTRETRYIGNORE:
            choices = {{QMessageBox::Abort, IDABORT},
                       {QMessageBox::Retry, IDRETRY},
                       {QMessageBox::Ignore, IDIGNORE}};
            break;
        case MB_YESNOCANCEL:
            choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_YESNO:
            choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
            break;
        case MB_RETRYCANCEL:
            choices = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        default:
            choices = {{QMessageBox::Ok, IDOK}};
        }
        QMessageBox box(icon, r.Caption, r.Text, QMessageBox::NoButton, parent);
        for (const Choice& c : choices)
            box.addButton(c.Qt);
        // Makes the second button the one Enter presses, such as No in a Yes/No box. The size test
        // guards the index when OK stands alone.
        if ((r.Buttons & MB_DEFBUTTON2) && choices.size() > 1)
            box.setDefaultButton(choices[1].Qt);
        box.exec();
        QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
        for (const Choice& c : choices)
            if (c.Qt == pressed)
                return c.Id;
        // Reached when the box closed without one of its choices. A lone OK counts as pressed;
        // otherwise the answer is IDCANCEL, even for a Yes/No box, so callers should not take
        // every answer but IDNO as a yes.
        return choices.size() == 1 ? IDOK : IDCANCEL;
    }
};

TQtDialogs gQtDialogs;
// Atomic because the service may be looked up from a thread other than the one that sets it. The
// pointer is not owned: an installed service must live until it is replaced.
std::atomic<TDialogService*> gService{nullptr};

TDialogAnswer AskInGui(const TDialogRequest& request) {
    TDialogAnswer answer;
    // The answer is captured by reference and returned right after, so this relies on the body
    // having finished when RunInGuiThread returns. The service is looked up inside the body, when
    // the request is carried out.
    RunInGuiThread([&] { answer = Dialogs().Ask(request); });
    return answer;
}

} // namespace

TDialogService& Dialogs() {
    TDialogService* s = gService.load();
    return s ? *s : gQtDialogs;
}

void SetDialogService(TDialogService* service) {
    gService = service;
}

void ShowMessage(const QString& text) {
    TDialogRequest r;
    r.Kind = TDialogRequest::Message;
    r.Text = text;
    r.Caption = ApplicationTitle();
    AskInGui(r);
}

// Leaves the request's caption alone, since the Qt service derives the title from the type.
int MessageDlg(const QString& text, TMsgDlgType type, unsigned buttons) {
    TDialogRequest r;
    r.Kind = TDialogRequest::MessageDlg;
    r.Text = text;
    r.Type = type;
    r.Buttons = buttons;
    return AskInGui(r).Result;
}

int MessageBox(const QString& text, const QString& caption, unsigned flags) {
    TDialogRequest r;
    r.Kind = TDialogRequest::MessageBox;
    r.Text = text;
    r.Caption = caption;
    // The same field carries the mb flags for MessageDlg and the MB_ flags here; Kind tells the
    // service how to read it.
    r.Buttons = flags;
    return AskInGui(r).Result;
}

// The Qt service shows this just as it shows ShowMessage; the separate kind lets another service
// tell failures from notices.
void ShowException(const QString& text) {
    TDialogRequest r;
    r.Kind = TDialogRequest::Exception;
    r.Text = text;
    r.Caption = ApplicationTitle();
    AskInGui(r);
}

QStringList OpenFileDialog(const QString& title, const QString& filter, const QString& initialDir, bool multi,
                           int filterIndex) {
    // Drops the filter position; callers that want to remember it use ChooseOpenFiles.
    return ChooseOpenFiles(title, filter, initialDir, multi, filterIndex).Files;
}

TFileChoice ChooseOpenFiles(const QString& title, const QString& filter, const QString& initialDir,
                            bool multi, int filterIndex) {
    TDialogRequest r;
    r.Kind = TDialogRequest::OpenFile;
    r.Text = title;
    r.Filter = filter;
    r.FilterIndex = filterIndex;
    r.InitialDir = initialDir;
    r.Multi = multi;
    const TDialogAnswer answer = AskInGui(r);
    // Files is empty after a cancel. The position counts from 1, as the parameter does, so it can
    // be passed back to the next call.
    return {answer.Files, answer.FilterIndex};
}

QString SaveFileDialog(const QString& title, const QString& filter, const QString& initialDir,
                       const QString& fileName, const QString& defaultSuffix) {
    TDialogRequest r;
    r.Kind = TDialogRequest::SaveFile;
    r.Text = title;
    r.Filter = filter;
    r.InitialDir = initialDir;
    r.FileName = fileName;
    r.DefaultSuffix = defaultSuffix;
    QStringList files = AskInGui(r).Files;
    // An empty string means the user cancelled.
    return files.isEmpty() ? QString() : files.first();
}

QString SelectFolderDialog(const QString& title, const QString& initialDir) {
    TDialogRequest r;
    r.Kind = TDialogRequest::SelectFolder;
    r.Text = title;
    r.InitialDir = initialDir;
    QStringList files = AskInGui(r).Files;
    return files.isEmpty() ? QString() : files.first();
}

bool ChoosePrinter(QPrinter& printer) {
    TDialogRequest r;
    r.Kind = TDialogRequest::Print;
    r.Printer = &printer;
    return AskInGui(r).Result != 0;
}

namespace {
// Rewrites each pair as one Qt entry: "Text|*.txt;*.log" becomes "Text (*.txt *.log)". A
// description that already ends with its patterns in parentheses, as in "Text (*.txt)|*.txt", is
// kept unchanged, so they do not appear twice.
QStringList QtFileFilters(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList out;
    // Steps by pairs; a last part without a partner is left out.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(';', ' ');
        // Qt takes the patterns from the last parentheses of each entry.
        out << (desc.endsWith("(" + patterns + ")") ? desc : desc + " (" + patterns + ")");
    }
    // Text without any '|' makes no pair and passes through whole.
    if (out.isEmpty() && !filter.isEmpty())
        out << filter;
    return out;
}
} // namespace

QString QtFileFilter(const QString& filter) {
    return QtFileFilters(filter).join(QStringLiteral(";;"));
}

// Positions count from 1: with two entries, 2 gives the second, while 0 or 3 gives an empty
// string, which preselects nothing.
QString QtSelectedFilter(const QString& filter, int filterIndex) {
    const QStringList entries = QtFileFilters(filter);
    return filterIndex >= 1 && filterIndex <= entries.size() ? entries[filterIndex - 1] : QString();
}
