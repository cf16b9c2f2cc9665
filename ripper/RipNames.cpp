#include "ripper/RipNames.h"

QString Mp3RipName(const QString& name) {
    static const QString unsafe = "\"*/:<>?\\|";
    QString safe = name;
    for (QChar& c : safe)
        if (unsafe.contains(c) || c.category() == QChar::Other_Control)
            c = ' ';
    // A character turned blank at either end would leave a blank before the extension.
    safe = safe.trimmed();
    if (safe.isEmpty())
        return {};
    return safe + ".mp3";
}
