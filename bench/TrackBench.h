#pragma once
// What the track tool benchmarks share: a 700 MB raw Mode 1 image of valid sectors, a
// layout track over the whole of it, and one worker run to its end.

#include "engine/cdtools/TrackWorker.h"
#include "engine/layout/WexcombeCETypes.h"
#include "platform/emudrive/Ecma130.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

constexpr std::int64_t BenchSectors = 700LL * 1000 * 1000 / 2352;

// Bytes that differ from call to call, from a generator whose state the caller keeps.
inline void FillNoise(std::uint8_t* data, std::size_t size, std::uint32_t& x) {
    for (std::size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = std::uint8_t(x);
    }
}

// Untimed: the files a run wrote into the folder go (all but those starting with keep), so
// that no run waits for the pages another run left to write.
inline void RemoveOutputs(benchmark::State& state, const QString& folder, const QString& keep) {
    state.PauseTiming();
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        if (!name.startsWith(keep))
            QFile::remove(folder + "/" + name);
    state.ResumeTiming();
}

// Valid Mode 1 sectors whose user data differs from sector to sector; false when the file
// cannot be written.
inline bool MakeRawMode1Image(const QString& path) {
    QFile image(path);
    if (!image.open(QIODevice::WriteOnly))
        return false;
    std::uint8_t user[2048], sector[Ecma130::SectorSize];
    std::uint32_t x = 2463534242u;
    for (std::int64_t lba = 0; lba < BenchSectors; ++lba) {
        FillNoise(user, sizeof user, x);
        Ecma130::EncodeSector(sector, std::int32_t(lba), Ecma130::TSectorKind::Mode1, user);
        if (image.write(reinterpret_cast<const char*>(sector), sizeof sector) != qint64(sizeof sector))
            return false;
    }
    return true;
}

// The whole image as a layout track of the mode.
inline TTrackImageData WholeImageTrack(const QString& path, const QString& mode) {
    TTrackImageData track;
    track.FileName = path;
    track.Mode = mode;
    track.SectorSize = 2352;
    track.SectorCount = std::int32_t(BenchSectors);
    track.DataSize = BenchSectors * 2352;
    track.EndOffset = track.DataSize;
    return track;
}

// Runs the worker to its end and deletes it; false when it failed.
inline bool RunTrackWorker(TTrackWorker* worker) {
    TStatusCore status;
    worker->FreeOnTerminate = false;
    worker->FStatus = &status;
    worker->Start();
    worker->WaitFor();
    delete worker;
    return !status.FReadFailed;
}
