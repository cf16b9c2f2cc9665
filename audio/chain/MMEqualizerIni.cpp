/*
 * Reads, writes and replaces one equalizer section inside ini text held in memory; no file is
 * opened here. Reading goes through Lines and HeaderName to SectionKeys, which gathers the
 * section's keys lower-cased in a hash, and the value helpers turn those into numbers with
 * defaults. Writing builds the section's text, which ReplaceEqualizerSection then puts among the
 * lines of an existing ini text. Both directions share SectionName and HeaderName, so a change to
 * how headers match affects reading and replacing alike.
 */
#include "audio/chain/MMEqualizerIni.h"

#include <QHash>
#include <QList>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

QByteArray SectionName(const QString& name) {
    return ("EQ." + name).toUtf8();
}

// The section named in a header line ("[name]"), or null when the line is none.
QByteArray HeaderName(const QByteArray& line) {
    const QByteArray t = line.trimmed();
    if (t.size() < 2 || t.front() != '[')
        return {};
    const int close = int(t.indexOf(']'));
    if (close < 0)
        return {};
    QByteArray name = t.mid(1, close - 1).trimmed();
    // An empty name, as from "[]", must not come back null: callers take null to mean an ordinary
    // line and would read on past this header.
    return name.isNull() ? QByteArray("") : name;
}

QList<QByteArray> Lines(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

// The keys of the first section of that name, lower-cased, first occurrence kept.
bool SectionKeys(const QByteArray& text, const QByteArray& section, QHash<QByteArray, QByteArray>& keys) {
    bool inside = false, found = false;
    for (const QByteArray& line : Lines(text)) {
        const QByteArray header = HeaderName(line);
        if (!header.isNull()) {
            // The next header of whatever name ends the section, so a second section with the same
            // name adds no keys.
            if (found)
                break;
            inside = found = header.toLower() == section.toLower();
            continue;
        }
        if (!inside)
            continue;
        const QByteArray t = line.trimmed();
        const int eq = int(t.indexOf('='));
        if (t.isEmpty() || t.front() == ';' || eq <= 0)
            continue;
        const QByteArray key = t.left(eq).trimmed().toLower();
        QByteArray value = t.mid(eq + 1).trimmed();
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        if (!keys.contains(key))
            keys.insert(key, value);
    }
    return found;
}

int IntegerValue(const QHash<QByteArray, QByteArray>& keys, const char* key, int fallback = 0) {
    bool ok = false;
    const int value = keys.value(QByteArray(key).toLower()).toInt(&ok);
    return ok ? value : fallback;
}

double NumberValue(const QHash<QByteArray, QByteArray>& keys, const QByteArray& key) {
    QByteArray text = keys.value(key.toLower());
    // "1,5" reads as 1.5, while "1.234,5" turns into "1.234.5", fails to convert and gives 0.
    text.replace(',', '.').replace(';', '.');
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

bool BooleanValue(const QHash<QByteArray, QByteArray>& keys, const QByteArray& key) {
    const QByteArray text = keys.value(key.toLower()).toLower();
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    bool ok = false;
    const int value = text.toInt(&ok);
    // Text that is no integer, a missing key included, counts as true; of the integers only 0 is
    // false, so "-1" is true.
    return !ok || value != 0;
}

QByteArray NumberText(double value, QChar separator) {
    QString text = QString::number(value, 'g', 15);
    // QString::number writes '.' whatever the locale, so the separator is put in afterwards: 1.5
    // becomes "1,5" where it is a comma.
    text.replace('.', separator);
    return text.toUtf8();
}

} // namespace

bool ReadEqualizerSection(const QByteArray& text, const QString& name, TMMEQPreset& preset) {
    QHash<QByteArray, QByteArray> keys;
    if (!SectionKeys(text, SectionName(name), keys))
        return false;
    const int fftLength = IntegerValue(keys, "FFTLen");
    if (fftLength <= 0)
        return false;
    TMMEQPreset read;
    read.FFTLength = fftLength;
    read.SampleRate = IntegerValue(keys, "Samplerate");
    read.Window = IntegerValue(keys, "Window");
    // The clamp bounds the loop whatever the text claims: -3 gives no bands, 5000 gives 1024.
    // Bands counted but absent from the text come out with zeros and Enabled true.
    const int count = std::clamp(IntegerValue(keys, "Bands"), 0, MaxEqualizerBands);
    for (int n = 0; n < count; ++n) {
        const QByteArray band = "Band" + QByteArray::number(n);
        TMMEQBand b;
        b.f1 = NumberValue(keys, band + " f1");
        b.f2 = NumberValue(keys, band + " f2");
        b.Gain = NumberValue(keys, band + " Gain");
        b.Enabled = BooleanValue(keys, band + " Enabled");
        read.Bands.push_back(b);
    }
    // Assigned only after the last check that can fail, which keeps the caller's preset untouched
    // on a false return.
    preset = std::move(read);
    return true;
}

QByteArray EqualizerSectionText(const QString& name, const TMMEQPreset& preset) {
    const QChar separator = QLocale().decimalPoint().front();
    QByteArray text = "[" + SectionName(name) + "]\n";
    text += "FFTLen=" + QByteArray::number(preset.FFTLength) + "\n";
    text += "Samplerate=" + QByteArray::number(preset.SampleRate) + "\n";
    text += "Window=" + QByteArray::number(preset.Window) + "\n";
    text += "Bands=" + QByteArray::number(qsizetype(preset.Bands.size())) + "\n";
    for (std::size_t n = 0; n < preset.Bands.size(); ++n) {
        const TMMEQBand& b = preset.Bands[n];
        const QByteArray band = "Band" + QByteArray::number(qsizetype(n));
        text += band + " f1=" + NumberText(b.f1, separator) + "\n";
        text += band + " f2=" + NumberText(b.f2, separator) + "\n";
        text += band + " Gain=" + NumberText(b.Gain, separator) + "\n";
        text += band + " Enabled=" + (b.Enabled ? "1" : "0") + "\n";
    }
    return text;
}

QByteArray ReplaceEqualizerSection(const QByteArray& text, const QString& name, const QByteArray& section) {
    const QByteArray wanted = SectionName(name).toLower();
    QByteArray result;
    bool skipping = false, placed = false;
    const QList<QByteArray> lines = Lines(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        // The piece after the last line break is no line of its own when it is empty.
        if (i == lines.size() - 1 && line.isEmpty())
            break;
        const QByteArray header = HeaderName(line);
        if (!header.isNull()) {
            // Skipping lasts until a header with another name, so the old section's keys, comments
            // and blank lines all go. Later sections of the same name are dropped too, since
            // placed lets the new text in once.
            skipping = header.toLower() == wanted;
            if (skipping && !placed) {
                result += section;
                placed = true;
            }
        }
        if (!skipping)
            result += line + "\n";
    }
    if (!placed) {
        // An appended section is set off by a blank line: text ending in "a=1\n" gains a "\n"
        // first, empty text gains none.
        if (!result.isEmpty() && !result.endsWith("\n\n"))
            result += "\n";
        result += section;
    }
    return result;
}
