// The recording source selection over a scripted mixer: finding the playback source,
// the three ways of selecting it, its volume, the window's set-up and "Edit Mixer".
#include "dvdrecorder/Mixer.h"
#include "dvdrecorder/DVDXS.h"
#include "platform/mmsystem/PlaybackMix.h"
#include "platform/mmsystem/WaveDevice.h"
#include "platform/runtime/Modal.h"
#include "support/FakeMixer.h"
#include "support/PulseServer.h"
#include "support/RecordingLauncher.h"
#include "support/ScriptedDialogs.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using TValues = std::vector<std::uint32_t>;
// None of these component types marks the playback source by itself, so when a source carrying one
// of them is found, its name must have decided it.
constexpr std::uint32_t kMicrophone = 0x1003, kLine = 0x1002, kCompactDisc = 0x1005;
// The set-up test compares this text whole, line breaks included, so a change of wording in the
// window has to be made here as well.
const QString kFailure =
    "Solvane could not set Audio Line ID- you will need\r\nto go to options->DVDMixer-> and set "
    "your settings-\r\nIf you have any problems with your meters or recording\r\nplease "
    "consult the help files - for Setting Your DVDMixer!";

// The script installed, the mixer opened and (unless told otherwise) the source found.
struct TOpenMixer {
    // Script stands before Installer because members are destroyed in reverse order: the
    // installer, which was built on the script, goes first.
    TFakeMixerScript Script;
    std::unique_ptr<TFakeMixerInstaller> Installer;
    // The sources must be in the script before this call, because the destination's connection
    // count is taken from them here. An ASSERT that fails in this function leaves only this
    // function; the calling test runs on.
    void Open(bool find = true) {
        Script.Destination.Connections = std::uint32_t(Script.Sources.size());
        Installer = std::make_unique<TFakeMixerInstaller>(Script);
        ASSERT_TRUE(OpenMixer());
        if (find) {
            ASSERT_TRUE(FindRecordingSource());
        }
    }
    // The body of a destructor runs before the members are destroyed, so the mixer is closed while
    // the scripted one is still installed.
    ~TOpenMixer() { CloseMixer(); }
};

// A destination control with one list text per entry, item i standing for lineOf[i].
void AddList(TFakeMixerScript& s, std::uint32_t id, std::uint32_t type, std::uint32_t flags,
             std::uint32_t channels, const std::vector<std::uint32_t>& lineOf, const TValues& values) {
    // The control is filed under the destination's line and not under a source's, because it
    // chooses among the sources. Its item count is the length of lineOf, which may be 0.
    s.Controls[s.Destination.LineID].push_back({id, type, flags, std::uint32_t(lineOf.size()), 0, 1, "List"});
    // The texts are grouped by item and then by channel. Two lines with two channels give 0x100,
    // 0x100, 0x101, 0x101, and the values of a control that is not uniform follow the same layout.
    for (std::uint32_t line : lineOf)
        for (std::uint32_t c = 0; c < channels; ++c)
            s.Texts[id].push_back({line, 0, "item"});
    // The caller gives one value per item for a uniform control, otherwise items times channels:
    // three items on two channels need six values.
    s.Values[id] = values;
}

} // namespace

