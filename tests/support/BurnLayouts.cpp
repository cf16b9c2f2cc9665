#include "support/BurnLayouts.h"

#include "support/Tools.h"

TTrackImageData ImageTrack(const QString& Path, const QString& Mode, int SectorSize, const QByteArray& Data,
                           int Pregap) {
    WriteAll(Path, Data);
    TTrackImageData t;
    t.ModeChanged = 1;
    t.FileName = Path;
    t.Mode = Mode;
    t.SectorSize = SectorSize;
    t.SectorCount = int((Data.size() + SectorSize - 1) / SectorSize);
    t.DataSize = Data.size();
    t.IndexCount = 1;
    t.Indexes[0] = TTrackIndex{1, 0, t.SectorCount, 0};
    t.Pregap = Pregap;
    return t;
}

QByteArray PatternBytes(qsizetype Size, int Seed) {
    QByteArray data(Size, '\0');
    std::uint32_t x = 2463534242u + std::uint32_t(Seed) * 7919u;
    for (qsizetype i = 0; i < Size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = char(x);
    }
    return data;
}
