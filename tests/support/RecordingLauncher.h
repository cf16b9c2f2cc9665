#pragma once
// A launcher for tests: records what would have been opened or run, starts nothing.
// Installs itself for its lifetime.

#include "platform/shell/Launcher.h"

#include <QStringList>
#include <mutex>
#include <vector>

struct TLaunch {
    QString Verb; // "open", "run" or "properties"
    QString File; // the file or the command line
    QString Parameters;
    QString Directory;
};

class TRecordingLauncher : public TLauncher {
public:
    TRecordingLauncher();
    ~TRecordingLauncher() override;
    bool Open(const QString& file, const QString& parameters, const QString& directory) override;
    int RunAndWait(const QString& commandLine) override;
    // Recorded when the file exists.
    bool ShowProperties(const QString& path) override;
    std::vector<TLaunch> Launches() const;

private:
    mutable std::mutex FMutex;
    std::vector<TLaunch> FLaunches;
    TLauncher* FPrevious;
};
