// The registry file on arbitrary bytes, read as the ripper and the recorder read it when
// they start: whatever the file holds, each program starts with values its components
// take, and what each writes back when it closes reads back the same.

#include "FuzzWindows.h"

#include "audio/acm/MMACMCvt.h"
#include "audio/wave/WaveFormat.h"
#include "dvdrecorder/DVDXS.h"
#include "platform/runtime/Registry.h"
#include "ripper/KestrowSettings.h"
#include "ripper/MMCDDB.h"
#include "ripper/MMCDRead.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
// The recorder's window keeps its settings in widgets; it is made once, on the offscreen
// platform, with its sound steps left out.
class TRecorder : public TSolvane {
public:
    void SetMeterInput(const QString&) override {}
};

// In memory where there is a tmpfs: each settings file is written with a sync to disk.
QString Folder() {
    const QString shm = QStringLiteral("/dev/shm");
    return (QDir(shm).exists() ? shm : QDir::tempPath()) + QStringLiteral("/fuzz_registry_file-XXXXXX");
}

struct TPrograms {
    QTemporaryDir Dir{Folder()};
    TCancellingDialogs Dialogs;
    std::unique_ptr<TMMCDReader> Reader;
    std::unique_ptr<TRecorder> Recorder;
    int DesignedBlockCount = 0;
    TMMCDCopyMode DesignedCopyMode{};
    bool DesignedIgnoreSpeed = false;
    std::vector<TCDDeviceType> DesignedTypes;

    TPrograms() {
        OffscreenApplication("fuzz_registry_file");
        SetDialogService(&Dialogs);
        Reader = std::make_unique<TMMCDReader>();
        DesignedBlockCount = Reader->BlockCount();
        DesignedCopyMode = Reader->CopyMode();
        DesignedIgnoreSpeed = Reader->IgnoreSpeed();
        for (const TMMCDDeviceInfo& d : Reader->Devices())
            DesignedTypes.push_back(d.DriveType);
        Recorder = std::make_unique<TRecorder>();
    }

    // The ripper's reader as a new start makes it.
    void ResetReader() {
        Reader->SetBlockCount(DesignedBlockCount);
        Reader->SetCopyMode(DesignedCopyMode);
        Reader->SetIgnoreSpeed(DesignedIgnoreSpeed);
        for (std::size_t n = 0; n < DesignedTypes.size(); ++n)
            Reader->SetDeviceTypeOf(int(n), DesignedTypes[n]);
    }
};

struct TRipperStart {
    int DeviceID = 0, BlockCount = 0, CopyMode = 0;
    bool IgnoreSpeed = false;
    std::vector<int> Types;
    QByteArray Format;
    QString Location;
    bool operator==(const TRipperStart&) const = default;
};

TRipperStart StartRipper(TPrograms& p, TMMACMConverter& converter) {
    p.ResetReader();
    TRipperStart s;
    s.DeviceID = ReadKestrowSettings(*p.Reader, converter, s.Location).DeviceID;
    s.BlockCount = p.Reader->BlockCount();
    s.CopyMode = p.Reader->CopyMode();
    s.IgnoreSpeed = p.Reader->IgnoreSpeed();
    for (const TMMCDDeviceInfo& d : p.Reader->Devices())
        s.Types.push_back(d.DriveType);
    if (const TWaveFormatEx* format = converter.GetPWaveFormat())
        s.Format = QByteArray(reinterpret_cast<const char*>(format), SizeOfWaveFormat(format));
    return s;
}

QStringList RecorderValues(TSolvane& w) {
    QStringList values;
    for (const TSolvane::TStoredProperty& p : w.DataStream)
        values << p.Get();
    return values;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    NoLeakCheckPerRun(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TPrograms programs;
    // A new file for every input: settings files are cached by name, and a file
    // rewritten within the same clock tick at the same size could pass for the old one.
    static int run = 0;
    const QString file = programs.Dir.filePath(QStringLiteral("registry-%1.ini").arg(++run));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    TRegistry::SetFileName(file);

    // The ripper: its start takes what it can use, its close writes it, the next start
    // finds the same.
    TMMACMConverter converter;
    TRipperStart first = StartRipper(programs, converter);
    if (first.BlockCount < TMMCDReader::MinBlockCount || first.BlockCount > TMMCDReader::MaxBlockCount ||
        first.CopyMode < cmNormal || first.CopyMode > cmSync)
        __builtin_trap();
    if (!first.Format.isEmpty() && first.Format.size() > MaxWaveFormatBytes)
        __builtin_trap();
    TMMCDDB cddb;
    WriteKestrowSettings(*programs.Reader, converter, cddb, first.Location);
    TMMACMConverter again;
    const TRipperStart second = StartRipper(programs, again);
    // The drive written is the one the reader has (the window keeps a stored one within
    // the drives there are).
    if (second.DeviceID != programs.Reader->DeviceID())
        __builtin_trap();
    first.DeviceID = second.DeviceID;
    if (!(first == second))
        __builtin_trap();

    // The recorder: its show loads the settings, its close saves every one of them, and
    // the next show gives each control what it had.
    TSolvane& recorder = *programs.Recorder;
    recorder.LoadSettings();
    const QStringList loaded = RecorderValues(recorder);
    recorder.SaveSettings();
    for (const TSolvane::TStoredProperty& p : recorder.DataStream)
        p.Set(p.Designed);
    recorder.LoadSettings();
    if (RecorderValues(recorder) != loaded)
        __builtin_trap();

    TRegistry::SetFileName({});
    QFile::remove(file);
    return 0;
}
