#pragma once
// What the benchmarks' checks read results with: outside tools wherever one reads the format
// (sox and soxi for WAV, mpg123 and mp3val for MP3, isoinfo for ISO 9660), byte comparisons
// of streams that never hold a whole disc in memory, and measures of decoded sound.

#include "PeerRatio.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A stream of bytes: Read fills data with at most size of its next bytes and says how many,
// 0 at its end, -1 on a failure, which Error then names.
struct TByteStream {
    std::function<qint64(char* data, qint64 size)> Read;
    std::function<QString()> Error;
};

// The bytes of a file from offset, length of them (-1: to its end).
inline TByteStream FileBytes(const QString& path, qint64 offset = 0, qint64 length = -1) {
    auto file = std::make_shared<QFile>(path);
    auto left = std::make_shared<qint64>(length < 0 ? INT64_MAX : length);
    const bool opened = file->open(QIODevice::ReadOnly) && file->seek(offset);
    return {[=](char* data, qint64 size) -> qint64 {
                if (!opened)
                    return -1;
                const qint64 n = file->read(data, std::min(size, *left));
                if (n > 0)
                    *left -= n;
                return n;
            },
            [=] { return path + ": " + file->errorString(); }};
}

// What a tool writes to its standard output; a failure when it cannot start or ends with an
// exit code other than 0.
inline TByteStream ToolOutput(const QString& program, const QStringList& args) {
    auto tool = std::make_shared<QProcess>();
    tool->start(program, args);
    // Once the tool has ended: 0 when it ended well, -1 when not.
    auto ended = std::make_shared<std::optional<qint64>>();
    return {[=](char* data, qint64 size) -> qint64 {
                while (!*ended) {
                    if (const qint64 n = tool->read(data, size); n > 0)
                        return n;
                    if (tool->state() != QProcess::NotRunning && tool->waitForReadyRead(-1))
                        continue;
                    if (tool->bytesAvailable() > 0)
                        continue;
                    tool->waitForFinished(-1);
                    *ended = tool->error() != QProcess::FailedToStart &&
                                     tool->exitStatus() == QProcess::NormalExit && tool->exitCode() == 0
                                 ? 0
                                 : -1;
                }
                return **ended;
            },
            [=] {
                return program + " failed: " + QString::fromLocal8Bit(tool->readAllStandardError()).trimmed();
            }};
}

// The rest of a stream; ok tells whether it ended without a failure.
inline QByteArray ReadAll(const TByteStream& stream, bool* ok = nullptr) {
    QByteArray all, chunk(1 << 20, '\0');
    qint64 n;
    while ((n = stream.Read(chunk.data(), chunk.size())) > 0)
        all.append(chunk.constData(), n);
    if (ok)
        *ok = n == 0;
    return all;
}

// A tool's standard output as text (empty when it failed).
inline QString ToolText(const QString& program, const QStringList& args) {
    bool ok = false;
    const QByteArray out = ReadAll(ToolOutput(program, args), &ok);
    return ok ? QString::fromLocal8Bit(out) : QString();
}

