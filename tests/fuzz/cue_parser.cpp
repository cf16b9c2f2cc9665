// The CUE sheet importer on arbitrary sheets. The sheet's folder holds a raw image, a WAV
// and an MP3 under names the seeds use; every box is answered and every file prompt
// cancelled, as a user who gives up would.

#include "FuzzWindows.h"

#include "engine/layout/Cue.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>

namespace {
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

struct TSheetFolder {
    QTemporaryDir Dir;
    TCancellingDialogs Dialogs;
    TSheetFolder() {
        SetDialogService(&Dialogs);
        WriteFile(Dir.filePath("a.bin"), QByteArray(2352 * 40, '\0'));
        // CD audio: PCM, 2 channels, 44,100 Hz, 176,400 bytes a second, 4-byte frames, 16 bits.
        QByteArray wav("RIFF\0\0\0\0WAVEfmt \x10\0\0\0\1\0\2\0\x44\xAC\0\0\x10\xB1\x02\0\4\0\x10\0", 36);
        wav += QByteArray("data\x40\x25\0\0", 8) + QByteArray(9536, '\0');
        WriteFile(Dir.filePath("b.wav"), wav);
        WriteFile(Dir.filePath("c.mp3"), "ID3");
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TSheetFolder folder;
    const QString sheet = folder.Dir.filePath("sheet.cue");
    WriteFile(sheet, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    std::vector<TCueTrackList> result;
    if (!ParseCueFile(sheet, result))
        for (const TCueTrackList& tracks : result)
            for (const TTrackImageData& t : tracks)
                if (t.SectorCount <= 0 || t.SectorSize <= 0 || t.FileOffset < 0 || t.IndexCount < 1 ||
                    t.IndexCount > MaxTrackIndexes || t.DataSize <= 0 ||
                    t.EndOffset != t.FileOffset + t.DataSize || t.EndOffset > QFileInfo(t.FileName).size())
                    __builtin_trap(); // an import that passed the checks must be sound
    return 0;
}
