#pragma once
// CUE/BIN test discs: audio tracks whose samples carry their absolute frame index (left:
// the frame's low 16 bits; right: a value of the sample's own, so that no stretch repeats
// and any shift shows), or a sine tone; data
// tracks (MODE1/2352, zero bytes: libcdio takes the type from the sheet); FLAGS DCP/PRE,
// CD-Text TITLE/PERFORMER and ISRC per track; lengths in frames, so with any remainder.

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
};

struct TCueDiscLayout {
    std::vector<TCueTrackLayout> Tracks;
    QString Title, Performer;
    double SineHz = 0; // non-zero: audio is a stereo sine of this frequency
};

struct TCueDisc {
    QString Cue, Bin;
    std::vector<std::int32_t> Starts; // LSN of each track
    std::int32_t LeadOut = 0;
    // The BIN's bytes of frames [lsn, lsn + frames).
    QByteArray Slice(std::int32_t lsn, std::int32_t frames) const;
    QByteArray Bytes;
};

TCueTrackLayout CueAudio(int frames, bool copy = false, bool preEmphasis = false);
TCueTrackLayout CueData(int frames);
TCueTrackLayout CueText(int frames, const QString& title, const QString& performer, const QString& isrc);

// Writes NAME.cue and NAME.bin into dir.
TCueDisc MakeCueDisc(const QString& dir, const TCueDiscLayout& layout, const QString& name = "disc");
// The audio samples of a frame-index disc at absolute frame lsn (2,352 bytes).
QByteArray FrameIndexAudio(std::int32_t lsn);
// N audio tracks of the given lengths, nothing else.
TCueDiscLayout AudioDisc(const std::vector<int>& frames);
