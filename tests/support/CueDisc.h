#pragma once
// CUE/BIN test discs: audio tracks whose samples carry their absolute frame index (left:
// the frame's low 16 bits; right: a value of the sample's own, so that no stretch repeats
// and any shift shows), or a sine tone; data
// tracks (MODE1/2352, or MODE2/2352 for XA: zero bytes, as libcdio takes the type from the
// sheet, or an ISO image encoded as raw Mode 1 or Mode 2 form 1 sectors); FLAGS DCP/PRE, CD-Text
// TITLE/PERFORMER and ISRC per track; an INDEX 00 pregap held in the file; lengths in frames, so with any
// remainder.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

struct TCueTrackLayout {
    int Frames = 300;
    bool Data = false;
    bool Copy = false;        // FLAGS DCP
    bool PreEmphasis = false; // FLAGS PRE
    QString Title, Performer, Isrc;
    bool Xa = false;      // data: a Mode 2 (XA) track, its sectors form 1
    QByteArray UserData;  // data: the 2,048-byte sectors of the track when not zero sectors
    int Index0Frames = 0; // frames of an INDEX 00 before INDEX 01, counted in Frames
};

struct TCueDiscLayout {
    std::vector<TCueTrackLayout> Tracks;
    QString Title, Performer;
    double SineHz = 0; // non-zero: audio is a stereo sine of this frequency
};

struct TCueDisc {
    QString Cue, Bin;
    std::vector<std::int32_t> Starts; // LSN of each track's INDEX 01
    std::int32_t LeadOut = 0;
    // The BIN's bytes of frames [lsn, lsn + frames).
    QByteArray Slice(std::int32_t lsn, std::int32_t frames) const;
    QByteArray Bytes;
};

TCueTrackLayout CueAudio(int frames, bool copy = false, bool preEmphasis = false);
TCueTrackLayout CueData(int frames);
// A data track of the image's sectors (its size a multiple of 2,048), as raw Mode 1 sectors
// or, with xa, Mode 2 form 1 sectors.
TCueTrackLayout CueIso(const QByteArray& iso, bool xa = false);
TCueTrackLayout CueText(int frames, const QString& title, const QString& performer, const QString& isrc);

// Writes NAME.cue and NAME.bin into dir.
TCueDisc MakeCueDisc(const QString& dir, const TCueDiscLayout& layout, const QString& name = "disc");
// A sheet's time "mm:ss:ff" of a frame count.
QString CueMsf(std::int32_t frames);
// The audio samples of a frame-index disc at absolute frame lsn (2,352 bytes).
QByteArray FrameIndexAudio(std::int32_t lsn);
// N audio tracks of the given lengths, nothing else.
TCueDiscLayout AudioDisc(const std::vector<int>& frames);
