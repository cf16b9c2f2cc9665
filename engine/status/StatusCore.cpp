#include "engine/status/StatusCore.h"

#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Threads.h"
#include "platform/runtime/Title.h"
#include "platform/shell/ScreenSaver.h"

#include <algorithm>

namespace {
int Percent(int value) {
    return std::clamp(value, 0, 100);
}
} // namespace

void TStatusCore::Change(const std::function<void()>& fn) {
    RunInGuiThread([&] {
        fn();
        StatusChanged();
    });
}

void TStatusCore::SetOperation(const QString& text) {
    Change([&] { FOperation = text; });
}

void TStatusCore::SetTrackCaption(const QString& text) {
    Change([&] { FTrackCaption = text; });
}

void TStatusCore::SetTotalCaption(const QString& text) {
    Change([&] { FTotalCaption = text; });
}

void TStatusCore::SetTrackBar(int percent) {
    Change([&] { FTrackBar = Percent(percent); });
}

void TStatusCore::SetTotalBar(int percent) {
    Change([&] { FTotalBar = Percent(percent); });
}

void TStatusCore::SetBufferBar(int percent) {
    Change([&] { FBufferBar = Percent(percent); });
}

void TStatusCore::Log(const QString& line) {
    RunInGuiThread([&] {
        FLines << line;
        LineLogged(line);
    });
}

void TStatusCore::Start() {
    SetScreenSaverActive(false);
    FCloseAllowed = false;
    FWriterDone = false;
    FCancelled = false;
    FReadFailed = false;
    FWriteFailed = false;
    FTotalDone = 0;
    FSavedTitle = ApplicationTitle();
    FTrackCaption = "Track Progress";
    FTrackBar = FTotalBar = FBufferBar = 0;
    FLines.clear();
    LogCleared();
    StatusChanged();
}

void TStatusCore::AskCancel() {
    if (MessageDlg("Are you sure you want to cancel?", mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    FCancelled = true;
    StatusChanged();
}

void TStatusCore::AllowClose() {
    FCloseAllowed = true;
    StatusChanged();
}

void TStatusCore::Finish() {
    SetApplicationTitle(FSavedTitle);
    FNoWriteCache = false;
    SetScreenSaverActive(true);
    StatusChanged();
}
