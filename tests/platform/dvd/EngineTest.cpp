// The engine on the generated discs, stepped in this thread with a virtual clock: minutes
// of playback take a moment and every event order is the same on every run.
#include "platform/dvd/DVDEngine.h"
#include "platform/mmsystem/PlaybackMix.h"
#include "platform/mmsystem/WaveDevice.h"
#include "support/DVDFixtures.h"
#include "support/FakeSleeper.h"
#include "support/Tone.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

// Runs one engine with no thread of its own: each Step may call back into Events and Picture, and
// the mix it feeds is read back into Heard. Clock is declared first, so it is there before the
// engine and the capture are built and goes after them.
struct TRig {
    TFakeSleeper Clock;
    TDVDEngine Engine{nullptr};
    std::vector<TDVDEvent> Events;
    QImage Picture;
    std::unique_ptr<TWaveInDevice> Mix = OpenWaveInDevice(0, TPlaybackMix::Format(), 4096, 20);
    std::vector<std::int16_t> Heard; // what the mix capture read, from Listen on

    // The callbacks hold this, so the rig must stay where it was built. Events grows for the whole
    // test, while Picture keeps just the latest image.
    TRig() {
        Engine.OnEvent = [this](const TDVDEvent& e) { Events.push_back(e); };
        Engine.OnPicture = [this](const QImage& p) { Picture = p; };
    }
    std::uint64_t Now() { return GetTickCount64(); }
    // A failed ASSERT returns from this helper and not from the test, which is why tests go on to
    // assert Run() themselves.
    void Open(const QString& disc) { ASSERT_TRUE(Engine.Open(DVDFixture(disc)).Ok()) << disc.toStdString(); }
    // Drops what was captured earlier, so that Heard begins at the moment of the call. Reading
    // starts only once StartCapture has set FListening.
    void Listen() {
        Heard.clear();
        Mix->Flush();
        Mix->Restart();
    }
    // Steps the engine for ms of clock, reading the mix as its bytes come due.
    void RunFor(std::uint64_t ms) {
        RunUntil([] { return false; }, ms);
    }
    // True as soon as done() holds, false when ms of clock have passed. The condition is tested
    // before the time, so one met by the very last step still counts.
    template <class Pred> bool RunUntil(Pred done, std::uint64_t ms = 30000) {
        const std::uint64_t end = Now() + ms;
        // The clock moves in Sleep, so an engine that keeps answering 0 would never reach end; the
        // guard turns that hang into a failure.
        for (int guard = 0; guard < 2000000; ++guard) {
            if (done())
                return true;
            if (Now() >= end)
                return false;
            const int wait = Engine.Step();
            // A wait of zero or less means there is more to do now, and the engine is stepped
            // again at once. A longer wait is cut to what is left, so that RunFor(500) does not
            // overrun its 500 ms because the engine asked for more.
            if (wait > 0)
                Sleep(unsigned(std::min<std::uint64_t>(std::uint64_t(wait), end - Now())));
            Drain();
        }
        return false;
    }
    void Drain() {
        // 2048 samples are 4096 bytes, or 1024 stereo frames, about 23 ms of sound.
        std::int16_t buffer[2048];
        // Reads only what the clock has made due, so the capture never waits here.
        while (FListening && TPlaybackMix::Instance().Position() >= FDue + std::int64_t(sizeof buffer)) {
            ASSERT_TRUE(Mix->Read(buffer, sizeof buffer));
            // FDue moves by whole buffers, so a remainder stays for the next call and Heard may
            // trail the clock by just under 4096 bytes.
            FDue += sizeof buffer;
            Heard.insert(Heard.end(), buffer, buffer + 2048);
        }
    }
    // The mix position does not restart with the capture, so the reading position is taken from it
    // here. Starting FDue at 0 would make all the earlier mix look due.
    void StartCapture() {
        Listen();
        FListening = true;
        FDue = TPlaybackMix::Instance().Position();
    }
    // The last ms of what was heard, as frames.
    std::pair<const std::int16_t*, std::size_t> Last(std::size_t ms) const {
        // 44.1 frames per ms, multiplied before dividing to stay exact: 900 ms are 39,690 frames.
        // If less was heard, all of it is returned. The pointer goes into Heard and is stale once
        // more sound is appended, so call this again after each run.
        const std::size_t frames = std::min(Heard.size() / 2, ms * 441 / 10);
        return {Heard.data() + Heard.size() - frames * 2, frames};
    }
    // Searches everything since the rig was built, so an event from before the latest command also
    // matches.
    bool Has(TDVDEventKind kind, std::uint32_t value) const {
        for (const TDVDEvent& e : Events)
            if (e.Kind == kind && e.Value == value)
                return true;
        return false;
    }
    bool Has(TDVDDomain d) const {
        for (const TDVDEvent& e : Events)
            if (e.Kind == TDVDEventKind::DomainChange && e.Domain == d)
                return true;
        return false;
    }
    QRgb Centre() const {
        // Before the first picture this gives 0, which is far from the red and blue the tests look
        // for.
        return Picture.isNull() ? 0 : Picture.pixel(Picture.width() / 2, Picture.height() / 2);
    }
    bool FListening = false;
    std::int64_t FDue = 0;
};

