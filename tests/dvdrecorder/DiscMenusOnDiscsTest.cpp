// The recorder's disc menus on the generated discs: the title menu against lsdvd, a chapter
// chosen from it, the audio language the recording hears, and the disc's own menus.
#include "DiscRig.h"
#include "MenuItems.h"
#include "RecordingRig.h"

#include "support/DVDFixtures.h"
#include "support/Tone.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// "Title 1 5" per title item.
QStringList Titles(const TSolvane& w) {
    QStringList out;
    for (QAction* a : w.TitlesChapters1->actions())
        out << a->text() + " " + QString::number(a->menu()->actions().size());
    return out;
}

// The same from lsdvd: titles by their number with their chapter counts, and the audio
// languages of title 1.
struct TLsdvd {
    QStringList Titles, Languages;
};
TLsdvd Lsdvd(const QString& disc) {
    TLsdvd out;
    const QString text = QString::fromUtf8(RunTool("lsdvd", {"-x", disc}).Out);
    const QRegularExpression title(QStringLiteral("^Title: (\\d+),.*Chapters: (\\d+),"),
                                   QRegularExpression::MultilineOption);
    for (auto m = title.globalMatch(text); m.hasNext();) {
        const auto match = m.next();
        out.Titles
            << QStringLiteral("Title %1 %2").arg(match.captured(1).toInt()).arg(match.captured(2).toInt());
    }
    const QString first = text.section(QStringLiteral("\nTitle: 02"), 0, 0);
    const QRegularExpression audio(QStringLiteral("Audio: \\d+, Language: (\\w+) -"));
    for (auto m = audio.globalMatch(first); m.hasNext();)
        out.Languages << m.next().captured(1);
    return out;
}

// Plays the disc until the menu is built and the disc has reached its start: title 1, or
// the menu disc's own menu.
template <class Rig>
void PlayUntilTheMenuIsBuilt(Rig& rig, const QString& disc, const QString& location = {}) {
    TSolvane& w = rig.Window;
    w.DVDLocationX = location.isEmpty() ? DVDFixture(disc) : location;
    w.Play1->trigger();
    ASSERT_EQ(w.DVDGraph.GraphState, gsPlaying);
    const QLabel* shows = disc == "menu" ? w.Label4 : w.Label3;
    const QString started = disc == "menu" ? "Video Manager" : "Title: 1";
    ASSERT_TRUE(
        rig.RunUntil([&] { return w.TitlesChapters1->actions().size() == 3 && shows->text() == started; }));
}

// The domains the disc reports to the window while it lives.
class TDomainLog {
public:
    explicit TDomainLog(TSolvane& w) : FWindow(w), FHandle(w.DVDGraph.OnEvent) {
        w.DVDGraph.OnEvent = [this](const TDVDEvent& e) {
            if (e.Kind == TDVDEventKind::DomainChange)
                Domains << e.Domain;
            FHandle(e);
        };
    }
    ~TDomainLog() { FWindow.DVDGraph.OnEvent = FHandle; }
    TDomainLog(const TDomainLog&) = delete;
    TDomainLog& operator=(const TDomainLog&) = delete;

    QList<TDVDDomain> Domains;

private:
    TSolvane& FWindow;
    std::function<void(const TDVDEvent&)> FHandle;
};

// Where each audio stream of a generated disc's title starts, in samples at 44,100 Hz, as
// ffprobe reads the title's video file: ffmpeg's decode of a stream starts there.
std::vector<std::int64_t> AudioStreamStarts(const QString& disc) {
    const TToolResult r =
        RunTool("ffprobe", {"-v", "error", "-select_streams", "a", "-show_entries", "stream=start_time",
                            "-of", "csv=p=0", DVDFixture(disc + "/VIDEO_TS/VTS_01_1.VOB")});
    std::vector<std::int64_t> starts;
    for (const QByteArray& line : r.Out.trimmed().split('\n'))
        starts.push_back(std::llround(line.toDouble() * 44100));
    return starts;
}

