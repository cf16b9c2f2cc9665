/*
 * Builds test discs as a CUE sheet and a BIN file. Small functions describe the tracks, and
 * MakeCueDisc turns such a layout into the sheet's text and the sectors' bytes in one pass, both
 * driven by a single running sector number, so that the times in the sheet and the data in the BIN
 * agree. The disc it returns keeps the bytes and the track starts for comparison, and Slice cuts
 * sector ranges out of them.
 */
#include "support/CueDisc.h"

#include "platform/emudrive/Ecma130.h"

#include <QFile>
#include <QTextStream>
#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr int FrameBytes = 2352;

void Put16(char* at, int value) {
    at[0] = char(value & 0xFF);
    at[1] = char((value >> 8) & 0xFF);
}

} // namespace

// 75 frames make a second and 4,500 a minute: 4,663 frames give "01:02:13".
QString CueMsf(std::int32_t frames) {
    return QString("%1:%2:%3")
        .arg(frames / 4500, 2, 10, QChar('0'))
        .arg(frames / 75 % 60, 2, 10, QChar('0'))
        .arg(frames % 75, 2, 10, QChar('0'));
}

QByteArray FrameIndexAudio(std::int32_t lsn) {
    QByteArray frame(FrameBytes, 0);
    for (int s = 0; s < 588; ++s) {
        Put16(frame.data() + s * 4, std::int16_t(lsn & 0xFFFF));
        // A value of its own for every sample, so that no stretch of audio repeats.
        std::uint32_t x = std::uint32_t(lsn) * 588u + std::uint32_t(s);
        // Both multipliers are odd, so each step can be undone in 32-bit arithmetic and different
        // sample numbers give different x. Only the upper 16 bits are kept, so a single value can
        // still recur.
        x = (x ^ (x >> 15)) * 0x2C1B3C6Du;
        x = (x ^ (x >> 12)) * 0x297A2D39u;
        Put16(frame.data() + s * 4 + 2, int(x >> 16));
    }
    return frame;
}

TCueDiscLayout AudioDisc(const std::vector<int>& frames) {
    TCueDiscLayout layout;
    for (int f : frames)
        layout.Tracks.push_back(CueAudio(f));
    return layout;
}

TCueTrackLayout CueAudio(int frames, bool copy, bool preEmphasis) {
    TCueTrackLayout t;
    t.Frames = frames;
    t.Copy = copy;
    t.PreEmphasis = preEmphasis;
    return t;
}

TCueTrackLayout CueData(int frames) {
    TCueTrackLayout t = CueAudio(frames);
    t.Data = true;
    return t;
}

TCueTrackLayout CueIso(const QByteArray& iso, bool xa) {
    // The division drops a part sector at the image's end. MakeCueDisc reads Frames times 2,048
    // bytes of UserData, so Frames must not be set larger than this.
    TCueTrackLayout t = CueData(int(iso.size() / 2048));
    t.UserData = iso;
    t.Xa = xa;
    return t;
}

TCueTrackLayout CueText(int frames, const QString& title, const QString& performer, const QString& isrc) {
    TCueTrackLayout t = CueAudio(frames);
    t.Title = title;
    t.Performer = performer;
    t.Isrc = isrc;
    return t;
}

QByteArray TCueDisc::Slice(std::int32_t lsn, std::int32_t frames) const {
    return Bytes.mid(qsizetype(lsn) * FrameBytes, qsizetype(frames) * FrameBytes);
}

TCueDisc MakeCueDisc(const QString& dir, const TCueDiscLayout& layout, const QString& name) {
    TCueDisc disc;
    disc.Bin = dir + "/" + name + ".bin";
    disc.Cue = dir + "/" + name + ".cue";
    QString sheet;
    QTextStream cue(&sheet);
    if (!layout.Performer.isEmpty())
        cue << "PERFORMER \"" << layout.Performer << "\"\n";
    if (!layout.Title.isEmpty())
        cue << "TITLE \"" << layout.Title << "\"\n";
    cue << "FILE \"" << name << ".bin\" BINARY\n";
    std::int32_t lsn = 0;
    for (std::size_t i = 0; i < layout.Tracks.size(); ++i) {
        const TCueTrackLayout& t = layout.Tracks[i];
        // Index0Frames lies within Frames. With a first track of 300 frames and a second of 300
        // that has Index0Frames 75, INDEX 00 is at 300 (00:04:00), INDEX 01 at 375 (00:05:00) and
        // the lead-out at 600.
        disc.Starts.push_back(lsn + t.Index0Frames);
        cue << QString("  TRACK %1 %2\n")
                   .arg(i + 1, 2, 10, QChar('0'))
                   .arg(!t.Data ? "AUDIO"
                        : t.Xa  ? "MODE2/2352"
                                : "MODE1/2352");
        if (!t.Title.isEmpty())
            cue << "    TITLE \"" << t.Title << "\"\n";
        if (!t.Performer.isEmpty())
            cue << "    PERFORMER \"" << t.Performer << "\"\n";
        if (t.Copy || t.PreEmphasis)
            cue << "    FLAGS" << (t.Copy ? " DCP" : "") << (t.PreEmphasis ? " PRE" : "") << "\n";
        if (!t.Isrc.isEmpty())
            cue << "    ISRC " << t.Isrc << "\n";
        if (t.Index0Frames > 0)
            cue << "    INDEX 00 " << CueMsf(lsn) << "\n";
        cue << "    INDEX 01 " << CueMsf(lsn + t.Index0Frames) << "\n";
        for (int f = 0; f < t.Frames; ++f, ++lsn) {
            if (t.Data && !t.UserData.isEmpty()) {
                QByteArray sector(FrameBytes, 0);
                const std::uint8_t subHeader[4] = {0, 0, 0x08, 0};
                // The sector's address comes from its place on the disc, lsn, but its data from
                // its place in the track, f.
                Ecma130::EncodeSector(reinterpret_cast<std::uint8_t*>(sector.data()), lsn,
                                      t.Xa ? Ecma130::TSectorKind::Mode2Form1 : Ecma130::TSectorKind::Mode1,
                                      reinterpret_cast<const std::uint8_t*>(t.UserData.constData()) +
                                          qsizetype(f) * 2048,
                                      subHeader);
                disc.Bytes += sector;
            } else if (t.Data) {
                disc.Bytes += QByteArray(FrameBytes, 0);
            } else if (layout.SineHz > 0) {
                QByteArray frame(FrameBytes, 0);
                for (int s = 0; s < 588; ++s) {
                    // The phase follows the absolute sample number, so the tone runs on without a
                    // jump from sector to sector and from one audio track into the next.
                    const double x = std::sin(2 * M_PI * layout.SineHz * (double(lsn) * 588 + s) / 44100.0);
                    const int v = int(std::lround(x * 16000));
                    Put16(frame.data() + s * 4, v);
                    Put16(frame.data() + s * 4 + 2, v);
                }
                disc.Bytes += frame;
            } else {
                disc.Bytes += FrameIndexAudio(lsn);
            }
        }
    }
    disc.LeadOut = lsn;
    QFile bin(disc.Bin), file(disc.Cue);
    // A failed write marks the test as failed, yet the disc is still returned.
    EXPECT_TRUE(bin.open(QIODevice::WriteOnly) && bin.write(disc.Bytes) == disc.Bytes.size());
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(sheet.toUtf8()) == sheet.toUtf8().size());
    return disc;
}