// Leaves room for the loss of video coding and ignores alpha. The limit is exclusive: for a wanted
// 255, 216 passes and 215 does not.
bool Near(QRgb c, QRgb want) {
    return std::abs(qRed(c) - qRed(want)) < 40 && std::abs(qGreen(c) - qGreen(want)) < 40 &&
           std::abs(qBlue(c) - qBlue(want)) < 40;
}

// Only the domain, title and chapter events, as text.
QStringList Story(const std::vector<TDVDEvent>& events) {
    // Keeps the order of arrival across the three kinds, so one list comparison checks both what
    // happened and when. Time and user operation events are left out, as they would fall between
    // these.
    QStringList out;
    for (const TDVDEvent& e : events) {
        if (e.Kind == TDVDEventKind::DomainChange)
            out << QStringLiteral("domain %1").arg(int(e.Domain));
        else if (e.Kind == TDVDEventKind::TitleChange)
            out << QStringLiteral("title %1").arg(e.Value);
        else if (e.Kind == TDVDEventKind::ChapterStart)
            out << QStringLiteral("chapter %1").arg(e.Value);
    }
    return out;
}

} // namespace

TEST(DVDEngine, OpensAFolderAnIfoPathAndAnImage) {
    struct TCase {
        QString Location, Label;
    };
    // The disc folder, its VIDEO_TS folder and the IFO inside must all lead to the same volume.
    // Only the image is expected to give a label.
    const TCase cases[] = {{DVDFixture("video"), ""},
                           {DVDFixture("video/VIDEO_TS"), ""},
                           {DVDFixture("video/VIDEO_TS/VIDEO_TS.IFO"), ""},
                           {DVDFixture("video.iso"), "SOLVTEST"}};
    for (const TCase& c : cases) {
        TDVDEngine engine(nullptr);
        const TDVDRenderStatus status = engine.Open(c.Location);
        ASSERT_TRUE(status.Ok()) << c.Location.toStdString();
        EXPECT_EQ(status.StreamsRequested, 3);
        EXPECT_EQ(status.StreamsFailed, 0);
        EXPECT_EQ(status.OverlayStatus, 0);
        const TDVDVolumeInfo& v = engine.VolumeInfo();
        EXPECT_EQ(std::make_tuple(v.NumOfVolumes, v.Volume, v.Side, v.NumOfTitles),
                  std::make_tuple(1, 1, 1, 3));
        EXPECT_EQ(engine.Label(), c.Label);
        int chapters = -1;
        for (auto [title, count] : {std::pair{1, 5}, {2, 1}, {3, 12}}) {
            ASSERT_TRUE(engine.NumberOfChapters(title, chapters)) << title;
            EXPECT_EQ(chapters, count);
        }
        // Titles count from 1, so on a disc of three both 0 and 4 must be refused.
        EXPECT_FALSE(engine.NumberOfChapters(0, chapters));
        EXPECT_FALSE(engine.NumberOfChapters(4, chapters));
    }
}

