#pragma once
// A dialog service for tests: it records every box and file dialog and answers from a
// queue the test fills beforehand. A box nobody scripted fails the test at once and is
// answered with Cancel (or an empty choice) instead of waiting for a user.

#include "platform/runtime/Dialogs.h"

#include <deque>
#include <mutex>
#include <vector>

class TScriptedDialogs : public TDialogService {
public:
    TScriptedDialogs();           // installs itself
    ~TScriptedDialogs() override; // restores the service it replaced

    // Answers for the next boxes and dialogs, in order.
    void Answer(int result);
    // Files chosen under the file type filterIndex (from 1) of the dialog's filter.
    void AnswerFiles(const QStringList& files, int filterIndex = 1);
    void AnswerFile(const QString& file, int filterIndex = 1) { AnswerFiles({file}, filterIndex); }
    void AnswerCancel(int filterIndex = 1) { AnswerFiles({}, filterIndex); }
    // A print dialog answered with printing to a PDF file: A4 at 1200 dots per inch. The
    // printer's margins stay the caller's.
    void AnswerPrintToPdf(const QString& file) { AnswerFile(file); }

    TDialogAnswer Ask(const TDialogRequest& request) override;

    std::vector<TDialogRequest> Shown() const;
    // The texts of the boxes shown so far (titles for file dialogs).
    QStringList Texts() const;
    int Pending() const;
    void Clear();

private:
    mutable std::mutex FMutex;
    std::deque<TDialogAnswer> FAnswers;
    std::vector<TDialogRequest> FShown;
    TDialogService* FPrevious;
};
