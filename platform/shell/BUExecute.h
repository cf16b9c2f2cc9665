#pragma once
// Starts another program or opens a document through the desktop.

#include <QObject>
#include <QString>

class TBUExecute : public QObject {
    Q_OBJECT
public:
    explicit TBUExecute(QObject* owner = nullptr) : QObject(owner) {}
    // "open" on the file with the parameters in the directory. True when it started;
    // callers that have nothing to tell the user may ignore it.
    bool exec(const QString& FileName, const QString& Parameters, const QString& Directory);
    // Starts the command line and returns when that process has ended (at once when it
    // cannot be started). The show state is the window's; the desktop decides here.
    void ExecuteAndWait(const QString& CommandLine, int ShowWindow);
};