// A manager that claims more chapters for a title than its title set holds (65,535 for
// title 3, which has 12) is believed no further than the title set goes.
TEST(DVDEngine, ChapterCountsAreWhatTheTitleSetsHold) {
    QTemporaryDir dir;
    const QString disc = DVDFixtureClaimingChapters(dir.path(), 3, 65535);
    ASSERT_FALSE(disc.isEmpty());
    TDVDEngine engine(nullptr);
    ASSERT_TRUE(engine.Open(disc).Ok());
    // The whole list is compared to show that just the false count is cut, 65,535 to 12, while
    // titles 1 and 2 keep theirs.
    EXPECT_EQ(engine.VolumeInfo().TitleChapters, (std::vector<int>{5, 1, 12}));
    int chapters = -1;
    ASSERT_TRUE(engine.NumberOfChapters(3, chapters));
    EXPECT_EQ(chapters, 12);
}

TEST(DVDEngine, RenderStatusOfPlacesWithoutAVolume) {
    QTemporaryDir dir, noDrives;
    QDir(dir.path()).mkpath("garbage/VIDEO_TS");
    QFile ifo(dir.filePath("garbage/VIDEO_TS/VIDEO_TS.IFO"));
    ASSERT_TRUE(ifo.open(QIODevice::WriteOnly));
    // The file has the right name and place but no valid content, so finding an IFO is not enough
    // to accept the disc.
    ifo.write(QByteArray(4096, 'x'));
    ifo.close();
    struct TCase {
        QString Location;
        bool Invalid, Unknown;
    };
    // A place that was named but holds no disc is invalid; no place at all is unknown. The two
    // flags are never expected together.
    const TCase cases[] = {{dir.filePath("missing"), true, false},
                           {dir.filePath("garbage"), true, false},
                           {dir.filePath("garbage/VIDEO_TS/VIDEO_TS.IFO"), true, false},
                           {"", false, true}};
    for (const TCase& c : cases) {
        TDVDEngine engine(nullptr);
        // The second argument is an empty folder, there to keep the case without a location from
        // depending on the machine's own drives.
        const TDVDRenderStatus status = engine.Open(c.Location, noDrives.path());
        EXPECT_EQ(status.VolumeInvalid, c.Invalid) << c.Location.toStdString();
        EXPECT_EQ(status.VolumeUnknown, c.Unknown) << c.Location.toStdString();
        EXPECT_FALSE(engine.IsOpen());
        EXPECT_FALSE(engine.Run());
    }
}

TEST(DVDEngine, TitleOnePlaysItsChaptersThenStops) {
    TRig rig;
    rig.Open("video");
    ASSERT_TRUE(rig.Engine.Run());
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Has(TDVDDomain::Stop); }));
    // Domain 4 is the stop this run waited for. A chapter reported twice, skipped or out of order
    // would change the list.
    EXPECT_EQ(Story(rig.Events), QStringList({"domain 0", "domain 1", "title 1", "chapter 1", "chapter 2",
                                              "chapter 3", "chapter 4", "chapter 5", "domain 4"}));
    QStringList seconds;
    bool uops = false;
    for (const TDVDEvent& e : rig.Events) {
        if (e.Kind == TDVDEventKind::CurrentHMSFTime)
            seconds << QString::number(e.Time.TotalSeconds());
        uops = uops || e.Kind == TDVDEventKind::ValidUOPSChange;
    }
    // One time event for each whole second, with no repeats: 0 to 5 for a title of six seconds.
    EXPECT_EQ(seconds, QStringList({"0", "1", "2", "3", "4", "5"}));
    EXPECT_TRUE(uops);
}

