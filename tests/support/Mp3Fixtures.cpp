/*
 * Makes each tone with MakeMp3 and decodes it with mpg123 on the first call; later calls return
 * the same list. The files live in a static temporary folder, so their paths hold until the
 * program ends.
 */
#include "support/Mp3Fixtures.h"

#include "support/Tools.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

QByteArray ReferenceCdAudio(const QString& mp3Path) {
    TToolResult r = RunTool("mpg123", {"-q", "--no-gapless", "-r", "44100", "--stereo", "-s", mp3Path});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    return r.Out;
}

const std::vector<TMp3Fixture>& Mp3Fixtures() {
    static std::unique_ptr<QTemporaryDir> dir;
    static std::vector<TMp3Fixture> fixtures;
    // The folder doubles as the mark that the fixtures have been made.
    if (dir)
        return fixtures;
    dir = std::make_unique<QTemporaryDir>();
    const struct {
        int rate, channels, spf;
    } kinds[] = {{44100, 2, 1152}, {44100, 1, 1152}, {48000, 2, 1152}, {22050, 1, 576}};
    for (const auto& k : kinds) {
        TMp3Fixture f{k.rate,
                      k.channels,
                      k.spf,
                      dir->filePath(QString("tone%1_%2.mp3").arg(k.rate).arg(k.channels)),
                      {}};
        // The resample option takes kilohertz: 22050 becomes "22.05". Naming the rate keeps the
        // encoder from choosing another.
        MakeMp3(f.Path, 3.0, k.rate, k.channels, {"--resample", QString::number(k.rate / 1000.0)});
        f.Reference = ReferenceCdAudio(f.Path);
        fixtures.push_back(f);
    }
    return fixtures;
}
