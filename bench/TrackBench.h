#pragma once
// What the track tool benchmarks share: a 700 MB raw Mode 1 image of valid sectors whose user
// data is noise from a known generator (so that checks can make it again), a layout track over
// the whole of it, and one worker run to its end.

#include "engine/cdtools/TrackWorker.h"
#include "engine/layout/WexcombeCETypes.h"
#include "platform/emudrive/Ecma130.h"

#include "Checks.h"

#include <QFile>
#include <benchmark/benchmark.h>

constexpr std::int64_t BenchSectors = 700LL * 1000 * 1000 / 2352;
// The generator's first state for the image's user data.
constexpr std::uint32_t ImageSeed = 2463534242u;

// Bytes that differ from call to call, from a generator whose state the caller keeps.
inline void FillNoise(std::uint8_t* data, std::size_t size, std::uint32_t& x) {
    for (std::size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = std::uint8_t(x);
    }
}

// The generator's bytes from ImageSeed on, the first count of them, as a stream: the image's
// user data, sector after sector.
inline TByteStream NoiseStream(std::int64_t count) {
    auto x = std::make_shared<std::uint32_t>(ImageSeed);
    auto left = std::make_shared<std::int64_t>(count);
    return {[=](char* data, qint64 size) -> qint64 {
                const qint64 n = std::min<qint64>(size, *left);
                FillNoise(reinterpret_cast<std::uint8_t*>(data), std::size_t(n), *x);
                *left -= n;
                return n;
            },
            [] { return QString(); }};
}

// Valid Mode 1 sectors whose user data is the noise above; false when the file cannot be written.
inline bool MakeRawMode1Image(const QString& path, std::int64_t sectors = BenchSectors) {
    QFile image(path);
    if (!image.open(QIODevice::WriteOnly))
        return false;
    std::uint8_t user[2048], sector[Ecma130::SectorSize];
    std::uint32_t x = ImageSeed;
    for (std::int64_t lba = 0; lba < sectors; ++lba) {
        FillNoise(user, sizeof user, x);
        Ecma130::EncodeSector(sector, std::int32_t(lba), Ecma130::TSectorKind::Mode1, user);
        if (image.write(reinterpret_cast<const char*>(sector), sizeof sector) != qint64(sizeof sector))
            return false;
    }
    return true;
}

// The whole image as a layout track of the mode.
inline TTrackImageData WholeImageTrack(const QString& path, const QString& mode,
                                       std::int64_t sectors = BenchSectors) {
    TTrackImageData track;
    track.FileName = path;
    track.Mode = mode;
    track.SectorSize = 2352;
    track.SectorCount = std::int32_t(sectors);
    track.DataSize = sectors * 2352;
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
