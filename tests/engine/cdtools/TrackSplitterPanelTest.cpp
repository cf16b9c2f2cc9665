// Track extraction as a user reaches it: a layout of a BIN/CUE (an ISO as raw Mode 1, two
// audio tracks, one with an INDEX 00 pregap), a WAV with a chunk after its audio, a PCM
// and an MP3; rows selected, the item chosen from the right-click menu, the folder
// chosen, OK; then the files checked with the tools that read them.

#include "engine/cdtools/TrackSplitterSelector.h"
#include "engine/layout/VisualCueBurner.h"
#include "engine/status/Status.h"
#include "platform/runtime/Title.h"
#include "support/BurnLayouts.h"
#include "support/CueDisc.h"
#include "support/Gui.h"
#include "support/Mp3Fixtures.h"
#include "support/ScriptedDialogs.h"
#include "support/Tools.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

QByteArray Le32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// CD audio as a WAV file whose "data" chunk is followed by a "LIST" chunk.
QByteArray WavWithTrailingChunk(const QByteArray& audio) {
    QByteArray fmt(16, '\0');
    qToLittleEndian<quint16>(1, fmt.data());
    qToLittleEndian<quint16>(2, fmt.data() + 2);
    qToLittleEndian<quint32>(44100, fmt.data() + 4);
    qToLittleEndian<quint32>(176400, fmt.data() + 8);
    qToLittleEndian<quint16>(4, fmt.data() + 12);
    qToLittleEndian<quint16>(16, fmt.data() + 14);
    const QByteArray list = "INFOISFT" + Le32(6) + "tests\0";
    const QByteArray body = "WAVEfmt " + Le32(16) + fmt + "data" + Le32(quint32(audio.size())) + audio +
                            "LIST" + Le32(quint32(list.size())) + list;
    return "RIFF" + Le32(quint32(body.size())) + body;
}

QByteArray Padded(const QByteArray& audio) {
    return audio + QByteArray((2352 - audio.size() % 2352) % 2352, '\0');
}

