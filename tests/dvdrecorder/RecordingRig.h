#pragma once
// The recorder's window for the recording tests: a program folder of its own, scripted
// dialogs, the null sound devices and a paced virtual clock that the test moves. The
// window plays either the scripted navigator or the generated discs.

#include "dvdrecorder/DVDXS.h"
#include "support/FakeDVDNavigator.h"
#include "support/PacedClock.h"
#include "support/ScriptedDialogs.h"
#include "support/TempAppDir.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

struct TRecordingRig {
    enum TNavigator { Scripted, Discs };
    explicit TRecordingRig(TNavigator navigator = Scripted);
    ~TRecordingRig();

    TTempAppDir App;
    TScriptedDialogs Dialogs;
    QTemporaryDir NoDrives; // a device folder without drives
    TFakeDVDNavigator* Fake = nullptr;
    TPacedClock Clock;
    TSolvane Window;

    QString Recording() const { return App.File("storedvd.wav"); }
    // How far the disc's player may fall behind the clock before it holds it (below). A
    // test of a recording's continuity holds it while the player has less than a tenth of a
    // second ahead (-100), since the clock moves in steps of a few milliseconds.
    std::int64_t PlayerSlackMs = 250;
    // Moves the clock on by ms, pace ms of clock per real millisecond, serving the window.
    void RunClock(std::uint64_t ms, unsigned pace = 5);
    // Serves the window with the clock standing until the condition holds (false when it
    // did not within a real minute).
    bool WaitFor(const std::function<bool()>& condition);
    // Moves the clock in small steps (20 ms, at 2 ms a real millisecond) until the condition
    // holds (false when it did not within a real minute).
    bool RunUntil(const std::function<bool()>& condition);
    // Waits until the capture has recorded ms since it started.
    bool CaptureReaches(std::uint64_t ms);
    // Records ms of clock (Record DVD, then Stop).
    void Record(std::uint64_t ms, unsigned pace = 5);
    // The two halves of Record: start (Record DVD unless told otherwise), and once the
    // capture has recorded ms, stop (Stop unless told otherwise), noting what it recorded.
    void StartRecording(const std::function<void()>& start = {});
    void StopRecording(std::uint64_t ms, const std::function<void()>& stop = {});
    // Whether storedvd.wav holds every byte the last recording captured, which is at least
    // ms and no more than the clock ran between its start and its stop: the clock may run
    // further than the test moved it, where the player's threads move it while the test's
    // thread is held up on a busy machine (see PacedClock.h).
    testing::AssertionResult HoldsTheRecording(std::uint64_t ms) const;
    // Plays the disc (or the scripted one) as the Play item does.
    void Play(const QString& location = {});
    // Plays the generated video disc and, once its title 1 shows, goes to the title.
    void PlayTitle(int title);
    // The enabling of Record DVD, Stop, Preview and Save as MP3, each "1" or "0" ("?" when
    // a button and its item disagree).
    QString Commands() const;

private:
    // A running capture, and the disc's player feeding the playback mix, keep up with the
    // clock as they do in real time: one that has fallen a quarter second behind (a slow
    // build, a loaded machine) holds the clock until it catches up. Otherwise the monitor's
    // output, which plays from "now" again each time it runs dry, would keep the capture
    // that far behind for good, and the mix would hold silence where the player was late.
    // One that makes no progress for a real second does not hold it: the player makes
    // progress while it writes sound or reads the disc (it reads most of a second of it
    // before its first sound, seconds under a sanitizer on a busy machine).
    bool SoundBehind();
    class TLagWatch {
    public:
        // Whether a side at done (ms) that is due at due holds the clock; work is any other
        // count of its progress.
        bool Holds(std::int64_t done, std::int64_t due, std::int64_t slack = 250, std::uint64_t work = 0);
        std::int64_t Done() const { return FDone; }

    private:
        std::int64_t FDone = -1;
        std::uint64_t FWork = 0;
        QElapsedTimer FSinceProgress;
    };
    std::optional<std::uint64_t> FCaptureStart; // the clock when the capture started
    std::uint64_t FRecordingStart = 0;          // the clock at Record DVD
    std::int64_t FRecorded = -1;                // ms the last recording captured
    std::uint64_t FRecordingRan = 0;            // ms of clock from its start to its stop
    TLagWatch FCapture, FPlayer;
};

// The bytes of samples a soxi reading of the WAV gives, and where its chunks lie.
struct TWavLayout {
    qint64 DataOffset = -1, DataBytes = -1;
    QByteArray AfterData; // the id of the chunk after the samples
};
TWavLayout ReadWavLayout(const QString& path);
// sox's rough frequency of the left channel of [start, start + seconds) of an audio file.
double RoughFrequency(const QString& path, double start, double seconds);
// sox's largest amplitude (0..1) there.
double MaximumAmplitude(const QString& path, double start, double seconds);
// How well a recording's sound is found in a decode of what was played: the least, over a
// tenth of a second every half second of the recording, of its best correlation with the
// decode, the first tenth looked for anywhere in it, each next one within a tenth of a second
// of where it follows the one before (a recording runs on with the disc; a search of the
// whole decode for every tenth took minutes under a sanitizer). Near 1 when every such tenth
// is the decode's sound.
double LeastWindowCorrelation(const QString& recording, const QString& decode);
// How well a recording runs along with a decode of what was played: the least correlation,
// over the tenths of a second of the recording from its first sound, with the decode's
// stretch as far from where the recording's first tenth is found in it. Near 1 when
// nothing is missing, added or heard twice.
double LeastCorrelationAlong(const QString& recording, const QString& decode);
