#include "support/PipeSink.h"

#include "support/Tools.h"

#include <QDir>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 kPipeSinkFrame = 4;
// A reader held up by a busy machine must not make the sink drop what it plays: it drops
// what the FIFO cannot take (64 KiB, 0.37 s, by default), and 1 MiB holds six seconds.
constexpr int kPipeSinkFifoBytes = 1 << 20;
} // namespace

TPipeSink::TPipeSink(const QString& folder) {
    if (!HaveTool("pactl")) {
        FError = "pactl is not installed (scripts/install-deps.sh installs it)";
        return;
    }
    const QByteArray fifo = QDir(folder).filePath("sink.fifo").toLocal8Bit();
    // Opened for writing too, so that it never reads as ended, whoever else holds it open.
    if (::mkfifo(fifo.constData(), 0600) != 0 ||
        (FFifo = ::open(fifo.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) < 0 ||
        (FStopEvent = ::eventfd(0, EFD_CLOEXEC)) < 0) {
        FError = "the FIFO could not be made: " + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    ::fcntl(FFifo, F_SETPIPE_SZ, kPipeSinkFifoBytes); // a smaller FIFO still works on a calm machine
    FReader = std::thread([this] { Read(); });
    const TToolResult loaded =
        RunTool("pactl", {"load-module", "module-pipe-sink", "file=" + QString::fromLocal8Bit(fifo),
                          "sink_name=" + Name(), "format=s16le", "rate=44100", "channels=2",
                          "use_system_clock_for_timing=yes"});
    FModule = QString::fromUtf8(loaded.Out).trimmed();
    if (loaded.ExitCode != 0 || FModule.isEmpty())
        FError = "the pipe sink could not be loaded: " + QString::fromLocal8Bit(loaded.Err).trimmed();
}

TPipeSink::~TPipeSink() {
    Stop();
    if (FFifo >= 0)
        ::close(FFifo);
    if (FStopEvent >= 0)
        ::close(FStopEvent);
}

void TPipeSink::Read() {
    char block[65536];
    pollfd waits[2] = {{FFifo, POLLIN, 0}, {FStopEvent, POLLIN, 0}};
    for (;;) {
        if (::poll(waits, 2, -1) < 0 && errno != EINTR)
            return;
        // What the FIFO holds is read before a stop is taken.
        ssize_t n;
        while ((n = ::read(FFifo, block, sizeof block)) > 0) {
            std::lock_guard lock(FMutex);
            FPlayed.append(block, qsizetype(n));
            FGrown.notify_all();
        }
        if (waits[1].revents & POLLIN)
            return;
    }
}

bool TPipeSink::WaitPlayed(int ms) {
    std::unique_lock lock(FMutex);
    const qsizetype wanted = FPlayed.size() + qsizetype(ms) * 441 / 10 * kPipeSinkFrame;
    return FReader.joinable() && FGrown.wait_for(lock, std::chrono::milliseconds(ms + 20000),
                                                 [&] { return FPlayed.size() >= wanted; });
}

QByteArray TPipeSink::Stop() {
    if (!FReader.joinable())
        return {};
    // Once unloaded, the sink has written all it played.
    if (!FModule.isEmpty())
        RunTool("pactl", {"unload-module", FModule});
    FModule.clear();
    const std::uint64_t one = 1;
    while (::write(FStopEvent, &one, sizeof one) < 0 && errno == EINTR) {
    }
    FReader.join();
    std::lock_guard lock(FMutex);
    return FPlayed.left(FPlayed.size() - FPlayed.size() % kPipeSinkFrame);
}
