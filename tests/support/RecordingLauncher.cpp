/*
 * While it lives, an object of this class stands in for the launcher that was current before, and
 * appends each accepted request to a list under a mutex. Nested ones must end in reverse order, or
 * a destroyed launcher would be put back.
 */
#include "support/RecordingLauncher.h"

#include <QFileInfo>

TRecordingLauncher::TRecordingLauncher() : FPrevious(&Launcher()) {
    SetLauncher(this);
}

TRecordingLauncher::~TRecordingLauncher() {
    SetLauncher(FPrevious);
}

bool TRecordingLauncher::Open(const QString& file, const QString& parameters, const QString& directory) {
    std::lock_guard lock(FMutex);
    FLaunches.push_back({"open", file, parameters, directory});
    return true;
}

int TRecordingLauncher::RunAndWait(const QString& commandLine) {
    std::lock_guard lock(FMutex);
    FLaunches.push_back({"run", commandLine, {}, {}});
    return 0;
}

bool TRecordingLauncher::ShowProperties(const QString& path) {
    if (!QFileInfo::exists(path))
        return false;
    std::lock_guard lock(FMutex);
    FLaunches.push_back({"properties", path, {}, {}});
    return true;
}

// Returns a copy made under the lock, so the caller can go through it while other threads still
// add launches.
std::vector<TLaunch> TRecordingLauncher::Launches() const {
    std::lock_guard lock(FMutex);
    return FLaunches;
}