TEST(DVDEngine, PlaysPictureAndSoundAgainstTheClock) {
    TRig rig;
    rig.Open("video");
    rig.StartCapture();
    ASSERT_TRUE(rig.Engine.Run());
    rig.RunFor(3000);
    EXPECT_TRUE(Near(rig.Centre(), qRgb(255, 0, 0))) << std::hex << rig.Centre();
    auto [samples, frames] = rig.Last(1000);
    // Fatal because the levels below need a full second of sound; fewer frames would mean that the
    // mix fell behind the clock.
    ASSERT_EQ(frames, 44100u);
    EXPECT_NEAR(ToneLevelDb(samples, frames, 1000), -18.06, 1.0);
    // The other stream's tone must be absent too, or a mix of both streams would pass.
    EXPECT_LT(ToneLevelDb(samples, frames, 440), -40);

    // Stream 1 is the 440 Hz tone.
    int streams = 0, current = -1;
    ASSERT_TRUE(rig.Engine.CurrentAudio(streams, current));
    EXPECT_EQ(std::make_pair(streams, current), std::make_pair(2, 0));
    QString language;
    ASSERT_TRUE(rig.Engine.AudioLanguage(1, language));
    EXPECT_EQ(language, "fr");
    ASSERT_TRUE(rig.Engine.SelectAudioStream(1));
    ASSERT_TRUE(rig.Engine.CurrentAudio(streams, current));
    EXPECT_EQ(current, 1);
    // Runs half a second longer than is measured, so sound of the old stream still on its way does
    // not count.
    rig.RunFor(1500);
    std::tie(samples, frames) = rig.Last(1000);
    EXPECT_NEAR(ToneLevelDb(samples, frames, 440), -18.06, 1.0);
    EXPECT_LT(ToneLevelDb(samples, frames, 1000), -40);

    // Paused, the mix is silent.
    ASSERT_TRUE(rig.Engine.Pause());
    // The first 100 ms are left out of the check, as the mix may still be playing its tail.
    rig.RunFor(1000);
    std::tie(samples, frames) = rig.Last(900);
    // PeakSample takes samples and Last gives frames, hence the two per frame.
    EXPECT_EQ(PeakSample(samples, frames * 2), 0);
    // The disc has streams 0 and 1, so 2 is one past the end.
    EXPECT_FALSE(rig.Engine.SelectAudioStream(2));
}

TEST(DVDEngine, TheMixRunsWithTheClock) {
    TRig rig;
    rig.Open("video");
    ASSERT_TRUE(rig.Engine.Run());
    rig.StartCapture();
    rig.RunFor(10000);
    // 44,100 frames of 4 bytes make 176,400 bytes a second. Drain takes whole buffers, so ten
    // seconds may come out short by a part of one: 430 buffers are 1,761,280 of 1,764,000 bytes.
    // That is why the tolerance is 4096.
    EXPECT_NEAR(double(rig.Heard.size() * 2), 10 * 176400.0, 4096.0);
}

TEST(DVDEngine, ChapterPlayTimeSearchAndTitleTimes) {
    TRig rig;
    rig.Open("video.iso");
    ASSERT_TRUE(rig.Engine.Run());
    for (auto [title, seconds] : {std::pair{1, 6}, {2, 2}, {3, 13}}) {
        ASSERT_TRUE(rig.Engine.PlayChapterInTitle(title, 1));
        // A true result means the command was accepted, not carried out. Until the started
        // commands have arrived, the total could still be that of the title before.
        ASSERT_TRUE(
            rig.RunUntil([&] { return rig.Engine.CommandsArrived() == rig.Engine.CommandsStarted(); }));
        TDVDTime total;
        ASSERT_TRUE(rig.Engine.TotalTitleTime(total));
        EXPECT_EQ(total.TotalSeconds(), seconds) << title;
    }
    ASSERT_TRUE(rig.Engine.PlayChapterInTitle(3, 4));
    rig.RunFor(500);
    TDVDPlaybackLocation at;
    ASSERT_TRUE(rig.Engine.CurrentLocation(at));
    EXPECT_EQ(std::make_pair(at.Title, at.Chapter), std::make_pair(3, 4));
    EXPECT_TRUE(Near(rig.Centre(), qRgb(0, 0, 255))) << std::hex << rig.Centre();

    ASSERT_TRUE(rig.Engine.PlayAtTime({0, 0, 7, 1}));
    rig.RunFor(300);
    // Presented time counts 90,000 ticks a second. The margin covers the 300 ms played since the
    // jump and a landing that is not exact.
    EXPECT_NEAR(double(rig.Engine.PresentedTime()) / 90000, 7.0, 1.0);
    ASSERT_TRUE(rig.Engine.CurrentLocation(at));
    EXPECT_EQ(at.Time.TotalSeconds(), 7);
}

