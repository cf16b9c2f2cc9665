#pragma once
// What the benchmarks of sound on a busy machine share: a private sound server as the sound
// backend, the sink's monitor recorded by parec from before the play to half a second after
// it, as many busy threads as processors while it plays, and the boxes a program shows
// meanwhile (a play that works shows none).

#include "platform/mmsystem/WaveDevice.h"
#include "platform/runtime/Dialogs.h"
#include "support/PulseServer.h"
#include "support/SinkRecording.h"

#include "CpuHog.h"
#include "PeerRatio.h"

#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>

// Any box a program shows is kept and answered at once.
class TKeptBoxes : public TDialogService {
public:
    TKeptBoxes() { SetDialogService(this); }
    ~TKeptBoxes() override { SetDialogService(nullptr); }
    TDialogAnswer Ask(const TDialogRequest& request) override {
        std::lock_guard lock(FMutex);
        FTexts << request.Text;
        return {};
    }
    QStringList Texts() const {
        std::lock_guard lock(FMutex);
        return FTexts;
    }

private:
    mutable std::mutex FMutex;
    QStringList FTexts;
};

// The server, the recording and the hog of one run. Null when the server or the recording did
// not start (the benchmark has failed then).
struct TSoundRun {
    static std::unique_ptr<TSoundRun> Start(benchmark::State& state) {
        auto run = std::make_unique<TSoundRun>();
        if (!run->Server.Running()) {
            Fail(state, "the sound server did not start: " + run->Server.Error());
            return nullptr;
        }
        SetWaveBackend(TWaveBackend::Pulse);
        run->Sink.emplace(WorkPath());
        if (!run->Sink->Error().isEmpty()) {
            Fail(state, run->Sink->Error());
            return nullptr;
        }
        run->Hog.emplace();
        return run;
    }
    // Ends the recording moreMs on, and the hog; the 16-bit stereo samples the monitor heard.
    QByteArray Finish(int moreMs = 500) {
        QByteArray heard = Sink->Stop(moreMs);
        Hog->Stop();
        SetWaveBackend(TWaveBackend::Auto);
        return heard;
    }

    TPulseServer Server;
    std::optional<TSinkRecording> Sink;
    std::optional<TCpuHog> Hog;
};

// paplay playing a WAV through a stream of numBuffers buffers of bufferSize bytes, as the
// program's output asks of the server (see RunTool).
inline bool RunPaplay(benchmark::State& state, const QString& wav, int bufferSize, int numBuffers) {
    return RunTool(state, "paplay",
                   {QString("--latency=%1").arg(bufferSize * numBuffers),
                    QString("--process-time=%1").arg(bufferSize), wav});
}

inline QString SharePercent(double share) {
    return QString::number(share * 100, 'f', 0) + " %";
}