TEST(Mixer, FindRecordingSource) {
    struct TCase {
        const char* Name;
        std::vector<std::pair<QString, std::uint32_t>> Sources;
        // An entry names a mixer call, alone or with its arguments. "LineBySource 0 1" lets the
        // query for source 0 pass and fails the one for source 1.
        QString Failing;
        bool Found;
        std::uint32_t Index;
    };
    // A source counts by its name or by its type. In the failing query case "Wave" waits at index
    // 2, behind the query that fails at index 1, so the search has to give up there and not skip
    // to the next source.
    const TCase cases[] = {
        {"mix by name",
         {{"Microphone", kMicrophone}, {"Line In", kLine}, {"CD Audio", kCompactDisc}, {"Mix Out", kLine}},
         "",
         true,
         3},
        {"wave out by type", {{"Microphone", kMicrophone}, {"Output", mixer::kSrcWaveOut}}, "", true, 1},
        {"wave by name, other type", {{"Microphone", kMicrophone}, {"Wave Out Mix", kLine}}, "", true, 1},
        {"no match", {{"Microphone", kMicrophone}, {"Line In", kLine}}, "", false, 0},
        {"failing query",
         {{"Microphone", kMicrophone}, {"Line In", kLine}, {"Wave", kLine}},
         "LineBySource 0 1",
         false,
         0},
        {"no destination", {{"Wave", kLine}}, "LineByComponentType", false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOpenMixer m;
        for (const auto& [name, type] : c.Sources)
            m.Script.AddSource(name, type, 2);
        // The first source is mono and the others are stereo. A channel count of 2 therefore shows
        // that it was read from the source found and not from the first one.
        m.Script.Sources.front().Channels = 1;
        if (!c.Failing.isEmpty())
            m.Script.Failing << c.Failing;
        m.Open(false);
        EXPECT_EQ(FindRecordingSource(), c.Found);
        const TMixerState state = MixerState();
        EXPECT_EQ(state.SourceIndex, c.Index);
        EXPECT_EQ(state.SourceLineID, c.Found ? 0x100 + c.Index : 0u);
        EXPECT_EQ(state.SourceChannels, c.Found ? 2u : 0u);
    }
}

// Closed, every routine but OpenMixer refuses at once; open twice is refused too.
TEST(Mixer, ClosedRefusesAndOpenIsOnce) {
    // TOpenMixer is of no use here, since it opens the mixer at once and this test starts with it
    // closed. The script is declared before the installer so that it outlives it.
    TFakeMixerScript script;
    script.AddSource("Wave", mixer::kSrcWaveOut);
    TFakeMixerInstaller installer(script);
    EXPECT_FALSE(FindRecordingSource());
    EXPECT_FALSE(SelectSourceOnListControl());
    EXPECT_FALSE(SelectSourceOnMixerControl());
    EXPECT_FALSE(SelectSourceByLineLookup());
    EXPECT_FALSE(SetSourceVolume(100));
    // Refusing is not enough: no call may have reached the mixer before the open state was looked
    // at.
    EXPECT_TRUE(script.Calls.isEmpty());
    ASSERT_TRUE(OpenMixer());
    // A second handle would replace the first, which could then no longer be closed. The count of
    // 1 below shows that none was asked for.
    EXPECT_FALSE(OpenMixer());
    EXPECT_EQ(script.Opened, 1);
    CloseMixer();
    // Closing twice is allowed, and the handle is given back once.
    CloseMixer();
    EXPECT_EQ(script.Closed, 1);
    script.OpenFails = true;
    EXPECT_FALSE(OpenMixer());
    EXPECT_FALSE(MixerState().Open);
}

// The source is the line 0x101 (index 1 of three). A single-select list chooses it alone;
// a list of several choices adds it to what was chosen.
TEST(Mixer, SelectSourceOnListControl) {
    struct TCase {
        const char* Name;
        std::uint32_t Type, Flags, Channels;
        // One value per item for a uniform control, otherwise one per item and channel. With two
        // channels, item 1 owns the values at 2 and 3, which is why {1, 1, 0, 0, 0, 0} becomes {0,
        // 0, 1, 1, 0, 0} in a single-select list.
        TValues Before, After;
    };
    const std::uint32_t uniformMultiple = mixer::kUniform | mixer::kMultiple;
    const TCase cases[] = {
        {"multiplexer, uniform", mixer::kMultiplexer, uniformMultiple, 1, {1, 0, 0}, {0, 1, 0}},
        {"single select, two channels",
         mixer::kSingleSelect,
         mixer::kMultiple,
         2,
         {1, 1, 0, 0, 0, 0},
         {0, 0, 1, 1, 0, 0}},
        {"multiple select, uniform", mixer::kMixer, uniformMultiple, 1, {1, 0, 1}, {1, 1, 1}},
        {"multiple select, two channels",
         mixer::kMixer,
         mixer::kMultiple,
         2,
         {1, 1, 0, 0, 0, 0},
         {1, 1, 1, 1, 0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOpenMixer m;
        m.Script.AddSource("Microphone", kMicrophone);
        m.Script.AddSource("Wave", mixer::kSrcWaveOut);
        m.Script.AddSource("Line In", kLine);
        // A control outside the list class comes first and is passed over.
        m.Script.Controls[0xD0].push_back({9, mixer::kVolume, 0, 0, 0, 65535, "Volume"});
        AddList(m.Script, 7, c.Type, c.Flags, c.Channels, {0x100, 0x101, 0x102}, c.Before);
        m.Open();
        EXPECT_TRUE(SelectSourceOnListControl());
        EXPECT_EQ(m.Script.Values[7], c.After);
        // The call's text gives the control, the channels and the items, so a uniform list writes
        // "SetValues 7 1 3" and a two-channel one "SetValues 7 2 3". One write must do the whole
        // change.
        EXPECT_EQ(m.Script.CallsOf("SetValues"), QStringList{QString("SetValues 7 %1 3").arg(c.Channels)});
    }
    // No list control, or a failing read: nothing is written.
    for (const QString failing : {"none", "ListTexts", "Values"}) {
        SCOPED_TRACE(failing.toStdString());
        TOpenMixer m;
        m.Script.AddSource("Wave", mixer::kSrcWaveOut);
        // The word "none" marks the case in which the destination gets no list control at all.
        if (failing != "none")
            AddList(m.Script, 7, mixer::kMultiplexer, uniformMultiple, 1, {0x100}, {0});
        m.Script.Failing << failing;
        m.Open();
        EXPECT_FALSE(SelectSourceOnListControl());
        EXPECT_TRUE(m.Script.CallsOf("SetValues").isEmpty());
    }
}

TEST(Mixer, SelectSourceOnMixerControl) {
    struct TCase {
        const char* Name;
        std::uint32_t Items;
        bool Selected;
        TValues After;
    };
    // The source is index 2 of five connections.
    const TCase cases[] = {
        {"five items", 5, true, {0, 0, 1, 0, 0}},
        {"no items", 0, false, {}},
        {"fewer items than the source's index", 2, false, {}},
    };
    // This selector goes by position: item i is taken to stand for source i. With two items the
    // last position is 1, so source 2 has no item and nothing may be written.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOpenMixer m;
        for (const char* name : {"Microphone", "Line In", "Wave", "CD Audio", "Aux"})
            m.Script.AddSource(name, QString(name) == "Wave" ? mixer::kSrcWaveOut : kLine);
        std::vector<std::uint32_t> lines;
        for (std::uint32_t i = 0; i < c.Items; ++i)
            lines.push_back(0x100 + i);
        // Each item starts out chosen, so a choice that is wrongly kept shows up in the values
        // afterwards.
        AddList(m.Script, 7, mixer::kMultiplexer, mixer::kUniform | mixer::kMultiple, 1, lines,
                TValues(c.Items, 1));
        m.Open();
        EXPECT_EQ(SelectSourceOnMixerControl(), c.Selected);
        EXPECT_EQ(m.Script.CallsOf("SetValues").size(), c.Selected ? 1 : 0);
        if (c.Selected) {
            EXPECT_EQ(m.Script.Values[7], c.After);
        }
    }
}

// The item that stands for the playback line is chosen: a mixer control keeps its other
// choices, a multiplexer drops them. Without such an item nothing is chosen.
TEST(Mixer, SelectSourceByLineLookup) {
    struct TCase {
        const char* Name;
        std::uint32_t Type;
        std::vector<std::uint32_t> Lines;
        QString Failing;
        bool Selected;
        TValues After;
    };
    const TCase cases[] = {
        {"mixer control", mixer::kMixer, {0x100, 0x102, 0x101}, "", true, {1, 0, 1}},
        {"multiplexer", mixer::kMultiplexer, {0x100, 0x102, 0x101}, "", true, {0, 0, 1}},
        {"no playback item", mixer::kMultiplexer, {0x100, 0x102}, "", false, {}},
        {"texts unreadable", mixer::kMultiplexer, {0x100, 0x102, 0x101}, "ListTexts", false, {}},
        {"values unreadable", mixer::kMultiplexer, {0x100, 0x102, 0x101}, "Values", false, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOpenMixer m;
        m.Script.AddSource("Microphone", kMicrophone);
        m.Script.AddSource("Stereo Mix", kLine);
        m.Script.AddSource("Line In", kLine);
        // The microphone's item starts out chosen. Whether that 1 survives is what separates the
        // mixer control, {1, 0, 1}, from the multiplexer, {0, 0, 1}.
        TValues before(c.Lines.size(), 0);
        before[0] = 1;
        AddList(m.Script, 7, c.Type, mixer::kUniform | mixer::kMultiple, 1, c.Lines, before);
        if (!c.Failing.isEmpty())
            m.Script.Failing << c.Failing;
        m.Open();
        EXPECT_EQ(SelectSourceByLineLookup(), c.Selected);
        EXPECT_EQ(m.Script.CallsOf("SetValues").size(), c.Selected ? 1 : 0);
        if (c.Selected) {
            EXPECT_EQ(m.Script.Values[7], c.After);
        }
    }
}

TEST(Mixer, SetSourceVolume) {
    struct TCase {
        const char* Name;
        std::uint32_t Minimum, Maximum, Channels, Flags;
        std::uint8_t Percent;
        TValues Before, After;
    };
    // The numbers come from whole-number steps. The last channel gets range / 100 * percent: 65535
    // / 100 is 655, times 50 is 32750. The first channel gets that / 100 * 99: 327 * 99 is 32373.
    // The minimum is added at the end, so 100 to 10100 gives 9900 + 100 and 10000 + 100. Because
    // of the rounding, 100 % ends at 65500 and not at 65535.
    const TCase cases[] = {
        {"stereo, 100 %", 0, 65535, 2, 0, 100, {0, 0}, {64845, 65500}},
        {"mono, 100 %", 0, 65535, 1, 0, 100, {0}, {65500}},
        {"stereo, 50 %", 0, 65535, 2, 0, 50, {0, 0}, {32373, 32750}},
        {"three channels keep the middle", 0, 65535, 3, 0, 100, {1, 2, 3}, {64845, 2, 65500}},
        {"a range with a minimum", 100, 10100, 2, 0, 100, {0, 0}, {10000, 10100}},
        {"uniform stereo", 0, 65535, 2, mixer::kUniform, 100, {0}, {65500}},
        {"0 %", 0, 65535, 2, 0, 0, {7, 7}, {0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOpenMixer m;
        m.Script.AddSource("Wave", mixer::kSrcWaveOut, c.Channels);
        // The volume control belongs to the source's own line, 0x100 for the only source, and not
        // to the destination as the lists do.
        m.Script.Controls[0x100] = {{11, mixer::kVolume, c.Flags, 0, c.Minimum, c.Maximum, "Volume"}};
        m.Script.Values[11] = c.Before;
        m.Open();
        EXPECT_TRUE(SetSourceVolume(c.Percent));
        EXPECT_EQ(m.Script.Values[11], c.After);
    }
    // Whichever of the three steps fails, the routine reports it and the old levels stay.
    for (const QString failing : {"LineControlByType", "Values", "SetValues"}) {
        SCOPED_TRACE(failing.toStdString());
        TOpenMixer m;
        m.Script.AddSource("Wave", mixer::kSrcWaveOut);
        m.Script.Controls[0x100] = {{11, mixer::kVolume, 0, 0, 0, 65535, "Volume"}};
        m.Script.Values[11] = {5, 5};
        m.Script.Failing << failing;
        m.Open();
        EXPECT_FALSE(SetSourceVolume(100));
        EXPECT_EQ(m.Script.Values[11], (TValues{5, 5}));
    }
}

// The window's set-up: any failure shows the one message once and leaves the mixer
// closed; the first selector that works ends the attempts.
TEST(Mixer, SetupRecordingMixer) {
    struct TCase {
        const char* Name;
        QStringList Failing;
        bool OpenFails;
        int Messages;
        QStringList Selectors; // the selectors tried, by their first call of their own
    };
    // The last argument numbers keep the failures apart: "Values 7 1 3" is the read of the list
    // and "Values 11 2 1" that of the volume. With the list unreadable all three selectors fail in
    // turn. When only the volume fails, a selector has already worked, and the message still
    // appears.
    const TCase cases[] = {
        {"all works", {}, false, 0, {"LineControls"}},
        {"mixer does not open", {}, true, 1, {}},
        {"no source", {"LineBySource"}, false, 1, {}},
        {"list fails, mixer control works",
         {"LineControls"},
         false,
         0,
         {"LineControls", "LineControlByType"}},
        {"every selector fails",
         {"LineControls", "Values 7 1 3"},
         false,
         1,
         {"LineControls", "LineControlByType", "LineByID"}},
        {"volume fails", {"Values 11 2 1"}, false, 1, {"LineControls"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedDialogs dialogs;
        TSolvane window;
        TFakeMixerScript script;
        script.AddSource("Microphone", kMicrophone);
        script.AddSource("Wave Out Mix", mixer::kSrcWaveOut);
        script.AddSource("Line In", kLine);
        AddList(script, 7, mixer::kMultiplexer, mixer::kUniform | mixer::kMultiple, 1, {0x100, 0x101, 0x102},
                {1, 0, 0});
        script.Controls[0x101] = {{11, mixer::kVolume, 0, 0, 0, 65535, "Volume"}};
        script.Values[11] = {0, 0};
        script.Failing = c.Failing;
        script.OpenFails = c.OpenFails;
        TFakeMixerInstaller installer(script);
        // One answer is queued for each message expected, so the cases without a message run with
        // no answer at hand.
        for (int i = 0; i < c.Messages; ++i)
            dialogs.Answer(mrOk);
        window.SetupRecordingMixer();
        EXPECT_EQ(dialogs.Texts(), QStringList(c.Messages, kFailure));
        // Each handle opened is closed again, on the paths that fail as well as on the one that
        // works.
        EXPECT_EQ(script.Closed, script.Opened);
        EXPECT_FALSE(MixerState().Open);
        // The order in which the selectors were tried is read from the calls. Looking up the
        // volume control also uses LineControlByType, so that call counts as a selector only with
        // the argument below. A name is kept once, at its first use.
        QStringList tried;
        for (const QString& call : script.Calls) {
            const QString name = call.section(' ', 0, 0);
            const bool selector = name == "LineControls" || name == "LineByID" ||
                                  (name == "LineControlByType" && call.contains(" 71010001"));
            if (selector && !tried.contains(name))
                tried << name;
        }
        EXPECT_EQ(tried, c.Selectors);
        // Success means both halves were done: item 1 chosen alone, and the volume written with
        // the numbers that SetSourceVolume gives for 100 %.
        if (c.Messages == 0) {
            EXPECT_EQ(script.Values[7], (TValues{0, 1, 0}));
            EXPECT_EQ(script.Values[11], (TValues{64845, 65500}));
        }
    }
}

TEST(Mixer, EditMixerRunsTheRecordingMixerOnOk) {
    TScriptedDialogs dialogs;
    TRecordingLauncher launcher;
    TSolvane window;
    // The message is a question: Cancel must launch nothing, and only the second click, answered
    // with OK, may start the program.
    dialogs.Answer(mrCancel);
    window.KamButton21->click();
    EXPECT_TRUE(launcher.Launches().empty());
    dialogs.Answer(mrOk);
    window.KamButton21->click();
    // The size is asserted first because the lines below index the list.
    ASSERT_EQ(launcher.Launches().size(), 1u);
    EXPECT_TRUE(launcher.Launches()[0].File.endsWith("pavucontrol"));
    EXPECT_EQ(launcher.Launches()[0].Parameters, "--tab=2");
    ASSERT_EQ(dialogs.Shown().size(), 2u);
    EXPECT_EQ(dialogs.Shown()[0].Text,
              "To set Solvane Recording Meters - you will need to turn on your\r\nRecording "
              "Control Wave Mixer- This will enable playback and recording\r\nwith Solvane-");
    EXPECT_EQ(dialogs.Shown()[0].Buttons, unsigned(mbOKCancel));
}

// On the sound card, with and without a sound server: the set-up chooses "Wave Out Mix"
// for capture device 0 at full level, without a message.
TEST(Mixer, StartUpOnTheSoundCardChoosesTheMixAtFullLevel) {
    TPulseServer server;
    // The Null backend is run in either case. Pulse is added only when UsePulseServer hands back
    // an empty text, so the test does not depend on a server.
    std::vector<TWaveBackend> backends{TWaveBackend::Null};
    if (UsePulseServer(server).isEmpty())
        backends.push_back(TWaveBackend::Pulse);
    // The playback mix is one object for the whole process, so what this test sets would be seen
    // by later tests. That is why the volume and the backend are put back at the end.
    TPlaybackMix& mix = TPlaybackMix::Instance();
    for (TWaveBackend backend : backends) {
        SCOPED_TRACE(int(backend));
        SetWaveBackend(backend);
        SetRecordingSource(WaveInDevices().back().Name);
        // Starting from silence makes sure that the levels checked below were set by the window
        // and not left over.
        mix.SetCaptureVolume(0, 0);
        TScriptedDialogs dialogs;
        TSolvane window;
        window.SetupRecordingMixer();
        EXPECT_TRUE(dialogs.Texts().isEmpty());
        EXPECT_EQ(RecordingSource(), "mix");
        EXPECT_EQ(mix.CaptureVolume(0), 64845u);
        EXPECT_EQ(mix.CaptureVolume(1), 65500u);
        EXPECT_FALSE(MixerState().Open);
    }
    mix.SetCaptureVolume(TPlaybackMix::kFullVolume, TPlaybackMix::kFullVolume);
    SetWaveBackend(TWaveBackend::Auto);
}
