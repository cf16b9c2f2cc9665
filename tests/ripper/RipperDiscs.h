#pragma once
// The fixture of the ripper's tests: generated discs put into image drives of the drive
// list (forgotten after each test), the shared rip parameters back at their defaults, and
// a rip that answers with its error text.

#include "platform/cdda/CdDrive.h"
#include "ripper/CDRIP.h"
#include "support/CueDisc.h"

#include <QTemporaryDir>
#include <exception>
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
    void SetUp() override { CDParams = TCDROMParams(); }
    void TearDown() override { TCdDriveList::Instance().Reset(); }
    QString Path(const QString& name) const { return Dir.filePath(name); }
};

// Rips the range; the error's text, empty when none.
inline QString Rip(TCDRIP& rip, std::int32_t start, std::int32_t end, const QString& path) {
    try {
        rip.RipRange(start, end, path);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}
