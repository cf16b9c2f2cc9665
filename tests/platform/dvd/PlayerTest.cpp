// The navigator as the recorder uses it: its engine in a thread of its own, real time.
#include "platform/dvd/DVDPlayer.h"
#include "platform/dvd/DVDVideoWindow.h"
#include "platform/mmsystem/PlaybackMix.h"
#include "platform/mmsystem/WaveDevice.h"
#include "platform/runtime/Threads.h"
#include "support/DVDFixtures.h"
#include "support/FakeSleeper.h"
#include "support/PulseServer.h"
#include "support/QtPrinters.h"
#include "support/Tone.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace {

template <class Pred> bool WaitFor(Pred done, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace

TEST(DVDPlayer, EventsAndPicturesReachTheGuiThread) {
    SetWaveBackend(TWaveBackend::Null);
    TDVDPlayer player;
    std::vector<TDVDEvent> events;
    bool elsewhere = false;
    player.OnEvent = [&](const TDVDEvent& e) {
        elsewhere = elsewhere || !IsGuiThread();
        events.push_back(e);
    };
    ASSERT_TRUE(player.RenderDvdVideoVolume(DVDFixture("video/VIDEO_TS/VIDEO_TS.IFO")).Ok());
    EXPECT_EQ(player.GetDVDDirectory(), DVDFixture("video/VIDEO_TS"));
    TDVDVolumeInfo info;
    ASSERT_TRUE(player.GetDVDVolumeInfo(info));
    EXPECT_EQ(info.NumOfTitles, 3);
    ASSERT_TRUE(player.Run());
    ASSERT_TRUE(player.PlayChapterInTitle(3, 2));
    ASSERT_TRUE(player.WaitForCommand());
    TDVDPlaybackLocation at;
    ASSERT_TRUE(player.GetCurrentLocation(at));
    EXPECT_EQ(std::make_pair(at.Title, at.Chapter), std::make_pair(3, 2));
    auto* video = static_cast<TDVDVideoWindow*>(player.VideoWindow());
    ASSERT_TRUE(WaitFor([&] {
        const QImage& p = video->Picture();
        return !p.isNull() && qBlue(p.pixel(360, 288)) > 200 && qRed(p.pixel(360, 288)) < 40;
    }));
    ASSERT_TRUE(WaitFor([&] {
        for (const TDVDEvent& e : events)
            if (e.Kind == TDVDEventKind::ChapterStart && e.Value == 2)
                return true;
        return false;
    }));
    EXPECT_FALSE(elsewhere);
    EXPECT_EQ(events.front().Kind, TDVDEventKind::DomainChange);
    EXPECT_EQ(events.front().Domain, TDVDDomain::FirstPlay);
    // Select and activate map the widget's coordinates onto the coded frame.
    video->resize(360, 288);
    EXPECT_EQ(video->MapToFrame(QPoint(180, 144)), QPoint(360, 288));
    EXPECT_TRUE(player.Stop());
}

// A command whose position is never reached (the player is paused) ends its wait after 5 s
// of the runtime's clock, and counts as refused.
TEST(DVDPlayer, AWaitForACommandEndsAfterFiveSeconds) {
    SetWaveBackend(TWaveBackend::Null);
    TDVDPlayer player;
    ASSERT_TRUE(player.RenderDvdVideoVolume(DVDFixture("video")).Ok());
    ASSERT_TRUE(player.Run());
    ASSERT_TRUE(player.Pause());
    TFakeSleeper clock;
    const std::uint64_t start = GetTickCount64();
    ASSERT_TRUE(player.PlayChapterInTitle(3, 4));
    EXPECT_FALSE(player.WaitForCommand());
    // Only the wait moves the virtual clock, several times faster than real time: a wait
    // bounded by the real clock would leave it far past the limit.
    EXPECT_GE(GetTickCount64() - start, TDVDPlayer::kCommandTimeoutMs);
    EXPECT_LE(GetTickCount64() - start, TDVDPlayer::kCommandTimeoutMs + 50);
}

TEST(DVDPlayer, TheSoundIsHeardOnTheDefaultSinksMonitor) {
    TPulseServer server;
    if (const QString why = UsePulseServer(server); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    auto monitor = OpenWaveInDevice(-1, TPlaybackMix::Format(), 4096, 20, true);
    TDVDPlayer player;
    bool titleShows = false;
    player.OnEvent = [&](const TDVDEvent& e) {
        titleShows = titleShows || e.Kind == TDVDEventKind::TitleChange;
    };
    ASSERT_TRUE(player.RenderDvdVideoVolume(DVDFixture("video")).Ok());
    ASSERT_TRUE(player.Run());
    // The sound plays with the title's pictures (the engine reads most of a second of the
    // disc first: seconds under a sanitizer on a busy machine).
    ASSERT_TRUE(WaitFor([&] { return titleShows; }));
    monitor->Restart();
    // Tenths of a second until one holds the tone whole (a loaded machine may leave gaps
    // in real-time sound, so not every one does).
    std::vector<std::int16_t> heard(4410 * 2);
    double level = -200;
    for (int i = 0; i < 50 && std::abs(level + 18.06) > 1.0; ++i) {
        ASSERT_TRUE(monitor->Read(heard.data(), heard.size() * 2));
        if (ToneLevelDb(heard.data(), 4410, 440) < -40)
            level = ToneLevelDb(heard.data(), 4410, 1000);
    }
    EXPECT_NEAR(level, -18.06, 1.0);
    player.Stop();
    SetWaveBackend(TWaveBackend::Auto);
}
