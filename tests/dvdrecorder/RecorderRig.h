#pragma once
// The recorder's main window over the scripted navigator, with the steps that other parts
// of the window fill recorded in the navigator's call list, so a test reads one timeline.

#include "dvdrecorder/DVDXS.h"
#include "support/FakeDVDNavigator.h"

#include <QStringList>

class TRecorderWindow : public TSolvane {
public:
    TRecorderWindow();

    TFakeDVDNavigator* Fake = nullptr; // the navigator made last
    int Made = 0;                      // navigators made
    QStringList Early;                 // steps taken before any navigator was made
    QString ThrowIn;                   // a step that throws
    int LoadedAtHeight = -1;           // the height when the settings last loaded

    // The timeline without the navigator's questions ("Get..."), which change nothing.
    QStringList Timeline() const;
    void ClearTimeline();

    void SetMeterInput(const QString& state) override { Step("SetMeterInput " + state); }
    void KamButton15Click() override {
        Step("KamButton15Click");
        RecordingFlag = QStringLiteral("no");
    }
    void CloseFullScreen() override {
        Step("CloseFullScreen");
        TSolvane::CloseFullScreen();
    }
    void ResetStatistics() override { Step("ResetStatistics"); }
    void ShowCoverPictures() override { Step("ShowCoverPictures"); }
    void BuildTitleChapterMenu() override { Step("BuildTitleChapterMenu"); }
    void ClearTitleChapterMenu() override { Step("ClearTitleChapterMenu"); }
    void TitleCheck(int title) override { Step(QStringLiteral("TitleCheck %1").arg(title)); }
    void ChapterCheck() override { Step("ChapterCheck"); }
    void GraphEventDVDValidUOPSChange(std::uint32_t f) override {
        Step(QStringLiteral("ValidUOPSChange %1").arg(f, 0, 16));
    }
    void ShowCaptureDevice() override { Step("ShowCaptureDevice"); }
    void TakeMasterVolume() override { Step("TakeMasterVolume"); }
    void SetupRecordingMixer() override { Step("SetupRecordingMixer"); }
    // Out of the timeline: every show loads the settings.
    void LoadSettings() override { LoadedAtHeight = height(); }

private:
    void Step(const QString& step);
};
