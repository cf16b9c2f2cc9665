// The player of the main window on the null sound device (the virtual clock plays a second
// in no time) and, where sound is heard, on a private sound server.

#include "audio/chain/MMAudio.h"
#include "audio/chain/MMConnector.h"
#include "audio/chain/MMVolume.h"
#include "audio/chain/MMWaveIn.h"
#include "audio/chain/MMWaveOut.h"
#include "audio/controls/Knob.h"
#include "audio/controls/LEDDisplay.h"
#include "audio/controls/MMSlider.h"
#include "audio/controls/ScrollingText.h"
#include "audio/tools/mp32wav.h"
#include "mainwindow/PlayerSteps.h"
#include "mainwindow/Unit1.h"
#include "platform/runtime/Modal.h"
#include "support/ConnectorTap.h"
#include "support/FakeSleeper.h"
#include "support/Gui.h"
#include "support/PulseServer.h"
#include "support/ScriptedDialogs.h"
#include "support/SinkRecording.h"
#include "support/TempAppDir.h"
#include "support/Tone.h"
#include "support/Tools.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>

namespace {

QByteArray Decode(const QString& mp3) {
    return RunTool("mpg123", {"--no-gapless", "-q", "-s", mp3}).Out;
}

class Player : public ::testing::Test {
protected:
    void SetUp() override {
        WriteAll(App.File("License.txt"), "started");
        SetWaveBackend(TWaveBackend::Null);
    }
    void TearDown() override {
        if (M) {
            M->close();
            M.reset();
        }
        SetWaveBackend(TWaveBackend::Auto);
    }
    QString Mp3(const QString& name, double seconds, int rate = 44100, int channels = 2,
                const QStringList& options = {"-b", "128"}) {
        const QString path = Music.filePath(name);
        MakeMp3(path, seconds, rate, channels, options);
        return path;
    }
    Tmaster& Start(const QStringList& files = {}) {
        M = std::make_unique<Tmaster>();
        M->MMConnector1->SetLink("Tap", &Tap);
        if (!files.isEmpty()) {
            M->ListBox2->clear();
            M->ListBox2->addItems(files);
            M->AddListedFiles();
        }
        return *M;
    }
    void Select(int row) {
        M->mainlist->clearSelection();
        M->mainlist->SelectRow(row);
        M->mainlist->topLevelItem(row)->setSelected(true);
    }
    void Play(int row) {
        Select(row);
        Click(M.get(), "DFWImageButton11");
    }
    void DoubleClick(int row) {
        QWidget* view = M->mainlist->viewport();
        const QPoint at = M->mainlist->visualItemRect(M->mainlist->topLevelItem(row)).center();
        QTest::mouseClick(view, Qt::LeftButton, {}, at);
        QTest::mouseDClick(view, Qt::LeftButton, {}, at);
    }
    std::vector<int> Images() const {
        std::vector<int> out;
        for (const TPlaylistItem& item : M->FPlaylist.Items())
            out.push_back(item.ImageIndex);
        return out;
    }
    QStringList Captions() const {
        QStringList out;
        for (QAction* a : M->TrackINF)
            out << a->text();
        return out;
    }
    // Played to the end of the last item: the player rests with FPlaying still set.
    bool Rested() const {
        return M->FPlaying && !M->MMWaveOutx1->Started() && !M->Timer1->isActive() &&
               M->tarnwickx->Text() == "0:00:00";
    }
    // Runs after the player's own handler of the output's stop event.
    void AfterStop(std::function<void()> fn) {
        auto handler = M->MMWaveOutx1->OnStop;
        M->MMWaveOutx1->OnStop = [handler, fn](QObject* sender) {
            handler(sender);
            fn();
        };
    }

    std::optional<TFakeSleeper> Clock; // the virtual clock, when a test wants one
    TTempAppDir App;
    TScriptedDialogs Boxes;
    QTemporaryDir Music;
    TConnectorTap Tap;
    std::unique_ptr<Tmaster> M;
};

} // namespace

