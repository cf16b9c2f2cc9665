/*
 * Replaces the current dialog service for its lifetime and puts it back at the end. The test
 * queues answers first; the code under test then calls Ask, which records the request and takes
 * the oldest answer. One mutex guards both the queue and the record, so dialogs may be asked from
 * another thread than the test's.
 */
#include "support/ScriptedDialogs.h"

#include <QPrinter>
#include <gtest/gtest.h>

namespace {
// The service the test's main installed: the one to go back to.
TDialogService* CurrentService() {
    return &Dialogs();
}
} // namespace

TScriptedDialogs::TScriptedDialogs() : FPrevious(CurrentService()) {
    SetDialogService(this);
}

TScriptedDialogs::~TScriptedDialogs() {
    SetDialogService(FPrevious);
}

void TScriptedDialogs::Answer(int result) {
    std::lock_guard lock(FMutex);
    TDialogAnswer a;
    a.Result = result;
    FAnswers.push_back(a);
}

// An empty list stands for Cancel: the result is then 0, but the filter index is still passed on.
void TScriptedDialogs::AnswerFiles(const QStringList& files, int filterIndex) {
    std::lock_guard lock(FMutex);
    TDialogAnswer a;
    a.Result = files.isEmpty() ? 0 : 1;
    a.Files = files;
    a.FilterIndex = filterIndex;
    FAnswers.push_back(a);
}

TDialogAnswer TScriptedDialogs::Ask(const TDialogRequest& request) {
    std::lock_guard lock(FMutex);
    // Recorded before the queue is looked at, so an unscripted dialog shows up in Shown and Texts
    // too.
    FShown.push_back(request);
    if (FAnswers.empty()) {
        ADD_FAILURE() << "Unscripted dialog: \"" << request.Text.toStdString() << "\" (caption \""
                      << request.Caption.toStdString() << "\")";
        TDialogAnswer cancel;
        // Message boxes and the other dialogs report a cancel by different constants.
        cancel.Result = request.Kind == TDialogRequest::MessageBox ? IDCANCEL : mrCancel;
        return cancel;
    }
    TDialogAnswer a = FAnswers.front();
    FAnswers.pop_front();
    // Only an accepted answer that names a file sets up the printer; one queued by Answer has no
    // files and leaves the printer as the caller made it.
    if (request.Kind == TDialogRequest::Print && request.Printer && a.Result != 0 && !a.Files.isEmpty()) {
        QPrinter& printer = *request.Printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(a.Files.first());
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setResolution(1200);
    }
    return a;
}

std::vector<TDialogRequest> TScriptedDialogs::Shown() const {
    std::lock_guard lock(FMutex);
    return FShown;
}

QStringList TScriptedDialogs::Texts() const {
    std::lock_guard lock(FMutex);
    QStringList texts;
    for (const TDialogRequest& r : FShown)
        texts << r.Text;
    return texts;
}

// Answers not yet used; above zero after a run, fewer dialogs came up than were scripted.
int TScriptedDialogs::Pending() const {
    std::lock_guard lock(FMutex);
    return int(FAnswers.size());
}

void TScriptedDialogs::Clear() {
    std::lock_guard lock(FMutex);
    FShown.clear();
    FAnswers.clear();
}
