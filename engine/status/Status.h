#pragma once
// The one progress and log window of every disc operation. The dialog that starts an
// operation sets the caption and the owner window and shows it; the workers report
// through its status core; the operation's last end handler calls AllowClose, and only
// then can the window be closed (by OK or its close button).

#include "engine/status/StatusCore.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <functional>

class TStatusForm : public QWidget, public TStatusCore {
public:
    explicit TStatusForm(QWidget* parent = nullptr);
    ~TStatusForm() override;

    // The window hidden while this one is up and shown again when it closes.
    QWidget* FOwnerForm = nullptr;

    QLabel* Operation;
    QLabel* TrackProgress;
    QProgressBar* trackprogressbar;
    QLabel* TotalProgress;
    QProgressBar* totalprogressbar;
    QLabel* WriteCacheText;
    QProgressBar* bufferprogressbar;
    QPlainTextEdit* debug;
    QPushButton* CopyBtn;
    QPushButton* CancelBtn;
    QPushButton* OKButton;
    QLabel* Image1;
    QLabel* Label1;

    void FormShow();
    void CancelBtnClick();
    bool FormCloseQuery() const { return FCloseAllowed; }
    void OKButtonClick();
    void FormClose();
    void CopyBtnClick();

    // An operation is under way: the window shows and may not close yet.
    bool Running() const { return isVisible() && !FCloseAllowed; }
    // The program ends while an operation runs: it is cancelled as the Cancel button's Yes
    // cancels it, and once its last end handler allows it, the window closes and Then runs.
    void CancelForEnd(std::function<void()> Then);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void StatusChanged() override;
    void LineLogged(const QString& line) override;
    void LogCleared() override;

private:
    std::function<void()> FThen;
};

// The program's progress window, made at start.
extern TStatusForm* StatusForm;
