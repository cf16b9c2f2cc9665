/*
 * Makes one WAV per row of a table of formats, all from the same half-second tone, and returns
 * each path with what a reader should say of it: whether it is CD audio and how its format is
 * described. RunTool does each conversion, so the files exist when the function returns. The
 * samples come in the table's order; the source tone stays in the folder but is not among them.
 */
#include "support/WavFormats.h"

#include "support/Tools.h"

#include <QDir>
#include <gtest/gtest.h>

std::vector<TWavSample> MakeWavSamples(const QString& folder) {
    const QDir dir(folder);
    const QString tone = dir.filePath("tone.wav");
    // The defaults make it 44,100 Hz, 16-bit stereo, so a row's options name only what differs
    // from that.
    MakeTone(tone, 0.5);
    struct TKind {
        const char* Name;
        const char* Tool;
        QStringList Options; // between the input and the output
        bool CDAudio;
        const char* Format;
    };
    // Only the two rows of 16-bit stereo PCM at 44,100 Hz count as CD audio, the extensible one
    // included: the flag follows the sound, not the kind of header. The format texts are expected
    // results, so they change together with the wording under test.
    const TKind kinds[] = {
        {"cd.wav", "sox", {}, true, "PCM, 44,100 Hz, 16-bit, stereo"},
        // Two channels that are not front left and right: ffmpeg writes WAVE_FORMAT_EXTENSIBLE.
        {"extensible.wav",
         "ffmpeg",
         {"-af", "channelmap=channel_layout=FLC+FRC", "-c:a", "pcm_s16le"},
         true,
         "PCM (extensible), 44,100 Hz, 16-bit, stereo"},
        {"mono.wav", "sox", {"-c", "1"}, false, "PCM, 44,100 Hz, 16-bit, mono"},
        {"22050.wav", "sox", {"-r", "22050"}, false, "PCM, 22,050 Hz, 16-bit, stereo"},
        {"48000.wav", "sox", {"-r", "48000"}, false, "PCM, 48,000 Hz, 16-bit, stereo"},
        {"8bit.wav", "sox", {"-b", "8"}, false, "PCM, 44,100 Hz, 8-bit, stereo"},
        {"24bit.wav", "sox", {"-b", "24"}, false, "PCM (extensible), 44,100 Hz, 24-bit, stereo"},
        {"float.wav",
         "sox",
         {"-e", "floating-point", "-b", "32"},
         false,
         "IEEE float, 44,100 Hz, 32-bit, stereo"},
        {"ima.wav", "sox", {"-e", "ima-adpcm"}, false, "IMA ADPCM, 44,100 Hz, 4-bit, stereo"},
        {"ima22050mono.wav",
         "sox",
         {"-e", "ima-adpcm", "-r", "22050", "-c", "1"},
         false,
         "IMA ADPCM, 22,050 Hz, 4-bit, mono"},
        {"msadpcm.wav", "sox", {"-e", "ms-adpcm"}, false, "Microsoft ADPCM, 44,100 Hz, 4-bit, stereo"},
        {"alaw.wav", "sox", {"-e", "a-law"}, false, "A-law, 44,100 Hz, 8-bit, stereo"},
        {"mp3.wav", "ffmpeg", {"-c:a", "libmp3lame"}, false, "MPEG Layer-3, 44,100 Hz, stereo"},
    };
    std::vector<TWavSample> samples;
    for (const TKind& kind : kinds) {
        const QString path = dir.filePath(kind.Name);
        // Both tools apply options that stand just before the output to the output. The mono row
        // becomes "sox tone.wav -c 1 mono.wav"; for ffmpeg the input follows -i, and the log level
        // keeps all but errors out of the failure message.
        const QStringList args =
            QString(kind.Tool) == "sox"
                ? QStringList{tone} + kind.Options + QStringList{path}
                : QStringList{"-loglevel", "error", "-i", tone} + kind.Options + QStringList{path};
        const TToolResult made = RunTool(kind.Tool, args);
        // A failed conversion marks the test but does not stop the loop, and its sample is still
        // listed.
        EXPECT_EQ(made.ExitCode, 0) << kind.Name << ": " << made.Err.toStdString();
        samples.push_back({path, kind.CDAudio, kind.Format});
    }
    return samples;
}