TEST_F(Player, AutoAdvancesThroughThePlaylistAndRestsAtTheLastItemsEnd) {
    Clock.emplace();
    const QStringList files{Mp3("one.mp3", 1), Mp3("two.mp3", 1), Mp3("three.mp3", 1)};
    Start(files);
    struct TSeen {
        int Index;
        std::vector<int> Images, Selected;
        QString Title, Scrolling;
        bool Playing;
    };
    std::vector<TSeen> seen;
    AfterStop([&] {
        seen.push_back({M->FPlayingIndex, Images(), M->mainlist->SelectedRows(), M->TrackINF[0]->text(),
                        M->ALScrollingText1->Text(), M->FPlaying});
    });
    Play(0);
    EXPECT_TRUE(M->FPlaying);
    EXPECT_EQ(M->FPlayingPath, files[0]);
    EXPECT_EQ(M->ALScrollingText1->Text(), "Playing -one.mp3");
    EXPECT_EQ(M->Label7->text(), "128");
    EXPECT_EQ(M->Label8->text(), "44100");
    ASSERT_TRUE(WaitUntil([&] { return seen.size() == 3 && Rested(); }));

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].Index, 1);
    EXPECT_EQ(seen[0].Images, (std::vector<int>{3, 0, 3}));
    EXPECT_EQ(seen[0].Selected, std::vector<int>{1});
    EXPECT_EQ(seen[0].Title, "[two.mp3]");
    EXPECT_EQ(seen[0].Scrolling, "Playing -two.mp3");
    EXPECT_EQ(seen[1].Index, 2);
    EXPECT_EQ(seen[1].Images, (std::vector<int>{3, 3, 0}));
    EXPECT_EQ(seen[1].Selected, std::vector<int>{2});
    EXPECT_EQ(seen[1].Title, "[three.mp3]");
    // The last item's end: everything at rest, but the playlist logic still plays.
    EXPECT_EQ(seen[2].Index, 2);
    EXPECT_EQ(seen[2].Images, (std::vector<int>{3, 3, 3}));
    EXPECT_TRUE(seen[2].Playing);
    EXPECT_EQ(seen[2].Scrolling, "");
    EXPECT_EQ(M->MMSliderx1->Value(), 0);
    EXPECT_FALSE(M->Timer3->isActive());
    EXPECT_FALSE(M->Timer6->isActive());
    EXPECT_EQ(M->FPlayingPath, files[2]);
    EXPECT_EQ(M->FPlayingKey, M->FPlaylist.Item(2).Key());
    // Every item was heard whole, in order.
    EXPECT_EQ(Tap.Bytes.load(), Decode(files[0]).size() + Decode(files[1]).size() + Decode(files[2]).size());
}

TEST_F(Player, WithTheId3EditorOpenPlaybackStopsAtTheItemsEnd) {
    Clock.emplace();
    const QStringList files{Mp3("one.mp3", 1), Mp3("two.mp3", 1)};
    Start(files);
    M->FID3EditorOpen = true;
    int stops = 0;
    AfterStop([&] { ++stops; });
    DoubleClick(0);
    EXPECT_EQ(M->TrackINF[0]->text(), "[one.mp3]");
    EXPECT_EQ(M->TrackINF[2]->text(), "Layer-III");
    ASSERT_TRUE(WaitUntil([&] { return stops == 1 && !M->MMWaveOutx1->Started(); }));
    EXPECT_FALSE(M->FPlaying);
    EXPECT_EQ(M->FPlayingIndex, 0);
    // The adds left FAddMode set: the item keeps its image.
    EXPECT_EQ(Images(), (std::vector<int>{0, 3}));
    EXPECT_EQ(M->FPlayingKey, -1);
    // Not playing: the captions of an idle player.
    EXPECT_EQ(Captions(), TrackInfoResetCaptions());
    EXPECT_EQ(Captions().join("|"),
              "[Title]|Track Version-|Layer-|CRC Exists-|KBitRate-|BitRate-|SamplingRate-|"
              "Padding-|PaddingLen-|ChannelMode-|ChannelModeExt-|Copyright-|Original-|"
              "Emphasis-|FrameLen-");
    EXPECT_EQ(M->ALScrollingText1->Text(), "");
    EXPECT_EQ(Tap.Bytes.load(), Decode(files[0]).size());
}

TEST_F(Player, WhatTheOutputPassesOnIsTheDecodeAtUnityVolume) {
    Clock.emplace();
    const QString stereo = Mp3("stereo.mp3", 1.5, 44100, 2, {"-b", "128"});
    const QString mono = Mp3("mono.mp3", 1.5, 22050, 1, {"-b", "32"});
    Start({stereo, mono});
    Play(0);
    ASSERT_TRUE(WaitUntil([&] { return Rested(); }));
    // Each file's decode, whole and nothing more, one after the other.
    const QByteArray heard = Tap.Data();
    int at = 0;
    for (const auto& [file, rate, channels] : {std::tuple{stereo, 44100, 2}, std::tuple{mono, 22050, 1}}) {
        SCOPED_TRACE(file.toStdString());
        const QByteArray expected = Decode(file);
        const int frame = 2 * channels;
        ASSERT_GE(heard.size(), at + expected.size());
        // After the envelope's first millisecond from silence, and before its way down
        // in the last, the samples are those of the decoder.
        const int ms = rate / 1000 + 1, from = 2 * ms * frame, to = int(expected.size()) - 2 * ms * frame;
        EXPECT_TRUE(heard.mid(at + from, to - from) == expected.mid(from, to - from));
        at += int(expected.size());
    }
    EXPECT_EQ(heard.size(), at);
}

