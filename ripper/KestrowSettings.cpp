/*
 * Carries the ripper's set-up between the registry and the live reader, converter and CDDB client.
 * Reading checks each number against its range before a setter sees it, and a stored wave format
 * must pass StoredWaveFormat first. The drive number is handed back in TKestrowStart instead of
 * being applied, so the caller chooses the drive. Writing uses the same key and value names, which
 * must stay in step with the reading side.
 */
#include "ripper/KestrowSettings.h"

#include "audio/acm/MMACMCvt.h"
#include "audio/acm/MMACMSup.h"
#include "audio/wave/MMPCMSup.h"
#include "platform/runtime/Registry.h"
#include "ripper/MMCDDB.h"
#include "ripper/MMCDRead.h"

#include <QtEndian>
#include <climits>

TWaveFormatPtr StoredWaveFormat(const QByteArray& bytes) {
    if (bytes.size() < 16 || bytes.size() > MaxWaveFormatBytes)
        return nullptr;
    // The extra size sits at offset 16, so it is looked at only when there are more than 16 bytes.
    // A format with 32 extra bytes must be exactly 18 + 32 = 50 bytes long.
    const auto word = [&bytes](int offset) { return qFromLittleEndian<quint16>(bytes.constData() + offset); };
    // PCM may come without its extra-size field; every other format carries it, whole.
    const bool consistent =
        bytes.size() == 16 ? word(0) == WAVE_FORMAT_PCM : bytes.size() == 18 + int(word(16));
    if (!consistent)
        return nullptr;
    TWaveFormatPtr format = WaveFormatFromBytes(bytes.constData(), bytes.size());
    if (!format || format->nChannels == 0 || format->nSamplesPerSec == 0 || format->nBlockAlign == 0)
        return nullptr;
    TWaveFormatEx cd{};
    BuildPCMWaveFormat(&cd, 16, 2, 44100);
    // CD audio itself passes without asking the codec layer; a differing format needs a conversion
    // from 16-bit stereo at 44,100 Hz.
    if ((WaveFormatsDiffer(&cd, format.get()) && !CanConvertWaveFormat(&cd, format.get(), cqLow)))
        return nullptr;
    return format;
}

namespace {

// The stored integer when it is there and within min..max.
bool ReadInRange(const TRegistry& reg, const QString& name, int min, int max, int& value) {
    // On every failure value is left as it was, so a caller can preset it with the default.
    if (!reg.ValueExists(name))
        return false;
    bool ok = false;
    const int stored = reg.ReadString(name).toInt(&ok);
    if (!ok || stored < min || stored > max)
        return false;
    value = stored;
    return true;
}

} // namespace

TKestrowStart ReadKestrowSettings(TMMCDReader& reader, TMMACMConverter& converter, QString& location) {
    TKestrowStart start;
    start.DeviceID = reader.DeviceID();
    // One try block spans all the settings: an exception ends the reading there, and the settings
    // applied before it stay.
    try {
        TRegistry reg;
        if (!reg.OpenKey(KestrowKey, false))
            return start;
        if (TWaveFormatPtr format = StoredWaveFormat(reg.ReadBinaryData("WaveFormat")))
            converter.SetPWaveFormat(format.get());
        ReadInRange(reg, "DeviceID", INT_MIN, INT_MAX, start.DeviceID);
        int value = 0;
        if (ReadInRange(reg, "BlockCount", TMMCDReader::MinBlockCount, TMMCDReader::MaxBlockCount, value))
            reader.SetBlockCount(value);
        if (ReadInRange(reg, "CopyMode", cmNormal, cmSync, value))
            reader.SetCopyMode(TMMCDCopyMode(value));
        if (ReadInRange(reg, "IgnoreSpeed", 0, 1, value))
            reader.SetIgnoreSpeed(value != 0);
        // Types are stored by position in the device list, so number n means the same drive only
        // while the list keeps its order.
        for (int n = 0; n < int(reader.Devices().size()); ++n)
            if (ReadInRange(reg, "DeviceType" + QString::number(n), dtAUTO, dtYAMAHA, value))
                reader.SetDeviceTypeOf(n, TCDDeviceType(value));
        if (reg.ValueExists("CDDBLocation"))
            location = reg.ReadString("CDDBLocation");
    } catch (const std::exception&) {
        // A setting the reader refuses keeps its value.
    }
    return start;
}

void WriteKestrowSettings(const TMMCDReader& reader, const TMMACMConverter& converter, const TMMCDDB& cddb,
                          const QString& location) {
    TRegistry reg;
    if (!reg.OpenKey(KestrowKey, true))
        return;
    // Without an output format nothing is written here, and a "WaveFormat" stored earlier stays in
    // the registry.
    if (const TWaveFormatEx* format = converter.GetPWaveFormat()) {
        const TWaveFormatPtr copy = CopyWaveFormat(format);
        reg.WriteBinaryData("WaveFormat", QByteArray(reinterpret_cast<const char*>(copy.get()),
                                                     SizeOfWaveFormat(copy.get())));
    }
    reg.WriteInteger("DeviceID", reader.DeviceID());
    reg.WriteInteger("BlockCount", reader.BlockCount());
    reg.WriteInteger("CopyMode", reader.CopyMode());
    reg.WriteBool("IgnoreSpeed", reader.IgnoreSpeed());
    for (int n = 0; n < int(reader.Devices().size()); ++n)
        reg.WriteInteger("DeviceType" + QString::number(n), reader.Devices()[std::size_t(n)].DriveType);
    reg.WriteString("CDDBLocation", location);
    reg.WriteString("CDDBServer", cddb.Server);
    reg.WriteString("CDDBEmail", cddb.Email());
    reg.CloseKey();
}
