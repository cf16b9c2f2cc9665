/*
 * Keeps a list of registered properties and moves their values between the program and an INI file
 * through each property's getter and setter. Registration comes first, while the properties still
 * hold their designed values, because those are captured at that moment and serve as the fallback
 * later. Load parses the whole file before it calls any setter, then walks the list; Save walks
 * the same list and writes only what is registered, so unknown keys in an old file are gone after
 * the next save.
 */
#include "platform/runtime/PropertySaver.h"

#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/TextCodec.h"

#include <QFile>
#include <QHash>
#include <algorithm>

TPropertySaver::TPropertySaver(const QString& fileName, const QString& section)
    : FFileName(fileName), FSection(section) {}

void TPropertySaver::Register(const QString& key, std::function<QString()> get,
                              std::function<bool(const QString&)> set) {
    Register(FSection, key, std::move(get), std::move(set));
}

void TPropertySaver::Register(const QString& section, const QString& key, std::function<QString()> get,
                              std::function<bool(const QString&)> set) {
    // Read before the getter is moved away below. A property registered after its value has
    // changed would take the changed value as its designed one.
    QString designed = get();
    FProperties.push_back({section, key, std::move(get), std::move(set), designed});
}

// Keeps a value on one line of the file: a tab becomes the two characters \t, and a backslash is
// doubled so that a literal \t in a path such as C:\temp is not read back as a tab.
QString EscapeIniValue(const QString& value) {
    // Most values hold nothing to escape: they are shared, not copied character by character.
    if (std::none_of(value.begin(), value.end(),
                     [](QChar c) { return c == '\\' || c == '\n' || c == '\r' || c == '\t'; }))
        return value;
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Scans once from left to right, so an escaped backslash is used up before the character after it
// is looked at: \\n gives a backslash and an n, not a line break. On false, value may hold the
// part decoded so far.
bool UnescapeIniValue(const QString& text, QString& value) {
    if (!text.contains('\\')) {
        value = text;
        return true;
    }
    value.clear();
    value.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            value += text[i];
            continue;
        }
        // Steps onto the character after the backslash; a backslash at the very end has none.
        if (++i == text.size())
            return false;
        switch (text[i].unicode()) {
        case '\\':
            value += '\\';
            break;
        case 'n':
            value += '\n';
            break;
        case 'r':
            value += '\r';
            break;
        case 't':
            value += '\t';
            break;
        default:
            return false;
        }
    }
    return true;
}

namespace {
// Far beyond any value the programs write (paths, names, short lists): more is damage, not
// a setting, and is not taken in.
constexpr qsizetype LongestValue = 65536;
} // namespace

TPropertySaver::TLoadResult TPropertySaver::Load() {
    QFile file(FFileName);
    if (!file.exists()) {
        RestoreDesigned();
        return lrMissing;
    }
    // A file that exists but cannot be opened counts as damaged; nothing is stored then, and every
    // property falls back to its designed value below.
    bool damaged = !file.open(QIODevice::ReadOnly);
    // Values by section and key.
    QHash<QString, QHash<QString, QString>> stored;
    if (!damaged) {
        const QStringList lines = DecodeText(file.readAll()).split('\n');
        QString section;
        bool sawSection = false;
        for (QString line : lines) {
            if (line.endsWith('\r'))
                line.chop(1);
            const QString bare = line.trimmed();
            if (bare.isEmpty() || bare.startsWith(';') || bare.startsWith('#'))
                continue;
            if (bare.startsWith('[')) {
                if (!bare.endsWith(']')) {
                    damaged = true;
                    // The section before stays current, so keys after a broken header are filed
                    // under that one.
                    continue;
                }
                section = bare.mid(1, bare.size() - 2).trimmed();
                sawSection = sawSection || section == FSection;
                continue;
            }
            // The first "=" divides key from value, so a value may hold more of them: "a=b=c" is
            // key "a" with value "b=c". A line without one, or with nothing before it, is damage.
            qsizetype eq = line.indexOf('=');
            if (eq <= 0) {
                damaged = true;
                continue;
            }
            QString value;
            // The length is checked before unescaping, so an oversized value is never decoded. The
            // value is cut from the untrimmed line to keep its leading and trailing spaces; only
            // the key is trimmed. A repeated key keeps its last usable value.
            if (line.size() - eq - 1 > LongestValue || !UnescapeIniValue(line.mid(eq + 1), value))
                damaged = true;
            else
                stored[section].insert(line.left(eq).trimmed(), value);
        }
        // A file without the window's own section, an empty one for example, is damaged even if
        // each line in it could be read.
        damaged = damaged || !sawSection;
    }
    for (TProperty& p : FProperties) {
        const QHash<QString, QString> values = stored.value(p.Section);
        auto it = values.constFind(p.Key);
        // A key that is absent takes the designed value without counting as damage, so a newly
        // added property does not spoil an older file. A stored value that the setter refuses does
        // count.
        if (it == values.constEnd() || !p.Set(*it)) {
            damaged = damaged || it != values.constEnd();
            p.Set(p.Designed);
        }
    }
    return damaged ? lrDamaged : lrLoaded;
}

bool TPropertySaver::Save(QString* error) {
    if (!Active)
        return true;
    // The window's section first, then the others in the order they were registered.
    QStringList sections{FSection};
    for (const TProperty& p : FProperties)
        if (!sections.contains(p.Section))
            sections << p.Section;
    QString text;
    for (const QString& section : sections) {
        // All keys of a section are gathered under one header, even when their registrations were
        // mixed with those of other sections.
        text += '[' + section + "]\n";
        for (const TProperty& p : FProperties)
            if (p.Section == section)
                text += p.Key + '=' + EscapeIniValue(p.Get()) + '\n';
    }
    return WriteFileAtomically(FFileName, text.toUtf8(), error);
}

void TPropertySaver::RestoreDesigned() {
    for (TProperty& p : FProperties)
        p.Set(p.Designed);
}

// Both bounds are allowed values. Text that is not wholly a number, or overflows an int, is
// refused before set is called, so the property stays untouched.
std::function<bool(const QString&)> IntegerSetter(std::function<void(int)> set, int lowest, int highest) {
    return [set = std::move(set), lowest, highest](const QString& text) {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok || value < lowest || value > highest)
            return false;
        set(value);
        return true;
    };
}

std::function<bool(const QString&)> BooleanSetter(std::function<void(bool)> set) {
    return [set = std::move(set)](const QString& text) {
        // The match is exact, case included: "true" and "1" are refused.
        if (text != "True" && text != "False")
            return false;
        set(text == "True");
        return true;
    };
}

QString BooleanText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}