TEST(TrackSplitterPanel, AUserSavesTheSelectedTracksOfALayout) {
    TScriptedDialogs dialogs;
    TStatusForm status;
    QTemporaryDir dir;
    const auto path = [&](const QString& name) { return dir.filePath(name); };
    QWidget owner;
    auto* panel = new TVisualCueBurner(&owner);
    (new QVBoxLayout(&owner))->addWidget(panel);
    owner.show();

    QDir().mkpath(path("isoroot"));
    WriteAll(path("isoroot/readme.txt"), "hello from the data track\n");
    const TToolResult made = RunTool("genisoimage", {"-quiet", "-o", path("data.iso"), path("isoroot")});
    ASSERT_EQ(made.ExitCode, 0) << made.Err.toStdString();
    const QByteArray iso = ReadAll(path("data.iso"));
    TCueDiscLayout layout;
    layout.Tracks = {CueIso(iso), CueAudio(40), CueAudio(50)};
    layout.Tracks[2].Index0Frames = 10;
    const TCueDisc disc = MakeCueDisc(dir.path(), layout, "my.disc");
    const QByteArray toneAudio = PatternBytes(2352 * 3 + 1000, 1);
    WriteAll(path("tone.wav"), WavWithTrailingChunk(toneAudio));
    const QByteArray pcm = PatternBytes(2352 * 5 + 11, 2);
    WriteAll(path("raw.pcm"), pcm);
    MakeMp3(path("song.mp3"), 1.0);

    dialogs.AnswerFiles({disc.Cue}, 2);
    panel->PopupMenuPopup();
    Trigger(panel, "LoadCue");
    dialogs.AnswerFiles({path("tone.wav"), path("raw.pcm"), path("song.mp3")});
    panel->PopupMenuPopup();
    Trigger(panel, "LoadTracks");
    const TLayoutModel& model = panel->FLayout->Model();
    ASSERT_EQ(model.RowCount(), 6);

    // Select, right click, choose the item; in the window, OK; the chooser gets a folder.
    const auto extract = [&](const QList<int>& rows, const QString& audioType) {
        panel->FLayout->clearSelection();
        for (int row : rows)
            panel->FLayout->topLevelItem(row)->setSelected(true);
        emit panel->FLayout->customContextMenuRequested(QPoint(10, 10));
        EXPECT_TRUE(WaitUntil([&] { return panel->FPopup->isVisible(); }));
        EXPECT_TRUE(panel->SaveTrackAs->isEnabled());
        panel->FPopup->hide();
        dialogs.AnswerFile(path("out"));
        TWhenShown ok(panel->FChunkerForm, [&] {
            panel->FChunkerForm->AudioComboBox->setCurrentText(audioType);
            Click(panel->FChunkerForm, "OKButton");
        });
        Trigger(panel, "SaveTrackAs"); // returns when the window has closed
        EXPECT_TRUE(ok.Fired());
        EXPECT_FALSE(panel->FChunkerForm->isVisible());
        EXPECT_TRUE(WaitUntil([&] { return status.FCloseAllowed.load(); }));
    };
    QDir().mkpath(path("out"));
    SetApplicationTitle("Tarnwick");
    extract({0, 1, 2, 3, 5}, "Wav");

    EXPECT_TRUE(status.isVisible());
    EXPECT_TRUE(status.OKButton->isVisible());
    EXPECT_FALSE(owner.isVisible());
    EXPECT_EQ(ApplicationTitle(), "Chunk [100%]");
    EXPECT_EQ(status.TotalBar(), 100);
    const QStringList lines = status.LogLines();
    EXPECT_EQ(lines.size(), 11);
    EXPECT_EQ(lines.value(0), "Filename: " + disc.Bin);
    EXPECT_EQ(lines.value(1), "Converting Mode1/2352 Track 1 --> Mode1/2048");
    EXPECT_EQ(lines.value(8), "Filename: " + path("song.mp3"));
    EXPECT_EQ(lines.value(9), "Converting Audio/2352 Track 6 --> Audio/2352");
    EXPECT_EQ(lines.value(10), "Conversion complete");
    Click(&status, "OKButton");
    EXPECT_EQ(ApplicationTitle(), "Tarnwick");
    EXPECT_TRUE(owner.isVisible());

    const QString out = path("out") + "/";
    EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name),
              (QStringList{"my T01 Mode1 2048.iso", "my T02 Audio 2352.wav", "my T03 Audio 2352.wav",
                           "song T06 Audio 2352.wav", "tone T04 Audio 2352.wav"}));
    // The data track is the ISO again, and readable as one.
    EXPECT_TRUE(ReadAll(out + "my T01 Mode1 2048.iso") == iso);
    const TToolResult info = RunTool("isoinfo", {"-d", "-i", out + "my T01 Mode1 2048.iso"});
    EXPECT_EQ(info.ExitCode, 0) << info.Err.toStdString();
    EXPECT_TRUE(info.Out.contains("Volume size is: " + QByteArray::number(iso.size() / 2048)));
    const TToolResult listing = RunTool("isoinfo", {"-l", "-i", out + "my T01 Mode1 2048.iso"});
    EXPECT_EQ(listing.ExitCode, 0) << listing.Err.toStdString();
    EXPECT_TRUE(listing.Out.contains("README.TXT;1")) << listing.Out.toStdString();
    // The audio tracks of the BIN: the second with its INDEX 00 part.
    const std::int32_t index0 = disc.Starts[2] - 10;
    const struct {
        QString Name;
        QByteArray Audio;
        int Sectors;
    } audio[] = {
        {"my T02 Audio 2352.wav", disc.Slice(disc.Starts[1], index0 - disc.Starts[1]),
         index0 - disc.Starts[1]},
        {"my T03 Audio 2352.wav", disc.Slice(index0, disc.LeadOut - index0), disc.LeadOut - index0},
        {"tone T04 Audio 2352.wav", Padded(toneAudio), 4}, // without the LIST chunk
        {"song T06 Audio 2352.wav", Padded(ReferenceCdAudio(path("song.mp3"))), model.Track(5).SectorCount},
    };
    for (const auto& a : audio) {
        SCOPED_TRACE(a.Name.toStdString());
        const QString file = out + a.Name;
        EXPECT_EQ(SoxInfo("-r", file), "44100");
        EXPECT_EQ(SoxInfo("-c", file), "2");
        EXPECT_EQ(SoxInfo("-b", file), "16");
        EXPECT_EQ(SoxInfo("-s", file), QString::number(a.Sectors * 588));
        WriteAll(path("payload"), ReadAll(file).mid(44));
        WriteAll(path("expected"), a.Audio);
        EXPECT_EQ(RunTool("cmp", {path("payload"), path("expected")}).ExitCode, 0);
    }

    // The PCM row alone, as headerless PCM: still numbered by its place in the layout.
    extract({4}, "Pcm");
    EXPECT_EQ(status.LogLines().last(), "Conversion complete");
    Click(&status, "OKButton");
    EXPECT_TRUE(ReadAll(out + "raw T05 Audio 2352.pcm") == Padded(pcm));
}

} // namespace