// Where n samples of the recording from at lie in a decode (the decode's index less at),
// looked for within reach of around, or anywhere without it; and how well they match there.
struct TPlace {
    std::ptrdiff_t Lag = 0;
    double Correlation = 0;
};
TPlace PlaceInDecode(const std::vector<double>& decode, const std::vector<double>& heard, std::size_t at,
                     std::size_t n, std::optional<std::ptrdiff_t> around = {}, std::ptrdiff_t reach = 0) {
    const auto size = std::ptrdiff_t(decode.size());
    const std::ptrdiff_t from =
        around ? std::clamp<std::ptrdiff_t>(*around + std::ptrdiff_t(at) - reach, 0, size) : 0;
    const std::ptrdiff_t to =
        around ? std::clamp<std::ptrdiff_t>(*around + std::ptrdiff_t(at + n) + reach, 0, size) : size;
    const TMatch m = BestMatch(
        std::vector<double>(decode.begin() + from, decode.begin() + to),
        std::vector<double>(heard.begin() + std::ptrdiff_t(at), heard.begin() + std::ptrdiff_t(at + n)));
    return {from + std::ptrdiff_t(m.Lag) - std::ptrdiff_t(at), m.Correlation};
}

} // namespace

TEST(SolvaneDiscMenusOnDiscs, AChapterFromTheTitleMenu) {
    if (!HaveTool("lsdvd"))
        GTEST_SKIP() << "lsdvd is not installed";
    TDiscRig rig;
    TSolvane& w = rig.Window;
    PlayUntilTheMenuIsBuilt(rig, "video");
    EXPECT_EQ(Titles(w), Lsdvd(DVDFixture("video")).Titles);
    EXPECT_TRUE(Checked(w.TitlesChapters1->actions()[0]));

    Chapter(w, "Title 3", 4)->trigger();
    TDVDPlaybackLocation at;
    ASSERT_TRUE(w.DVDGraph.Navigator().GetCurrentLocation(at));
    EXPECT_EQ(std::make_pair(at.Title, at.Chapter), std::make_pair(3, 4));
    EXPECT_EQ(w.CheckedChapter.Title, 3);
    EXPECT_EQ(w.CheckedChapter.Chapter, 4);
    EXPECT_TRUE(w.TitlesChapters1->menuAction()->isEnabled());
    ASSERT_TRUE(rig.RunUntil(
        [&] { return Checked(Chapter(w, "Title 3", 4)) && Checked(Item(w.TitlesChapters1, "Title 3")); }));
    EXPECT_FALSE(Checked(Item(w.TitlesChapters1, "Title 1")));
    EXPECT_FALSE(Checked(Chapter(w, "Title 1", 1)));
    ASSERT_TRUE(rig.RunUntil([&] { return w.Label3->text() == "Title: 3" && rig.Shows(qRgb(0, 0, 255)); }));
    w.Stop1->trigger();
    EXPECT_TRUE(w.TitlesChapters1->actions().isEmpty());
}

// A disc whose manager claims 65,535 chapters for title 3, whose title set holds 12: the
// menu offers the 12 that play (an item for every one claimed took most of a minute to
// build, and as long again at every chapter start).
TEST(SolvaneDiscMenusOnDiscs, ADiscClaimingChaptersItDoesNotHoldOffersThoseItHas) {
    QTemporaryDir dir;
    const QString disc = DVDFixtureClaimingChapters(dir.path(), 3, 65535);
    ASSERT_FALSE(disc.isEmpty());
    TDiscRig rig;
    TSolvane& w = rig.Window;
    PlayUntilTheMenuIsBuilt(rig, "video", disc);
    EXPECT_EQ(Titles(w), (QStringList{"Title 1 5", "Title 2 1", "Title 3 12"}));
    Chapter(w, "Title 3", 12)->trigger();
    ASSERT_TRUE(rig.RunUntil([&] { return Checked(Chapter(w, "Title 3", 12)); }));
    w.Stop1->trigger();
}

