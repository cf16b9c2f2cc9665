#pragma once
// The fixture of the ripper's tests: generated discs put into image drives of the drive
// list (forgotten after each test), the shared rip parameters back at their defaults, and
// a rip that answers with its error text.

#include "platform/cdda/CdDrive.h"
#include "ripper/CDRIP.h"
#include "support/CueDisc.h"
#include "support/Tools.h"

#include <QRegularExpression>
#include <QStringList>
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

// The track list of `cd-info`: number, MSF, LSN, type, copy, pre-emphasis.
inline QStringList CdInfoToc(const QString& cue) {
    const TToolResult r =
        RunTool("cd-info", {"--no-device-info", "--no-cddb", "--no-analyze", "--cue-file", cue});
    const QRegularExpression line(
        R"(^\s*(\d+): (\d\d:\d\d:\d\d)\s+(\d+) (audio|data|leadout)\s*(?:\S+\s+(yes|no))?(?:\s+\d\s+(yes|no))?)",
        QRegularExpression::MultilineOption);
    QStringList rows;
    for (auto it = line.globalMatch(QString::fromUtf8(r.Out)); it.hasNext();) {
        const auto m = it.next();
        rows << QString("%1 %2 %3 %4 %5 %6")
                    .arg(m.captured(1), m.captured(2), QString::number(m.captured(3).toInt()), m.captured(4),
                         m.captured(5).isEmpty() ? "no" : m.captured(5),
                         m.captured(6).isEmpty() ? "no" : m.captured(6));
    }
    return rows;
}
