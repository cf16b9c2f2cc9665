#pragma once
// The fixture of the ripper's tests: generated discs put into image drives of the drive
// list (forgotten after each test).

#include "platform/cdda/CdDrive.h"
#include "support/CueDisc.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

class TRipperDiscs : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    TCueDisc Disc;
    int Drive = -1;

    // Puts a generated disc into a new image drive and returns the drive's index.
    int Insert(const TCueDiscLayout& layout, const QString& name = "disc") {
        Disc = MakeCueDisc(Dir.path(), layout, name);
        Drive = TCdDriveList::Instance().AddImage(Disc.Cue);
        return Drive;
    }
    void TearDown() override { TCdDriveList::Instance().Reset(); }
    QString Path(const QString& name) const { return Dir.filePath(name); }
};
