#pragma once
// A one-track audio CD image for the ripper's benchmarks: music-like audio (two tones and
// noise) as raw CD audio in "album.bin", and its sheet "album.cue".

#include "platform/cdda/CdDrive.h"

#include "Music.h"

#include <QFile>
#include <QString>

// Writes the image into dir; the sheet's path, empty when it could not be made.
inline QString MakeAudioImage(const QString& dir, int seconds) {
    if (!MakeMusic(dir + "/album.bin", seconds, {"-e", "signed", "-L", "-t", "raw"}))
        return {};
    QFile cue(dir + "/album.cue");
    if (!cue.open(QIODevice::WriteOnly) ||
        cue.write("FILE \"album.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n") < 0)
        return {};
    return cue.fileName();
}

// Makes the image in dir and puts it into a drive of the drive list; the drive's index, -1
// when the image could not be made.
inline int AddAudioImageDrive(const QString& dir, int seconds) {
    const QString cue = MakeAudioImage(dir, seconds);
    return cue.isEmpty() ? -1 : TCdDriveList::Instance().AddImage(cue);
}