// Stream 0 is an English 1 kHz tone, stream 1 a French 440 Hz one.
TEST(SolvaneDiscMenusOnDiscs, TheChosenAudioLanguageIsWhatIsRecorded) {
    if (!HaveTool("sox") || !HaveTool("lsdvd"))
        GTEST_SKIP() << "sox or lsdvd is not installed";
    TRecordingRig rig(TRecordingRig::Discs);
    TSolvane& w = rig.Window;
    PlayUntilTheMenuIsBuilt(rig, "video");
    // Title 3 is long enough for both recordings.
    Chapter(w, "Title 3", 1)->trigger();
    ASSERT_TRUE(rig.RunUntil([&] { return w.DVDAudioLanguage1->actions().size() == 2; }));
    QStringList names;
    for (const QString& code : Lsdvd(DVDFixture("video")).Languages)
        names << DVDLanguageName(code);
    ASSERT_EQ(names, QStringList({"English", "French"}));

    Item(w.DVDAudioLanguage1, "French")->trigger();
    w.BuildAudioLanguageMenu();
    EXPECT_FALSE(Checked(Item(w.DVDAudioLanguage1, "English")));
    EXPECT_TRUE(Checked(Item(w.DVDAudioLanguage1, "French")));
    // A choice is heard once the sound already decoded of the language left has played out:
    // half a second ahead, and the stream left is decoded on for at most a second more
    // while the chosen one's sound has not begun (at a title's start, half the time here).
    rig.RunClock(1500, 2);
    rig.Record(1500);
    EXPECT_NEAR(RoughFrequency(rig.Recording(), 0.5, 0.9), 440, 20);

    Item(w.DVDAudioLanguage1, "English")->trigger();
    EXPECT_TRUE(Checked(Item(w.DVDAudioLanguage1, "English")));
    EXPECT_FALSE(Checked(Item(w.DVDAudioLanguage1, "French")));
    int streams = 0, current = -1;
    ASSERT_TRUE(w.DVDGraph.Navigator().GetCurrentAudio(streams, current));
    EXPECT_EQ(current, 0);
    rig.RunClock(1500, 2);
    rig.Record(1500);
    EXPECT_NEAR(RoughFrequency(rig.Recording(), 0.5, 0.9), 1000, 30);
    w.Stop1->trigger();
}

// The menu disc has a title menu and no root menu.
TEST(SolvaneDiscMenusOnDiscs, TheDiscsOwnMenus) {
    TDiscRig rig;
    TSolvane& w = rig.Window;
    PlayUntilTheMenuIsBuilt(rig, "menu");
    Chapter(w, "Title 1", 1)->trigger();
    ASSERT_TRUE(
        rig.RunUntil([&] { return w.Label4->text() == "Loaded Domain" && w.TitleMenu1->isEnabled(); }));
    // The covers follow what the navigator permits.
    std::uint32_t forbidden = 0;
    ASSERT_TRUE(w.DVDGraph.Navigator().GetCurrentUOPS(forbidden));
    EXPECT_EQ(w.Image21->isHidden(), !(forbidden & DVDUOP::ShowMenuRoot));
    EXPECT_EQ(w.Image10->isHidden(), !(forbidden & DVDUOP::ShowMenuChapter));

    // The root menu, which the disc does not have, goes nowhere: the title menu asked after
    // it is the first place the disc reports.
    TDomainLog log(w);
    EXPECT_FALSE(w.DVDGraph.Navigator().ShowMenu(TDVDMenuID::Root));
    w.RootMenu1->trigger();
    EXPECT_EQ(w.Label4->text(), "Loaded Domain");
    w.TitleMenu1->trigger();
    ASSERT_TRUE(rig.RunUntil([&] { return w.Label4->text() == "Video Manager"; }));
    EXPECT_EQ(log.Domains, QList<TDVDDomain>{TDVDDomain::VideoManagerMenu});
    w.Stop1->trigger();
}