// Late in a chapter the navigator already reads the next one: next, previous and replay
// still count from the chapter on the screen.
TEST(DVDEngine, ChapterCommandsCountFromTheChapterOnTheScreen) {
    struct TCase {
        int Chapter; // shown when the command comes
        bool (TDVDEngine::*Command)();
        int Lands;
    };
    // All three must land on 2. Counted from the navigator, one chapter ahead, each would land on
    // 3: next from 2, previous from 4, replay of 3.
    for (const TCase& c : std::vector<TCase>{{1, &TDVDEngine::NextChapter, 2},
                                             {3, &TDVDEngine::PrevChapter, 2},
                                             {2, &TDVDEngine::ReplayChapter, 2}}) {
        TRig rig;
        rig.Open("video");
        ASSERT_TRUE(rig.Engine.Run());
        ASSERT_TRUE(rig.Engine.PlayChapterInTitle(1, c.Chapter));
        SCOPED_TRACE(c.Chapter);
        TDVDPlaybackLocation at;
        // Waits for the location to report the chapter, so that start is taken inside it and not
        // in what played before.
        ASSERT_TRUE(rig.RunUntil([&] { return rig.Engine.CurrentLocation(at) && at.Chapter == c.Chapter; }));
        // 0.6 s into the chapter of about a second, the navigator reads the next one.
        const std::int64_t start = rig.Engine.PresentedTime();
        // 54,000 ticks are 0.6 s.
        ASSERT_TRUE(rig.RunUntil([&] { return rig.Engine.PresentedTime() >= start + 54000; }));
        ASSERT_TRUE(rig.Engine.CurrentLocation(at));
        // Guards the setup: if the screen had already moved on, the command would count from
        // another chapter and the result would prove nothing.
        ASSERT_EQ(at.Chapter, c.Chapter);
        ASSERT_TRUE((rig.Engine.*c.Command)());
        ASSERT_TRUE(
            rig.RunUntil([&] { return rig.Engine.CommandsArrived() == rig.Engine.CommandsStarted(); }));
        // Kept well below a chapter's length of about a second, or playback could run into the
        // next chapter before the check.
        rig.RunFor(100);
        ASSERT_TRUE(rig.Engine.CurrentLocation(at));
        EXPECT_EQ(at.Chapter, c.Lands);
    }
}

TEST(DVDEngine, ScanJumpsAheadSilently) {
    TRig rig;
    rig.Open("video");
    ASSERT_TRUE(rig.Engine.Run());
    ASSERT_TRUE(rig.Engine.PlayChapterInTitle(3, 1));
    rig.RunFor(1000);
    const double before = double(rig.Engine.PresentedTime()) / 90000;
    rig.StartCapture();
    ASSERT_TRUE(rig.Engine.Scan(4.0));
    rig.RunFor(2000);
    // Two seconds at four times the speed advance the picture by 8 s.
    EXPECT_NEAR(double(rig.Engine.PresentedTime()) / 90000 - before, 8.0, 1.0);
    // The first half second is left out, since sound from before the scan may still be in the mix.
    auto [samples, frames] = rig.Last(1500);
    EXPECT_EQ(PeakSample(samples, frames * 2), 0);
    ASSERT_TRUE(rig.Engine.Scan(-2.0));
    rig.RunFor(1000);
    // One second backwards at double speed takes 2 s off the 8, and before is still the start of
    // the first scan.
    EXPECT_NEAR(double(rig.Engine.PresentedTime()) / 90000 - before, 6.0, 1.0);
    // Forwards past the end, the title plays out and the disc stops.
    ASSERT_TRUE(rig.Engine.Scan(8.0));
    // The title has 13 s and about 7 are behind, so at eight times the speed the end comes in
    // under a second; ten are allowed.
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Has(TDVDDomain::Stop); }, 10000));
}

