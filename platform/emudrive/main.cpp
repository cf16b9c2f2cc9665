// tarnwick-disc-export DISC CUE [SUB]: writes what an emulated recorder's disc file holds
// as a BIN/CUE image (the BIN beside the CUE, under its name) and, when SUB is given, the
// 96 bytes of P-W sub-channel of every sector, so that other tools can play or check what
// was burned (of a disc a burn left unfinished, the tracks it wrote to the end, and it says
// so). It only reads the disc file, so it runs beside a program that owns the disc,
// though not while that program writes to it.

#include "platform/emudrive/Disc.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: tarnwick-disc-export DISC CUE [SUB]\n");
        return 2;
    }
    const QString discPath = QString::fromLocal8Bit(argv[1]), cuePath = QString::fromLocal8Bit(argv[2]);
    const QString subPath = argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString();
    const QFileInfo cue(cuePath);
    const QString binPath = cue.dir().filePath(cue.completeBaseName() + ".bin");
    if (QFileInfo(binPath).absoluteFilePath() == cue.absoluteFilePath()) {
        std::fprintf(stderr,
                     "tarnwick-disc-export: the CUE sheet needs a name of its own, such as disc.cue\n");
        return 2;
    }
    QString error;
    std::unique_ptr<TDisc> disc = TDisc::Recordable(TMedium::CdR80, discPath, &error, TDisc::TAccess::Reader);
    if (!disc || !disc->Export(cuePath, binPath, subPath, &error)) {
        std::fprintf(stderr, "tarnwick-disc-export: %s\n", qPrintable(error));
        return 1;
    }
    const std::size_t tracks = disc->FinishedTracks().size();
    if (disc->Status() == TDiscStatus::Damaged)
        std::printf("%s: a burn that did not finish left this disc unfinished; the %zu tracks written to the "
                    "end were written to %s and %s\n",
                    qPrintable(discPath), tracks, qPrintable(cuePath), qPrintable(binPath));
    else
        std::printf("%s: %zu tracks written to %s and %s\n", qPrintable(discPath), tracks,
                    qPrintable(cuePath), qPrintable(binPath));
    return 0;
}
