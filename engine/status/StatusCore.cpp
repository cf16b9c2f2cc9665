#include "engine/status/StatusCore.h"

#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Threads.h"
#include "platform/runtime/Title.h"
#include "platform/shell/ScreenSaver.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {
// Moves of the track and write-cache bars shown at once, and how often smaller ones are.
constexpr int SmallMove = 5;
constexpr std::int64_t SmallMoveIntervalMs = 100;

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
    // what the bars show already, or the track bar a point up or the write-cache bar a point up
    // or down as a packet comes and goes: such small moves are shown ten times a second at
    // most, each call costing the worker a wait for the GUI thread. The total bar shows every
    // point, and a track bar that reaches its end shows it at once.
    const auto move = [](const std::optional<int>& wanted, const std::atomic<int>& shown) {
        return wanted ? std::abs(Percent(*wanted) - shown) : 0;
    };
    const int trackMove = move(track, FTrackBar), totalMove = move(total, FTotalBar),
              bufferMove = move(buffer, FBufferBar);
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    const bool atOnce = totalMove > 0 || trackMove >= SmallMove || bufferMove >= SmallMove ||
                        (trackMove > 0 && Percent(*track) == 100);
    if (!atOnce && !((trackMove > 0 || bufferMove > 0) && now - FBarsShownAt >= SmallMoveIntervalMs))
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
