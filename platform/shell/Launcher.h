#pragma once
// Starting programs and opening documents, folders and web addresses through the
// desktop, in place of the Windows shell's "open".

#include <QString>

class TLauncher {
public:
    virtual ~TLauncher() = default;
    // "open": starts the file when it is a program, otherwise opens it with the
    // desktop's application for it (folders in the file manager, addresses in the
    // browser). A relative file name is taken in the directory. False when nothing
    // could be started.
    virtual bool Open(const QString& file, const QString& parameters, const QString& directory) = 0;
    // Starts the command line as a new process and waits until it has ended; returns
    // at once when it cannot be started. Returns the exit code, -1 when not started.
    virtual int RunAndWait(const QString& commandLine) = 0;
    // "properties": shows the properties of the file (the desktop's file manager, else a
    // window of ours). False when the file does not exist.
    virtual bool ShowProperties(const QString& path) = 0;
};

// The launcher in use: the desktop's unless another one was installed.
TLauncher& Launcher();
// Installs a launcher (nullptr restores the desktop's); the caller keeps ownership.
void SetLauncher(TLauncher* launcher);

// "open" on a page, document or folder the user asked to see: when nothing could be
// started for it (no browser, no file manager), a message box says so. False then.
bool OpenForUser(const QString& file, const QString& directory = {});

// Where a program named as on Windows ("SolvaneX.exe") lives here: the same name
// without ".exe" when only that exists.
QString ResolveProgram(const QString& file, const QString& directory);