namespace ChecksDetail {
// Reads until the chunk is full or the stream ends: the bytes read, -1 on a failure.
inline qint64 Fill(const TByteStream& s, std::vector<char>& into) {
    qint64 got = 0;
    while (got < qint64(into.size())) {
        const qint64 n = s.Read(into.data() + got, qint64(into.size()) - got);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

inline qint64 Drain(const TByteStream& s) {
    std::vector<char> chunk(1 << 20);
    qint64 total = 0, n;
    while ((n = Fill(s, chunk)) > 0)
        total += n;
    return total;
}
} // namespace ChecksDetail

// What differs between a stream and the one expected (empty: nothing): the first byte that
// differs, or their lengths.
inline QString Compare(const TByteStream& ours, const TByteStream& expected) {
    std::vector<char> a(1 << 20), b(1 << 20);
    for (qint64 at = 0;;) {
        const qint64 na = ChecksDetail::Fill(ours, a), nb = ChecksDetail::Fill(expected, b);
        if (na < 0)
            return ours.Error();
        if (nb < 0)
            return expected.Error();
        const qint64 n = std::min(na, nb);
        const auto diff = std::mismatch(a.begin(), a.begin() + n, b.begin());
        if (diff.first != a.begin() + n)
            return QString("byte %1 differs").arg(at + (diff.first - a.begin()));
        at += n;
        if (na != nb) {
            const qint64 longer =
                at + (std::max(na, nb) - n) + ChecksDetail::Drain(na > nb ? ours : expected);
            return QString("%1 bytes where %2 were expected")
                .arg(na > nb ? longer : at)
                .arg(na > nb ? at : longer);
        }
        if (na == 0)
            return {};
    }
}

// ---------------------------------------------------------------------------------------------
// Sound

// The samples of a sound file (any format sox reads) as 16-bit little-endian PCM, decoded by sox.
inline TByteStream WavSamples(const QString& path) {
    return ToolOutput("sox", {path, "-t", "raw", "-e", "signed", "-b", "16", "-L", "-"});
}

// The samples of an MP3 as 16-bit little-endian PCM, decoded by mpg123 (with its options).
inline TByteStream Mp3Samples(const QString& path, const QStringList& options = {}) {
    return ToolOutput("mpg123", QStringList{"-q", "-s"} + options + QStringList{path});
}

// Interleaved 16-bit samples, as decoded.
struct TSamples {
    std::vector<std::int16_t> Values;
    int Channels = 2;
    bool Ok = false;

    static TSamples From(const TByteStream& stream, int channels) {
        TSamples s;
        s.Channels = channels;
        const QByteArray bytes = ReadAll(stream, &s.Ok);
        s.Values.resize(std::size_t(bytes.size()) / 2);
        std::memcpy(s.Values.data(), bytes.constData(), s.Values.size() * 2);
        return s;
    }
    std::int64_t Frames() const { return std::int64_t(Values.size()) / Channels; }
    int Peak() const {
        int peak = 0;
        for (std::int16_t v : Values)
            peak = std::max(peak, std::abs(int(v)));
        return peak;
    }
    double Rms() const {
        double sum = 0;
        for (std::int16_t v : Values)
            sum += double(v) * v;
        return Values.empty() ? 0 : std::sqrt(sum / double(Values.size()));
    }
};

// How close other is to reference, as a signal-to-noise ratio in dB, once other is moved by the
// delay (up to maxLag frames either way) that lines it up best with reference: what a decoder's
// or a resampler's own delay would otherwise count as noise.
inline double SignalToNoiseDb(const TSamples& reference, const TSamples& other, int maxLag = 0) {
    const int channels = reference.Channels;
    const std::int64_t frames = std::min(reference.Frames(), other.Frames());
    // The lag: the one that correlates best over a stretch after the first second.
    int best = 0;
    if (maxLag > 0 && maxLag < 40000 && frames > 3 * 44100) {
        double top = -1e300;
        const std::int64_t from = 44100, to = from + 8192;
        for (int lag = -maxLag; lag <= maxLag; ++lag) {
            double sum = 0;
            for (std::int64_t f = from; f < to; ++f)
                for (int c = 0; c < channels; ++c)
                    sum += double(reference.Values[std::size_t(f * channels + c)]) *
                           other.Values[std::size_t((f + lag) * channels + c)];
            if (sum > top) {
                top = sum;
                best = lag;
            }
        }
    }
    double signal = 0, noise = 0;
    for (std::int64_t f = std::max<std::int64_t>(0, -best); f < frames && f + best < other.Frames(); ++f)
        for (int c = 0; c < channels; ++c) {
            const double r = reference.Values[std::size_t(f * channels + c)];
            const double d = other.Values[std::size_t((f + best) * channels + c)] - r;
            signal += r * r;
            noise += d * d;
        }
    return noise == 0 ? 200 : 10 * std::log10(signal / noise);
}

// What is wrong with a decoded sound against a reference (empty: nothing): failed decoding,
// a length off by more than lengthTolerance frames, or a signal-to-noise ratio under minimumDb.
inline QString SoundProblem(const TSamples& reference, const TSamples& other, std::int64_t lengthTolerance,
                            double minimumDb, int maxLag = 0) {
    if (!reference.Ok || !other.Ok)
        return "it did not decode";
    if (std::llabs(reference.Frames() - other.Frames()) > lengthTolerance)
        return QString("%1 frames against %2").arg(other.Frames()).arg(reference.Frames());
    const double snr = SignalToNoiseDb(reference, other, maxLag);
    if (snr < minimumDb)
        return QString("%1 dB from the reference, under %2 dB").arg(snr, 0, 'f', 1).arg(minimumDb);
    return {};
}

// What soxi tells of a sound file.
struct TSoundInfo {
    int Rate = 0, Channels = 0;
    QString Encoding;
    qint64 Frames = -1;

    static TSoundInfo Of(const QString& path) {
        TSoundInfo info;
        const QString text = ToolText("soxi", {path});
        auto field = [&](const QString& name) {
            const auto m =
                QRegularExpression("^" + name + "\\s*:\\s*(.*)$", QRegularExpression::MultilineOption)
                    .match(text);
            return m.hasMatch() ? m.captured(1).trimmed() : QString();
        };
        info.Rate = field("Sample Rate").toInt();
        info.Channels = field("Channels").toInt();
        info.Encoding = field("Sample Encoding");
        const auto frames = QRegularExpression("= (\\d+) samples").match(field("Duration"));
        if (frames.hasMatch())
            info.Frames = frames.captured(1).toLongLong();
        return info;
    }
    QString Text() const {
        return QString("%1 Hz, %2 channels, %3, %4 frames").arg(Rate).arg(Channels).arg(Encoding).arg(Frames);
    }
};

// The MPEG frames mp3val counts in what it wrote about a file (-1 when it does not say).
inline int Mp3valFrames(const QString& text) {
    const auto m = QRegularExpression("(\\d+) MPEG frames").match(text);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The faults mp3val finds in an MP3 (empty: none). A file without tags, or with variable bit
// rates and no VBR header, is as it was made.
inline QString Mp3valFaults(const QString& mp3) {
    const QString text = ToolText("mp3val", {mp3});
    if (text.isEmpty())
        return "mp3val failed";
    QStringList faults;
    for (const QString& line : text.split('\n'))
        if ((line.startsWith("WARNING") || line.startsWith("PROBLEM") || line.startsWith("ERROR")) &&
            !line.contains("No supported tags") && !line.contains("no VBR header"))
            faults << line.trimmed();
    return faults.join(" / ");
}

// Checks an MP3 made from the sound reference: mp3val finds no fault in it, it decodes (by
// mpg123) to the reference's length and at most extraFrames more (the encoders' delays and
// padding), and it is at least minimumDb from the reference once lined up with it.
inline void CheckMp3(benchmark::State& state, const QString& who, const QString& mp3,
                     const TSamples& reference, std::int64_t extraFrames, double minimumDb) {
    Check(state, who + "'s MP3 has no fault mp3val finds", Mp3valFaults(mp3));
    const TSamples decoded = TSamples::From(Mp3Samples(mp3), reference.Channels);
    const std::int64_t extra = decoded.Frames() - reference.Frames();
    Check(state, QString("%1's MP3 lasts the %2 s of its source").arg(who).arg(reference.Frames() / 44100),
          decoded.Ok && extra >= 0 && extra <= extraFrames
              ? QString()
              : QString("%1 frames of sound for %2").arg(decoded.Frames()).arg(reference.Frames()));
    Check(state, who + "'s MP3 sounds like its source",
          SoundProblem(reference, decoded, extraFrames, minimumDb,
                       int(std::min<std::int64_t>(extraFrames, 4000))));
}