TEST_F(Player, SkipBackStepsAndHeldSeek) {
    Start();
    // A tone the source positions to the sample (8 samples a millisecond).
    const QString wav = Music.filePath("tone.wav");
    MakeTone(wav, 10, 8000, 1);
    M->MMAudioFileX1->SetFileName(wav);
    const std::pair<std::int64_t, std::int64_t> table[] = {{5000, 1495}, {3000, 445}, {2011, 11},
                                                           {1200, 145},  {20, 20},    {10, 10}};
    for (const auto& [from, to] : table) {
        EXPECT_EQ(SkipBackTarget(from), to);
        M->MMAudioFileX1->SetPosition(from);
        Click(M.get(), "DFWImageButton12");
        EXPECT_EQ(M->MMAudioFileX1->GetPosition(), to) << from;
    }
    EXPECT_EQ(SkipBackTarget(0), 0);
    Click(M.get(), "DFWImageButton13");
    EXPECT_EQ(M->MMAudioFileX1->GetPosition(), 2010);

    // Held back: 200 ms a tick while above 300; released, the tick stops.
    M->MMAudioFileX1->SetPosition(1000);
    QTest::mousePress(M->DFWImageButton12, Qt::LeftButton);
    EXPECT_TRUE(M->timerup->isActive());
    std::vector<std::int64_t> ticks;
    for (int i = 0; i < 5; ++i) {
        M->timerupTimer();
        ticks.push_back(M->MMAudioFileX1->GetPosition());
    }
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{800, 600, 400, 200, 200}));
    QTest::mouseRelease(M->DFWImageButton12, Qt::LeftButton);
    EXPECT_FALSE(M->timerup->isActive());
    M->MMAudioFileX1->SetPosition(300);
    QTest::mousePress(M->DFWImageButton12, Qt::LeftButton);
    EXPECT_FALSE(M->timerup->isActive());
    QTest::mouseRelease(M->DFWImageButton12, Qt::LeftButton);
    // Held forward, up to the end.
    M->MMAudioFileX1->SetPosition(9700);
    QTest::mousePress(M->DFWImageButton13, Qt::LeftButton);
    EXPECT_TRUE(M->timerup2->isActive());
    M->timerup2Timer();
    EXPECT_EQ(M->MMAudioFileX1->GetPosition(), 9900);
    M->timerup2Timer();
    EXPECT_EQ(M->MMAudioFileX1->GetPosition(), 10000);
    QTest::mouseRelease(M->DFWImageButton13, Qt::LeftButton);
    EXPECT_FALSE(M->timerup2->isActive());
}

