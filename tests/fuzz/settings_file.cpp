// The settings file on arbitrary bytes: whatever a load gives the properties, a save
// writes and the next load reads back unchanged and undamaged.

#include "platform/runtime/PropertySaver.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

// Puts the input in a file, binds two local variables to a saver through getter and setter
// lambdas, then runs load, save, overwrite, load. A failed save, a second load that is not
// lrLoaded or a changed value traps.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath("globalhex.gex");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    // Closing flushes the buffered bytes, so the load below finds the whole input on disk.
    file.close();

    QString text = "designed";
    int number = 150;
    TPropertySaver saver(path, "GlobalHex");
    saver.Register(
        "playlistx.Item0", [&] { return text; },
        [&](const QString& value) {
            text = value;
            return true;
        });
    saver.Register(
        "proppregap.Text", [&] { return QString::number(number); },
        [&](const QString& value) {
            bool ok = false;
            const int n = value.toInt(&ok);
            // Both ends are allowed: 4000 is stored, while 4001 or non-numeric text returns false
            // and leaves number as it was.
            if (ok && n >= 0 && n <= 4000)
                number = n;
            return ok && n >= 0 && n <= 4000;
        });
    // The result is ignored because arbitrary bytes may not load cleanly; only the values left
    // behind matter.
    saver.Load();
    const QString loadedText = text;
    const int loadedNumber = number;
    if (!saver.Save())
        __builtin_trap();
    text.clear();
    // The setter refuses -1, so a second load that never sets number fails the comparison.
    number = -1;
    if (saver.Load() != TPropertySaver::lrLoaded || text != loadedText || number != loadedNumber)
        __builtin_trap();
    return 0;
}
