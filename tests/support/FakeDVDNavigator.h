#pragma once
// A scripted DVD navigator: answers as a test tells it, records every call it receives,
// and raises the events a test injects (region, parental and other errors included,
// which no test disc can raise).

#include "platform/dvd/DVDNavigator.h"

#include <QSet>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

class TDVDVideoWindow;

class TFakeDVDNavigator : public TDVDNavigator {
public:
    TFakeDVDNavigator();
    ~TFakeDVDNavigator() override;

    // The calls received, e.g. "Run", "PlayForwards 2.0", "PlayAtTime 1:02:05.1",
    // "ShowMenu 3", "PlayChapterInTitle 3 4", "SelectAtPosition 10,20", "WaitForCommand".
    QStringList Calls;
    // Calls (by their first word) that are refused or that fail.
    QSet<QString> Refused;
    // Whether WaitForCommand finds its command arrived.
    bool CommandsComplete = true;

    TDVDRenderStatus Render{false, false, 0, 3, 0};
    QString Directory, Label;
    TDVDVolumeInfo Volume{1, 1, 1, 3, {5, 1, 12}};
    TDVDPlaybackLocation Location{1, 1, {}};
    TDVDTime TotalTime{0, 0, 6, 0};
    std::map<int, int> Chapters{{1, 5}, {2, 1}, {3, 12}}; // absent titles fail
    std::uint32_t Uops = 0;
    int AudioStreams = 2, CurrentAudio = 0;
    std::vector<QString> Languages{QStringLiteral("en"), QStringLiteral("fr")};

    // Raises an event as the player would (in the calling thread, which is the GUI's), e.g.
    // Fire(TDVDEvent::OfError(TDVDError::InvalidDiscRegion)).
    void Fire(const TDVDEvent& e);

    TDVDRenderStatus RenderDvdVideoVolume(const QString& location) override;
    bool Run() override { return Answer(QStringLiteral("Run")); }
    bool Pause() override { return Answer(QStringLiteral("Pause")); }
    bool Stop() override { return Answer(QStringLiteral("Stop")); }
    bool PlayForwards(double speed) override;
    bool PlayBackwards(double speed) override;
    bool PlayNextChapter() override { return Answer(QStringLiteral("PlayNextChapter")); }
    bool PlayPrevChapter() override { return Answer(QStringLiteral("PlayPrevChapter")); }
    bool ReplayChapter() override { return Answer(QStringLiteral("ReplayChapter")); }
    bool Resume() override { return Answer(QStringLiteral("Resume")); }
    bool ReturnFromSubmenu() override { return Answer(QStringLiteral("ReturnFromSubmenu")); }
    bool PlayAtTime(const TDVDTime& t) override;
    bool PlayChapterInTitle(int title, int chapter) override;
    bool ShowMenu(TDVDMenuID menu) override;
    bool SelectAtPosition(QPoint p) override;
    bool ActivateAtPosition(QPoint p) override;
    bool SelectAudioStream(int stream) override;
    bool WaitForCommand() override;
    QString GetDVDDirectory() override;
    QString VolumeLabel() override;
    bool GetDVDVolumeInfo(TDVDVolumeInfo& info) override;
    bool GetCurrentLocation(TDVDPlaybackLocation& location) override;
    bool GetTotalTitleTime(TDVDTime& time) override;
    bool GetNumberOfChapters(int title, int& chapters) override;
    bool GetCurrentUOPS(std::uint32_t& uops) override;
    bool GetCurrentAudio(int& streams, int& current) override;
    bool GetAudioLanguage(int stream, QString& language) override;
    QWidget* VideoWindow() override;

private:
    bool Answer(const QString& call);
    std::unique_ptr<TDVDVideoWindow> FVideo;
};
