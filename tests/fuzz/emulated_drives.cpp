// The TARNWICK_EMULATED_DRIVES list on arbitrary text, in a folder of its own: the disc files
// it names are made there and removed after each run (lists naming a path with a '/' are
// left out, so that nothing outside the folder is touched). Every drive it makes answers.

#include "platform/aspi/EmulatedBus.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    static const bool inside = QDir::setCurrent(dir.path());
    const QString list = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!inside || size > 1024 || list.contains('/') || list.contains(QChar(0)))
        return 0;
    QString error;
    QStringList warnings;
    std::unique_ptr<TEmulatedBus> bus = TEmulatedBus::FromList(list, &error, &warnings);
    if (!bus && error.isEmpty())
        __builtin_trap(); // a refused list says why
    for (int adapter = 0; bus && adapter < bus->AdapterCount(); ++adapter)
        for (std::uint8_t target = 0; target < 8; ++target)
            for (std::uint8_t op : {0x12, 0x00, 0x51}) {
                std::uint8_t answer[64] = {};
                TScsiCommand c;
                c.Adapter = static_cast<std::uint8_t>(adapter);
                c.Target = target;
                c.Cdb[0] = op;
                c.Cdb[op == 0x51 ? 8 : 4] = sizeof answer;
                c.CdbLength = op == 0x51 ? 10 : 6;
                c.Direction = op ? TScsiCommand::In : TScsiCommand::None;
                c.Buffer = op ? answer : nullptr;
                c.Length = op ? sizeof answer : 0;
                bus->Execute(c);
            }
    bus.reset();
    for (const QFileInfo& made :
         QDir(dir.path()).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        made.isDir() ? QDir(made.filePath()).removeRecursively() : QFile::remove(made.filePath());
    return 0;
}