TEST_F(Player, PauseCuesAndTheDraggedSlider) {
    Clock.emplace();
    const QString file = Mp3("long.mp3", 3);
    Start({file});
    Clock->Freeze(true);
    Play(0);
    ASSERT_TRUE(WaitUntil([&] { return Clock->SleptFrozen(); }));

    // Paused, time passes and nothing moves.
    Click(M.get(), "DFWImageButton16");
    EXPECT_TRUE(M->FPaused);
    EXPECT_TRUE(M->MMWaveOutx1->Paused());
    const std::int64_t played = M->MMWaveOutx1->Position(), position = M->MMAudioFileX1->GetPosition();
    EXPECT_GT(position, 0);
    Clock->Freeze(false);
    Clock->Sleep(3000);
    EXPECT_EQ(M->MMWaveOutx1->Position(), played);
    EXPECT_EQ(M->MMAudioFileX1->GetPosition(), position);

    // Cue slot 1 is armed from the start; its display follows only while the cue window shows.
    M->Timer6Timer();
    EXPECT_EQ(M->tarnwickx->Text(), TimeText(position));
    EXPECT_EQ(M->CueDisplay[0]->Text(), "0:00:00");
    Trigger(M.get(), "ViewDigitalMP3TimeMeters1");
    EXPECT_TRUE(M->ToolWindow973->isVisible());
    EXPECT_EQ(M->ToolWindow973->windowTitle(), "StudioT-Interface");
    M->Timer6Timer();
    EXPECT_EQ(M->CueDisplay[0]->Text(), TimeText(position));
    // Slot 2: armed, stored (its display freezes there), recalled from elsewhere.
    QTest::mousePress(M->CueDisplay[1], Qt::LeftButton);
    M->Timer6Timer();
    EXPECT_EQ(M->CueDisplay[1]->Text(), TimeText(position));
    Click(M->ToolWindow973, "ImageButton10"); // slot 3 is not armed
    EXPECT_EQ(M->FCue[2], 0);
    Click(M->ToolWindow973, "ImageButton11");
    EXPECT_EQ(M->FCue[1], position);
    M->MMAudioFileX1->SetPosition(200);
    M->Timer6Timer();
    EXPECT_EQ(M->CueDisplay[1]->Text(), TimeText(position));
    EXPECT_EQ(M->tarnwickx->Text(), TimeText(200));
    Click(M->ToolWindow973, "ImageButton9");
    EXPECT_EQ(M->MMAudioFileX1->GetPosition(), position);

    // The slider ignores the position while dragged; let go, it sets it.
    M->Timer1Timer();
    EXPECT_EQ(M->MMSliderx1->Value(), position);
    M->MMSliderx1->setSliderDown(true);
    M->MMSliderx1->setSliderPosition(1500);
    M->MMAudioFileX1->SetPosition(100);
    M->Timer1Timer();
    EXPECT_EQ(M->MMSliderx1->Value(), 1500);
    M->MMSliderx1->setSliderDown(false);
    EXPECT_EQ(M->MMAudioFileX1->GetPosition(), 1500);

    // Resumed, the item plays on to its end.
    Click(M.get(), "DFWImageButton16");
    EXPECT_FALSE(M->FPaused);
    ASSERT_TRUE(WaitUntil([&] { return Rested(); }));
    EXPECT_FALSE(M->MMWaveOutx1->Paused());
}