TEST(DVDEngine, BrokenDiscsReportTheirErrorThenStop) {
    const std::pair<const char*, TDVDError> cases[] = {{"truncated", TDVDError::Unexpected},
                                                       {"scrambled", TDVDError::CopyProtectFail}};
    for (const auto& [disc, error] : cases) {
        TRig rig;
        rig.Open(disc);
        // Opening and starting succeed even on these discs. The damage shows during playback, as
        // an event and not as a return value.
        ASSERT_TRUE(rig.Engine.Run());
        ASSERT_TRUE(rig.RunUntil([&] { return rig.Has(TDVDDomain::Stop); })) << disc;
        std::vector<TDVDEvent> errors;
        for (const TDVDEvent& e : rig.Events)
            if (e.Kind == TDVDEventKind::Error)
                errors.push_back(e);
        // Exactly one: an engine that retried and reported the same failure again would fail here.
        ASSERT_EQ(errors.size(), 1u) << disc;
        EXPECT_EQ(errors[0].Error, error) << disc;
        // Stop must come after the error and close the list, so whoever handles the events sees
        // the reason before the end.
        const TDVDEvent& last = rig.Events.back();
        EXPECT_EQ(last.Kind, TDVDEventKind::DomainChange) << disc;
        EXPECT_EQ(last.Domain, TDVDDomain::Stop) << disc;
    }
}

TEST(DVDEngine, MenuButtonsByCoordinates) {
    TRig rig;
    rig.Open("menu");
    ASSERT_TRUE(rig.Engine.Run());
    // Both are needed, as the domain change may come before the menu's first picture is there.
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Has(TDVDDomain::VideoManagerMenu) && !rig.Picture.isNull(); }));
    rig.RunFor(500);
    // This disc offers a title menu but no root menu, and asking for the missing one must be
    // refused.
    EXPECT_FALSE(rig.Engine.ShowMenu(TDVDMenuID::Root));
    EXPECT_TRUE(rig.Engine.ShowMenu(TDVDMenuID::Title));
    rig.RunFor(500);

    // The highlight follows the pointer: the button under it takes the highlight colour.
    const QPoint left(200, 250), right(520, 250);
    // The point is in picture pixels, the same coordinates that are sampled below.
    ASSERT_TRUE(rig.Engine.SelectAt(right));
    rig.RunFor(500);
    ASSERT_FALSE(rig.Picture.isNull());
    EXPECT_TRUE(Near(rig.Picture.pixel(right), qRgb(255, 255, 0))) << std::hex << rig.Picture.pixel(right);
    // The other button and the background are sampled too, so a highlight that coloured more than
    // its own button would fail.
    EXPECT_TRUE(Near(rig.Picture.pixel(left), qRgb(255, 255, 255))) << std::hex << rig.Picture.pixel(left);
    EXPECT_TRUE(Near(rig.Picture.pixel(360, 100), qRgb(128, 128, 128)))
        << std::hex << rig.Picture.pixel(360, 100);

    ASSERT_TRUE(rig.Engine.ActivateAt(right));
    // Title 3 is what the right button leads to, so the event shows that the click reached that
    // button.
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Has(TDVDEventKind::TitleChange, 3); }));
}
