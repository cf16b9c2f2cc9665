// The emulated recorder's disc file on arbitrary contents. The first byte chooses what the
// rest is: the whole file (bit 0 clear), or the state a disc file holds, written the way the
// drive writes it (bit 0 set), over a file that reaches past any track (bit 1 set) or not.
// A disc that loads answers the commands that read it; a refused file is left as it was.

#include "platform/emudrive/EmulatedDrive.h"
#include "platform/emudrive/Sense.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <initializer_list>
#include <unistd.h>
#include <vector>

namespace {

void Send(TEmulatedDrive& drive, std::initializer_list<std::uint8_t> cdb, std::uint32_t length) {
    std::vector<std::uint8_t> buffer(length);
    TScsiCommand c;
    int i = 0;
    for (std::uint8_t b : cdb)
        c.Cdb[i++] = b;
    c.CdbLength = static_cast<std::uint8_t>(i);
    c.Direction = length ? TScsiCommand::In : TScsiCommand::None;
    c.Buffer = length ? buffer.data() : nullptr;
    c.Length = length;
    drive.Execute(c);
    if (c.Transferred > length)
        __builtin_trap();
}

std::uint8_t B(std::int64_t v, int shift) {
    return static_cast<std::uint8_t>(v >> shift);
}

void ReadAll(TEmulatedDrive& drive) {
    Send(drive, {0x00, 0, 0, 0, 0, 0}, 0);
    Send(drive, {0x51, 0, 0, 0, 0, 0, 0, 0, 34, 0}, 34);
    for (std::uint8_t format : {0, 1, 2, 4})
        for (std::uint8_t msf : {0, 2})
            Send(drive, {0x43, msf, format, 0, 0, 0, 1, 0x10, 0, 0}, 4096);
    const TDisc& disc = *drive.Disc();
    std::vector<std::int32_t> addresses = {-150, 0, disc.NextWritable(), disc.LastLeadOut()};
    for (const TTrack& t : disc.Tracks())
        addresses.insert(addresses.end(), {t.Pregap, t.Start, t.End - 1, t.End});
    for (const TSession& s : disc.Sessions())
        addresses.insert(addresses.end(), {s.LeadOutStart, s.LeadOutStart + s.LeadOutLength - 1});
    for (int number : {1, 2, disc.NextTrackNumber(), 0xFF})
        Send(drive, {0x52, 1, 0, 0, 0, B(number, 0), 0, 0, 40, 0}, 40);
    for (std::int32_t lba : addresses) {
        Send(drive, {0x52, 0, B(lba, 24), B(lba, 16), B(lba, 8), B(lba, 0), 0, 0, 40, 0}, 40);
        Send(drive, {0xBE, 0, B(lba, 24), B(lba, 16), B(lba, 8), B(lba, 0), 0, 0, 2, 0xF8, 1},
             2 * (2352 + 96));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath("fuzz.disc");
    QFile::remove(path);
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] & 1) {
        TSectorStore store;
        if (!store.Open(path, TSectorStore::TAccess::Owner, nullptr))
            return 0;
        try {
            store.WriteState(rest);
        } catch (const ECheckCondition&) {
            return 0;
        }
        if ((data[0] & 2) && ::truncate(QFile::encodeName(path).constData(), 2LL << 30) != 0)
            return 0;
    } else {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(rest) != rest.size())
            return 0;
    }
    QFile before(path);
    const QByteArray head = before.open(QIODevice::ReadOnly) ? before.read(1 << 17) : QByteArray();
    QString error;
    std::unique_ptr<TDisc> disc = TDisc::Recordable(TMedium::CdR80, path, &error);
    if (!disc) {
        QFile after(path);
        if (error.isEmpty() || head.isEmpty() || !after.open(QIODevice::ReadOnly) ||
            after.read(1 << 17) != head)
            __builtin_trap(); // a refused file is reported and left as it was
        return 0;
    }
    TEmulatedDrive drive(*ProfileByName("standard"));
    drive.InsertDisc(std::move(disc));
    ReadAll(drive);
    return 0;
}