TEST_F(Player, TheKnobsModes) {
    // The source's volume kept from the last run does not show on the knob after a start.
    WriteAll(App.File("globalhex.gex"), "[GlobalHex]\nMMAudioFileX1.Volume=20000\n");
    Start({Mp3("a.mp3", 0.5), Mp3("b.mp3", 0.5), Mp3("c.mp3", 0.5)});
    EXPECT_EQ(M->MMAudioFileX1->Volume(), 20000);
    EXPECT_EQ(M->FKnobMode, "selected");
    EXPECT_EQ(M->Knob1->ScaleMaxValue(), 2);
    EXPECT_EQ(M->ImgBtn1->toolTip(), "IDE Volume");
    EXPECT_EQ(M->ImgBtn3->toolTip(), "Panning");
    struct Case {
        const char* Button;
        const char* Mode;
        double Min, Max, Value;
        int Turn;
    } cases[] = {
        {"ImgBtn1", "volume", 0, 20768, 10384, 8192},
        {"ImgBtn3", "volumex", -32768, 32768, 0, -32768},
        {"ImgBtn1", "volume", 0, 20768, 8192, 16384},
        {"ImgBtn3", "volumex", -32768, 32768, -32768, 0},
    };
    for (const Case& c : cases) {
        Click(M.get(), c.Button);
        EXPECT_EQ(M->FKnobMode, c.Mode);
        EXPECT_EQ(M->Knob1->ScaleMinValue(), c.Min) << c.Button;
        EXPECT_EQ(M->Knob1->ScaleMaxValue(), c.Max) << c.Button;
        EXPECT_EQ(M->Knob1->KnobValue(), c.Value) << c.Button;
        M->Knob1->setValue(c.Turn); // the user turns it
        if (QString(c.Mode) == "volume") {
            EXPECT_EQ(M->MMAudioFileX1->Volume(), c.Turn);
        } else {
            EXPECT_EQ(M->MMAudioFileX1->Panning(), c.Turn);
        }
    }
    // Selecting: a click on an item, then a turn makes another item the current one.
    Select(1);
    M->mainlistClick();
    EXPECT_EQ(M->FKnobMode, "selected");
    EXPECT_EQ(M->Knob1->ScaleMinValue(), 0);
    EXPECT_EQ(M->Knob1->KnobValue(), 1);
    M->Knob1->setValue(2);
    EXPECT_EQ(M->mainlist->currentItem(), M->mainlist->topLevelItem(2));
    EXPECT_EQ(M->mainlist->selectionMode(), QAbstractItemView::ExtendedSelection);
    // With one item, a turn does nothing.
    M->Clearall2Click();
    M->ListBox2->clear();
    M->ListBox2->addItem(Music.filePath("a.mp3"));
    M->AddListedFiles();
    EXPECT_EQ(M->FKnobMode, "selected");
    EXPECT_EQ(M->Knob1->ScaleMaxValue(), 0);
    Select(0);
    M->Knob1Turn();
    EXPECT_EQ(M->mainlist->SelectedRows(), std::vector<int>{0});
    EXPECT_EQ(M->mainlist->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(Player, TrackInfoCaptionsAgreeWithMp3infoAndFfprobe) {
    Clock.emplace();
    // Every flag set once and clear once.
    const QString a = Mp3("flags.mp3", 1, 44100, 2, {"-b", "128", "-p", "-c", "-e", "5"});
    const QString b = Mp3("plain.mp3", 1, 22050, 1, {"-b", "32", "-o", "-e", "c"});
    Start({a, b});
    for (int row : {0, 1}) {
        const QString file = row == 0 ? a : b;
        SCOPED_TRACE(file.toStdString());
        DoubleClick(row);
        const QStringList captions = Captions();
        const QStringList info =
            QString::fromUtf8(RunTool("mp3info", {"-p", "%v|%L|%r|%Q|%o|%e|%E|%C|%O", file}).Out).split('|');
        ASSERT_EQ(info.size(), 9);
        const QStringList probe =
            QString::fromUtf8(
                RunTool("ffprobe", {"-v", "error", "-show_entries", "stream=sample_rate,channels,bit_rate",
                                    "-of", "csv=p=0", file})
                    .Out)
                .trimmed()
                .split(',', Qt::SkipEmptyParts);
        ASSERT_EQ(probe.size(), 3) << probe.join("|").toStdString();
        auto yes = [](const QString& text) { return QString(text == "Yes" ? "True" : "False"); };
        const QStringList modes{"stereo", "joint stereo", "dual channel", "mono"};
        const QStringList emphases{"none", "50/15 microsecs", "reserved", "CCITT J 17"};
        EXPECT_EQ(captions[0], "[" + QFileInfo(file).fileName() + "]");
        EXPECT_EQ(captions[1].mid(14).toDouble(), info[0].toDouble()) << captions[1].toStdString();
        EXPECT_EQ(captions[2], "Layer-" + info[1]);
        EXPECT_EQ(captions[3], "CRC Exists-" + yes(info[6]));
        EXPECT_EQ(captions[4], "KBitRate-" + info[2]);
        EXPECT_EQ(captions[5], "BitRate-" + probe[2]);
        EXPECT_EQ(captions[6], "SamplingRate-" + probe[0]);
        EXPECT_EQ(captions[6], "SamplingRate-" + info[3]);
        EXPECT_EQ(captions[9], "ChannelMode-" + QString::number(modes.indexOf(info[4])));
        EXPECT_EQ(captions[9] == "ChannelMode-3", probe[1] == "1");
        EXPECT_EQ(captions[11], "Copyright-" + yes(info[7]));
        EXPECT_EQ(captions[12], "Original-" + yes(info[8]));
        EXPECT_EQ(captions[13], "Emphasis-" + QString::number(emphases.indexOf(info[5])));
        // The frame length follows from the rates and the padding shown.
        const bool padded = captions[7] == "Padding-True";
        EXPECT_EQ(captions[8], QString("PaddingLen-%1").arg(padded ? 1 : 0));
        const int bps = probe[2].toInt(), rate = probe[0].toInt();
        EXPECT_EQ(captions[14], QString("FrameLen-%1").arg((rate > 32000 ? 144 : 72) * bps / rate + padded));
    }
    EXPECT_EQ(M->Label7->text(), "32");
    EXPECT_EQ(M->Label8->text(), "22050");
}

TEST_F(Player, AStopNoticeArrivingAfterANewPlayDoesNotAdvance) {
    Clock.emplace();
    const QStringList files{Mp3("one.mp3", 1), Mp3("two.mp3", 1), Mp3("three.mp3", 1)};
    Start(files);
    std::vector<int> starts;
    std::vector<std::pair<int, std::int64_t>> stops; // the playing item, what was heard by then
    auto started = M->MMWaveOutx1->OnStart, stopped = M->MMWaveOutx1->OnStop;
    M->MMWaveOutx1->OnStart = [&, started](QObject* sender) {
        starts.push_back(M->FPlayingIndex);
        started(sender);
    };
    M->MMWaveOutx1->OnStop = [&, stopped](QObject* sender) {
        stops.emplace_back(M->FPlayingIndex, Tap.Bytes.load());
        stopped(sender);
    };
    Play(0);
    // The first item plays out while the GUI thread takes no event: its end notice waits.
    const std::int64_t one = Decode(files[0]).size(), two = Decode(files[1]).size(),
                       three = Decode(files[2]).size();
    ASSERT_TRUE(Tap.WaitForBytes(one, std::chrono::seconds(20)));
    ASSERT_EQ(Tap.Bytes.load(), one);
    Play(1);
    ASSERT_TRUE(WaitUntil([&] { return Rested(); }));
    // The new play stopped the output at once; the notice of the first run's end was
    // dropped; the second item was heard whole before the third followed.
    EXPECT_EQ(starts, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(stops,
              (std::vector<std::pair<int, std::int64_t>>{{1, one}, {1, one + two}, {2, one + two + three}}));
}

TEST_F(Player, AnItemThatCannotBePlayedDoesNotPlay) {
    Clock.emplace();
    const QString good = Mp3("good.mp3", 1), gone = Mp3("gone.mp3", 1), broken = Mp3("broken.mp3", 1);
    Start({broken, gone, good});
    WriteAll(broken, QByteArray(5000, 'x'));
    QFile::remove(gone);
    for (int row : {0, 1}) {
        Play(row);
        EXPECT_FALSE(M->FPlaying) << row;
        EXPECT_FALSE(M->MMWaveOutx1->Started()) << row;
        DoubleClick(row);
        EXPECT_FALSE(M->FPlaying) << row;
    }
    // The player goes on with the next one.
    Play(2);
    EXPECT_TRUE(M->FPlaying);
    ASSERT_TRUE(WaitUntil([&] { return Rested(); }));
    EXPECT_EQ(Tap.Bytes.load(), Decode(good).size());
}

TEST_F(Player, StopCloseAndTheSettingsOfTheChain) {
    WriteAll(App.File("globalhex.gex"), "[GlobalHex]\nMMWaveOutx1.NumBuffers=12\nMMVolumex1.Volume=8192\n"
                                        "MMWaveOutx1.Priority=tpHighest\nMMConnector1.AutoConvert=False\n");
    Clock.emplace();
    Start({Mp3("one.mp3", 1), Mp3("two.mp3", 1)});
    EXPECT_EQ(M->MMWaveOutx1->NumBuffers(), 12);
    EXPECT_EQ(M->MMWaveOutx1->BufferSize(), 8192);
    EXPECT_EQ(M->MMVolumex1->Volume(), 8192);
    EXPECT_EQ(M->MMWaveOutx1->Priority, tpHighest);
    EXPECT_FALSE(M->MMConnector1->AutoConvert);
    EXPECT_EQ(M->tarnwickx->Text(), "0:00:00");
    EXPECT_EQ(Captions().size(), 15);
    Clock->Freeze(true);
    Play(0);
    ASSERT_TRUE(WaitUntil([&] { return Clock->SleptFrozen(); }));
    EXPECT_TRUE(M->Timer1->isActive() && M->Timer3->isActive() && M->Timer6->isActive());
    // Stop: the output stops and closes, the item goes idle, nothing advances.
    Click(M.get(), "DFWImageButton14");
    EXPECT_FALSE(M->FPlaying);
    EXPECT_FALSE(M->MMWaveOutx1->Opened());
    EXPECT_EQ(Images(), (std::vector<int>{3, 3}));
    EXPECT_FALSE(M->Timer1->isActive() || M->Timer3->isActive() || M->Timer6->isActive());
    // The close stops a running output and keeps the chain's settings.
    Play(1);
    EXPECT_TRUE(M->MMWaveOutx1->Started());
    M->MMVolumex1->SetPanning(-100);
    M->close();
    EXPECT_FALSE(M->MMWaveOutx1->Started());
    M.reset();
    Clock->Freeze(false);
    const QString saved = QString::fromUtf8(ReadAll(App.File("globalhex.gex")));
    for (const char* line :
         {"MMWaveOutx1.NumBuffers=12", "MMVolumex1.Panning=-100", "MMVolumex1.Enabled=True",
          "MMWaveOutx1.CallBackMode=cmThread", "MMWaveOutx1.TimeFormat=tfMillisecond",
          "MMWaveOutx1.DeviceID=-1", "MMAudioFileX1.Volume=16384"})
        EXPECT_TRUE(saved.contains(line)) << line;
}

// The save-as-WAV window leaves the player stopped and reset, however it closes.
TEST_F(Player, TheSaveAsWaveWindowReleasesThePlayer) {
    Clock.emplace();
    Start({Mp3("one.mp3", 1)});
    Clock->Freeze(true);
    Play(0);
    ASSERT_TRUE(WaitUntil([&] { return Clock->SleptFrozen(); }));
    M->MMSliderx1->SetValue(M->MMSliderx1->Max() / 2);
    M->FAddMode = true;
    {
        Tmp3wav window(M.get());
        EXPECT_EQ(window.Source(), M->FPlaylist.Item(0).Path());
        TWhenShown act(&window, [&] { window.close(); });
        ShowModal(&window);
    }
    Clock->Freeze(false);
    EXPECT_FALSE(M->MMWaveOutx1->Started());
    EXPECT_FALSE(M->MMWaveOutx1->Opened());
    EXPECT_EQ(M->MMSliderx1->Value(), 0);
    EXPECT_FALSE(M->FPlaying);
    EXPECT_FALSE(M->FAddMode);
}

TEST_F(Player, TheGuiSeeksAndTurnsWhileTheChainRuns) {
    Clock.emplace();
    Start({Mp3("one.mp3", 2), Mp3("two.mp3", 2)});
    Play(0);
    Click(M.get(), "ImgBtn1");
    for (int i = 0; i < 200 && !Rested(); ++i) {
        M->Knob1->setValue(i * 100 % 20768);
        M->MMVolumex1->SetVolume(16384 - i);
        M->MMConnector1->SetEnabled(i % 2);
        if (i % 3 == 0)
            Click(M.get(), "DFWImageButton12");
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(WaitUntil([&] { return Rested(); }));
}

// A sound device that fails is told, as a file that does not play is not: the server gone
// in the middle of the first of two items, then a device that cannot be opened. Each time the
// player stops as the stop button stops it (no next item), and once the server is back and the
// device is one that exists, a play is heard.
TEST_F(Player, ASoundDeviceThatFailsStopsThePlayWithItsErrorAndPlayWorksOnceItIsBack) {
    TPulseServer server;
    if (const QString why = UsePulseServer(server); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    Start({Mp3("one.mp3", 20), Mp3("two.mp3", 20)});
    auto stopped = [&] {
        return !M->FPlaying && !M->MMWaveOutx1->Opened() && !M->Timer1->isActive() &&
               M->MMSliderx1->Value() == 0 && M->tarnwickx->Text() == "0:00:00" &&
               Images() == std::vector<int>{3, 3};
    };
    Play(0);
    ASSERT_TRUE(WaitUntil([&] { return M->MMWaveOutx1->Position() > 300; }, 20000));
    Boxes.Answer(mrOk);
    server.Kill();
    ASSERT_TRUE(WaitUntil([&] { return !Boxes.Texts().isEmpty(); }, 20000));
    EXPECT_TRUE(Boxes.Texts()[0].startsWith("The sound server went away")) << Boxes.Texts()[0].toStdString();
    EXPECT_EQ(Boxes.Shown()[0].Kind, TDialogRequest::Exception);
    EXPECT_TRUE(stopped());
    EXPECT_EQ(M->FPlayingIndex, 0);

    ASSERT_TRUE(server.Start());
    Boxes.Clear();
    Boxes.Answer(mrOk);
    M->MMWaveOutx1->DeviceID = 7; // the server has one sink
    Play(1);
    ASSERT_TRUE(WaitUntil([&] { return !Boxes.Texts().isEmpty(); }));
    EXPECT_EQ(Boxes.Texts(), QStringList{"The sound device does not exist"});
    EXPECT_TRUE(stopped());

    M->MMWaveOutx1->DeviceID = -1;
    QTemporaryDir dir;
    TSinkRecording sink(dir.path());
    ASSERT_EQ(sink.Error(), "");
    Play(1);
    EXPECT_TRUE(sink.WaitForSound(1.0));
    Click(M.get(), "DFWImageButton14");
    EXPECT_EQ(Boxes.Texts().size(), 1);
}

TEST(PlayerSound, TwoItemsAreHeardInOrderAtTheKnobsVolumeAndPanning) {
    TPulseServer server;
    if (const QString why = UsePulseServer(server); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TTempAppDir app;
    WriteAll(app.File("License.txt"), "started");
    TScriptedDialogs boxes;
    QTemporaryDir dir;
    // Two sweeps in opposite directions, so that neither is taken for the other.
    QStringList files;
    for (const char* sweep : {"300-3000", "3000-300"}) {
        const QString wav = dir.filePath("s.wav"), mp3 = dir.filePath(QString("%1.mp3").arg(files.size()));
        ASSERT_EQ(RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1.5", "sine",
                                  sweep, "vol", "0.5"})
                      .ExitCode,
                  0);
        ASSERT_EQ(RunTool("lame", {"--quiet", "-b", "192", wav, mp3}).ExitCode, 0);
        files << mp3;
    }
    auto m = std::make_unique<Tmaster>();
    m->ListBox2->addItems(files);
    m->AddListedFiles();
    TMMDSWaveIn capture; // the default sink's monitor
    TConnectorTap heard;
    TMMConnector sink;
    sink.SetInput(&capture);
    sink.SetLink("Heard", &heard);
    capture.Start();
    auto rested = [&] { return m->FPlaying && !m->MMWaveOutx1->Started() && !m->Timer1->isActive(); };
    // One run through the playlist for each setting. The monitor hears with a delay: two
    // seconds of what follows a run still belong to it.
    std::vector<std::int64_t> marks{0};
    auto run = [&](int row) {
        m->mainlist->clearSelection();
        m->mainlist->SelectRow(row);
        m->mainlist->topLevelItem(row)->setSelected(true);
        Click(m.get(), "DFWImageButton11");
        ASSERT_TRUE(m->FPlaying);
        ASSERT_TRUE(WaitUntil(rested, 30000));
        const std::int64_t after = heard.Bytes;
        ASSERT_TRUE(WaitUntil([&] { return heard.Bytes >= after + 2 * 176400; }, 20000));
        marks.push_back(heard.Bytes);
    };
    run(0);
    Click(m.get(), "ImgBtn1");
    m->Knob1->setValue(8192);
    run(1);
    Click(m.get(), "ImgBtn3");
    m->Knob1->setValue(-32768);
    run(1);
    capture.Close();
    m.reset();
    SetWaveBackend(TWaveBackend::Auto);

    const QByteArray all = heard.Data();
    auto stretch = [&](int run, int channel) {
        return Channel(all.mid(marks[run], marks[run + 1] - marks[run]), channel);
    };
    const QByteArray first = Decode(files[0]), second = Decode(files[1]);
    const std::vector<double> one = Channel(first), two = Channel(second);
    const std::vector<double> patternOne(one.begin() + 22050, one.begin() + 22050 + 2048),
        patternTwo(two.begin() + 22050, two.begin() + 22050 + 2048);
    // The first run: both items, in order, at unity.
    const TMatch a = BestMatch(stretch(0, 0), patternOne), b = BestMatch(stretch(0, 0), patternTwo);
    EXPECT_GT(a.Correlation, 0.99);
    EXPECT_GT(b.Correlation, 0.99);
    EXPECT_LT(a.Lag, b.Lag);
    // The level of the second item against its decode, run by run: the median over windows
    // found one by one near where they should be, so that a moment the loaded machine's
    // sound server drops or repeats costs a window or two, not the measure.
    auto level = [&](int run, int channel) {
        const std::vector<double> left = stretch(run, 0), heardHere = stretch(run, channel);
        const std::size_t anchor = BestMatch(left, patternTwo).Lag - 22050;
        const std::size_t window = 2048, slack = 8820;
        std::vector<double> levels;
        for (std::size_t at = 4410; at + window <= 66150; at += 4410) {
            const std::vector<double> reference(two.begin() + at, two.begin() + at + window);
            const std::size_t from = anchor + at > slack ? anchor + at - slack : 0;
            const std::size_t to = std::min(left.size(), anchor + at + slack + window);
            if (from + window > to)
                continue;
            const TMatch m = BestMatch({left.begin() + from, left.begin() + to}, reference);
            if (m.Correlation < 0.99)
                continue;
            const auto start = heardHere.begin() + from + m.Lag;
            levels.push_back(RmsDb({start, start + window}) - RmsDb(reference));
        }
        if (levels.size() < 5)
            return 200.0; // too few windows heard whole: fails every comparison below
        std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
        return levels[levels.size() / 2];
    };
    EXPECT_NEAR(level(0, 0), 0, 0.3);
    EXPECT_NEAR(level(1, 0), -6.02, 0.3);
    EXPECT_NEAR(level(1, 1), -6.02, 0.3);
    EXPECT_NEAR(level(2, 0), -6.02, 0.3);
    EXPECT_LT(RmsDb(stretch(2, 1)), -90);
}
