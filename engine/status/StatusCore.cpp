#include "engine/status/StatusCore.h"

#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Threads.h"
#include "platform/runtime/Title.h"
#include "platform/shell/ScreenSaver.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {
// The write-cache bar's moves shown at once, and how often smaller ones are.
constexpr int BufferBarStep = 5;
constexpr std::int64_t BufferBarIntervalMs = 100;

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
    SetBars(percent, {}, {});
}

void TStatusCore::SetTotalBar(int percent) {
    SetBars({}, percent, {});
}

void TStatusCore::SetBufferBar(int percent) {
    SetBars({}, {}, percent);
}

void TStatusCore::SetBars(std::optional<int> track, std::optional<int> total, std::optional<int> buffer) {
    // A burn reports after every packet, thousands of times a minute, and most reports show
    // what the bars show already, or the write-cache bar a point up or down as a packet
    // comes and goes: such small moves are shown ten times a second at most.
    const auto changes = [](const std::optional<int>& wanted, const std::atomic<int>& shown) {
        return wanted && Percent(*wanted) != shown;
    };
    const int bufferMove = buffer ? std::abs(Percent(*buffer) - FBufferBar) : 0;
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    if (!changes(track, FTrackBar) && !changes(total, FTotalBar) && bufferMove < BufferBarStep &&
        !(bufferMove > 0 && now - FBarsShownAt >= BufferBarIntervalMs))
        return;
    FBarsShownAt = now;
    Change([&] {
        for (auto [wanted, shown] :
             {std::pair{&track, &FTrackBar}, std::pair{&total, &FTotalBar}, std::pair{&buffer, &FBufferBar}})
            if (*wanted)
                *shown = Percent(**wanted);
    });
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