// Two discs with a German and a Spanish stream, of two kinds (AC-3 and MPEG audio) and of one
// (both AC-3), each its own chirp: the language chosen is what is recorded, as ffmpeg decodes
// that stream, and nothing of the other.
TEST(SolvaneDiscMenusOnDiscs, EachLanguageRecordsItsOwnStreamWhateverTheKindsOfTheOthers) {
    if (!HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    for (const QString disc : {"mixed", "twoac3"})
        for (int stream : {1, 0}) {
            SCOPED_TRACE((disc + " stream " + QString::number(stream)).toStdString());
            // The clock stands while the player has less than 50 ms ahead: the mixed disc's
            // MPEG stream reaches the mix a tenth of a second less ahead than its AC-3 one,
            // and a player held to a tenth wrote on only as the clock was let go, once a
            // real second.
            TRecordingRig rig(TRecordingRig::Discs);
            rig.PlayerSlackMs = -50;
            TSolvane& w = rig.Window;
            rig.Play(DVDFixture(disc));
            ASSERT_TRUE(rig.RunUntil([&] { return w.DVDAudioLanguage1->actions().size() == 2; }));
            Item(w.DVDAudioLanguage1, stream == 0 ? "German" : "Spanish")->trigger();
            // What was decoded of the other stream before the choice plays out.
            rig.RunClock(1000, 2);
            rig.Record(1500);
            const auto decode = [&](int s) {
                return DVDFixture(QStringLiteral("%1-%2.wav").arg(disc).arg(s));
            };
            EXPECT_GE(LeastWindowCorrelation(rig.Recording(), decode(stream)), 0.95);
            EXPECT_LT(LeastWindowCorrelation(rig.Recording(), decode(1 - stream)), 0.5);
            w.Stop1->trigger();
        }
}

// A language chosen while a recording runs takes over, at its time, where the sound of the
// one left ends: the recording runs along ffmpeg's decode of the stream left, then along
// that of the one chosen at the same place of the title, with no gap and nothing twice. The
// chosen stream's packs come a pack's length after the sound decoded of the other, and its
// sound was heard that much early (30 to 110 ms) for the rest of the title.
TEST(SolvaneDiscMenusOnDiscs, ALanguageChosenWhileRecordingTakesOverAtItsTime) {
    if (!HaveTool("sox") || !HaveTool("ffprobe"))
        GTEST_SKIP() << "sox or ffprobe is not installed";
    for (const auto& [disc, left] : {std::pair{"mixed", 0}, std::pair{"mixed", 1}, std::pair{"twoac3", 0}}) {
        SCOPED_TRACE(QStringLiteral("%1 from stream %2").arg(disc).arg(left).toStdString());
        const int chosen = 1 - left;
        TRecordingRig rig(TRecordingRig::Discs);
        rig.PlayerSlackMs = -50;
        TSolvane& w = rig.Window;
        const auto language = [&](int stream) {
            return Item(w.DVDAudioLanguage1, stream == 0 ? "German" : "Spanish");
        };
        rig.Play(DVDFixture(disc));
        ASSERT_TRUE(rig.RunUntil([&] { return w.DVDAudioLanguage1->actions().size() == 2; }));
        language(left)->trigger();
        // What was decoded of the other stream before the choice plays out.
        rig.RunClock(1000, 2);
        rig.StartRecording();
        rig.RunClock(400, 2);
        language(chosen)->trigger();
        rig.RunClock(1200, 2);
        rig.StopRecording(1600);
        w.Stop1->trigger();

        const std::vector<double> heard = Channel(SoxRawSamples(rig.Recording()));
        const auto decode = [&](int s) {
            return Channel(SoxRawSamples(DVDFixture(QStringLiteral("%1-%2.wav").arg(disc).arg(s))));
        };
        const std::vector<double> before = decode(left), after = decode(chosen);
        const std::vector<std::int64_t> starts = AudioStreamStarts(disc);
        ASSERT_EQ(starts.size(), 2u);
        ASSERT_GT(heard.size(), 44100u);
        // A twentieth of a second placed anywhere, then a longer stretch near it: a chirp
        // matches itself shifted by a period nearly as well as in place.
        constexpr std::size_t kTwentieth = 2205, kLong = 6 * kTwentieth;
        const TPlace rough = PlaceInDecode(before, heard, kTwentieth, kTwentieth);
        const TPlace first = PlaceInDecode(before, heard, kTwentieth, kLong, rough.Lag, kTwentieth);
        ASSERT_GT(first.Correlation, 0.95);
        const std::ptrdiff_t due =
            first.Lag + std::ptrdiff_t(starts[std::size_t(left)] - starts[std::size_t(chosen)]);
        const TPlace last =
            PlaceInDecode(after, heard, heard.size() - kLong - kTwentieth, kLong, due, 3 * kTwentieth);
        EXPECT_GT(last.Correlation, 0.95);
        EXPECT_NEAR(double(last.Lag - due) / 44.1, 0, 1) << "ms the chosen stream is heard early";
        // Each twentieth is one stream or the other where it belongs, but where one hands
        // over to the other (and a decoder started there begins its frames' overlap afresh).
        int elsewhere = 0;
        for (std::size_t at = 0; at + kTwentieth <= heard.size(); at += kTwentieth)
            elsewhere += std::max(PlaceInDecode(before, heard, at, kTwentieth, first.Lag, 88).Correlation,
                                  PlaceInDecode(after, heard, at, kTwentieth, due, 88).Correlation) < 0.9;
        EXPECT_LE(elsewhere, 2);
    }
}
