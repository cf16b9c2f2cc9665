#include "engine/iso/ISOIdentifiers.h"

#include <QDir>
#include <algorithm>
#include <filesystem>
#include <set>

namespace {
bool IsDChar(QChar c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

QByteArray DChars(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text.toUpper())
        out.append(IsDChar(c) ? char(c.unicode()) : '_');
    return out;
}

bool AllDChars(const QString& text, int min, int max) {
    return text.size() >= min && text.size() <= max && std::all_of(text.begin(), text.end(), IsDChar);
}

// The name itself when it already is a valid identifier; empty otherwise.
QByteArray OwnIdentifier(const TFolderEntry& e) {
    const QString upper = e.Name.toUpper();
    if (e.Directory)
        return AllDChars(upper, 1, 8) ? upper.toLatin1() : QByteArray();
    const qsizetype dot = upper.indexOf('.');
    if (dot < 0)
        return AllDChars(upper, 1, 8) ? upper.toLatin1() : QByteArray();
    if (dot != upper.lastIndexOf('.') || !AllDChars(upper.left(dot), 1, 8) ||
        !AllDChars(upper.mid(dot + 1), 1, 3))
        return {};
    return upper.toLatin1();
}

// The numbers of made-up names, per stem: a stem's candidates are the stem's first six
// characters (fewer as the number grows longer) with "_n", and its extension. Every
// candidate up to the last number a stem got was taken when it got it, and stays taken, so
// the next name of that stem starts looking after it.
using TStemNumbers = std::map<std::pair<QByteArray, QByteArray>, int>;

QByteArray MadeIdentifier(const TFolderEntry& e, const std::set<QByteArray>& taken, TStemNumbers& numbers) {
    QString stem = e.Name, ext;
    if (!e.Directory) {
        const qsizetype dot = stem.lastIndexOf('.');
        if (dot > 0) {
            ext = stem.mid(dot + 1);
            stem = stem.left(dot);
        }
    }
    while (stem.startsWith('.'))
        stem.remove(0, 1);
    QByteArray base = DChars(stem).left(6);
    if (base.isEmpty())
        base = "_";
    const QByteArray extension = DChars(ext).left(3);
    int& last = numbers[{base, extension}];
    for (int n = last + 1;; ++n) {
        const QByteArray suffix = "_" + QByteArray::number(n);
        QByteArray id = base.left(8 - suffix.size()) + suffix;
        if (!extension.isEmpty())
            id += "." + extension;
        if (!taken.count(id)) {
            last = n;
            return id;
        }
    }
}
} // namespace

std::map<QString, QByteArray> FolderIdentifiers(std::vector<TFolderEntry> entries) {
    std::sort(entries.begin(), entries.end(), [](const TFolderEntry& a, const TFolderEntry& b) {
        return QString::compare(a.Name, b.Name, Qt::CaseSensitive) < 0;
    });
    std::map<QString, QByteArray> ids;
    std::set<QByteArray> taken;
    std::vector<const TFolderEntry*> rest;
    for (const TFolderEntry& e : entries) {
        const QByteArray own = OwnIdentifier(e);
        if (!own.isEmpty() && taken.insert(own).second)
            ids[e.Name] = own;
        else
            rest.push_back(&e);
    }
    TStemNumbers numbers;
    for (const TFolderEntry* e : rest) {
        const QByteArray id = MadeIdentifier(*e, taken, numbers);
        taken.insert(id);
        ids[e->Name] = id;
    }
    return ids;
}

std::map<QString, QByteArray> FolderIdentifiers(const QString& folder) {
    namespace fs = std::filesystem;
    std::vector<TFolderEntry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(QFile::encodeName(folder).toStdString(), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code kindError;
        entries.push_back({QFile::decodeName(it->path().filename().c_str()), it->is_directory(kindError)});
    }
    return FolderIdentifiers(std::move(entries));
}
