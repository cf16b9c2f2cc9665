#include "audio/mpeg/MacroDefinitions.h"

#include "audio/mpeg/MPEGInfo.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>

namespace {

const char* const FileGroup = "Mpeg audio file";
const char* const ErrorNoEnd = "<<<ERROR!!! No end of item definition!>>>";

QString Grouped(double value, int decimals) {
    return QLocale().toString(value, 'f', decimals);
}

// One decimal with the locale's separator; a value that ends in its separator gets a 0.
QString OneDecimal(double value) {
    QString text = QLocale().toString(value, 'f', 1);
    if (text.endsWith(QLocale().decimalPoint()))
        text += '0';
    return text;
}

QString YesNo(bool value) {
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}
QString Star(bool value) {
    return value ? QStringLiteral("*") : QStringLiteral(" ");
}

// The file name's text before its first "-", and after it without the extension.
QString ExtractedArtist(const TMPEGAudio* f) {
    const QString name = QFileInfo(f->FileName()).fileName();
    const qsizetype dash = name.indexOf('-');
    return dash < 0 ? QString() : name.left(dash).trimmed();
}
QString ExtractedTitle(const TMPEGAudio* f) {
    const QString name = QFileInfo(f->FileName()).completeBaseName();
    const qsizetype dash = name.indexOf('-');
    return dash < 0 ? QString() : name.mid(dash + 1).trimmed();
}

QString Guessed(const QString& tag, bool hasTag, const QString& extracted, const QString& fallback) {
    if (hasTag)
        return tag;
    return extracted.isEmpty() ? fallback : extracted;
}

QString Folder(const QString& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

TMacroDefinitions BuildTable() {
    TMacroDefinitions t;
    auto file = [&](const char* shortName, const char* name, int width,
                    std::function<QString(TMPEGAudio*)> producer, char alignment = 'L') {
        TMacro m;
        m.ShortName = QString::fromLatin1(shortName);
        m.Name = m.Description = QString::fromLatin1(name);
        m.Width = width;
        m.Alignment = QChar(alignment);
        m.Group = QString::fromLatin1(FileGroup);
        m.Kind = TMacro::File;
        m.Producer = [producer](TMPEGAudio* f, int) { return producer(f); };
        t.Add(m);
    };
    auto other = [&](const char* shortName, const char* name, const char* group, TMacro::TKind kind,
                     int width, std::function<QString()> producer = nullptr, const char* templ = "") {
        TMacro m;
        m.ShortName = QString::fromLatin1(shortName);
        m.Name = m.Description = QString::fromLatin1(name);
        m.Width = width;
        m.Group = QString::fromLatin1(group);
        m.Kind = kind;
        if (producer)
            m.Producer = [producer](TMPEGAudio*, int) { return producer(); };
        m.TemplateText = QString::fromLatin1(templ);
        t.Add(m);
    };
    const auto& d = [](TMPEGAudio* f) -> const TMPEGData& { return f->Data; };

    file("FN", "FileName", 80, [](TMPEGAudio* f) { return QFileInfo(f->FileName()).fileName(); });
    file("FNS", "FileNameShort", 80, [](TMPEGAudio* f) { return QFileInfo(f->ShortFileName()).fileName(); });
    file("FP", "FilePath", 80, [](TMPEGAudio* f) { return Folder(f->FileName()); });
    file("VL", "VolumeLabel", 20, [](TMPEGAudio* f) { return f->VolumeLabel; });
    file("T", "Title", 30, [](TMPEGAudio* f) { return f->Title(); });
    file("ET", "ExtractedTitle", 30, ExtractedTitle);
    file("GT", "GuessedTitle", 30, [](TMPEGAudio* f) {
        return Guessed(f->Data.Title, f->HasTag(), ExtractedTitle(f), f->DefaultTitle);
    });
    file("FD", "FileDate", 10,
         [](TMPEGAudio* f) { return QLocale().toString(f->FileDateTime().date(), QLocale::ShortFormat); });
    file("FDTFS", "FileDateTimeForSort", 14,
         [](TMPEGAudio* f) { return f->FileDateTime().toString("yyyyMMddhhmmss"); });
    file("FT", "FileTime", 8,
         [](TMPEGAudio* f) { return QLocale().toString(f->FileDateTime().time(), QLocale::ShortFormat); });
    file("A", "Artist", 30, [](TMPEGAudio* f) { return f->Artist(); });
    file("EA", "ExtractedArtist", 30, ExtractedArtist);
    file("GA", "GuessedArtist", 30, [](TMPEGAudio* f) {
        return Guessed(f->Data.Artist, f->HasTag(), ExtractedArtist(f), f->DefaultArtist);
    });
    file("ALB", "Album", 30, [=](TMPEGAudio* f) { return d(f).Album; });
    file("Y", "Year", 4, [=](TMPEGAudio* f) { return d(f).Year; });
    file("CMNT", "Comment", 30, [=](TMPEGAudio* f) { return d(f).Comment; });
    file("G", "Genre", 20, [](TMPEGAudio* f) { return f->GenreText(); });
    file(
        "GNR", "GenreNr", 3, [=](TMPEGAudio* f) { return QString::number(d(f).Genre); }, 'R');
    file(
        "TR", "Track", 3, [=](TMPEGAudio* f) { return QString::number(d(f).Track); }, 'R');
    file(
        "D", "Duration", 6, [=](TMPEGAudio* f) { return QString::number(d(f).Duration); }, 'R');
    file(
        "DC", "DurationComma", 8, [=](TMPEGAudio* f) { return Grouped(double(d(f).Duration), 0); }, 'R');
    file(
        "DM", "DurationMinutes", 6, [=](TMPEGAudio* f) { return Grouped(d(f).Duration / 60.0, 1); }, 'R');
    file(
        "DMC", "DurationMinutesComma", 8, [=](TMPEGAudio* f) { return Grouped(d(f).Duration / 60.0, 1); },
        'R');
    file(
        "DF", "DurationForm", 6,
        [=](TMPEGAudio* f) {
            const qint64 s = d(f).Duration;
            return QString::number(s / 60) + ':' + QString::number(s % 60).rightJustified(2, '0');
        },
        'R');
    file(
        "L", "Length", 10, [=](TMPEGAudio* f) { return QString::number(d(f).FileLength); }, 'R');
    file(
        "LC", "LengthComma", 13, [=](TMPEGAudio* f) { return Grouped(double(d(f).FileLength), 0); }, 'R');
    file(
        "LK", "LengthKB", 8, [=](TMPEGAudio* f) { return QString::number(d(f).FileLength / 1024); }, 'R');
    file(
        "LKC", "LengthKBComma", 10, [=](TMPEGAudio* f) { return Grouped(double(d(f).FileLength / 1024), 0); },
        'R');
    file(
        "LM", "LengthMB", 6, [=](TMPEGAudio* f) { return OneDecimal(d(f).FileLength / 1048576.0); }, 'R');
    file("V", "Version", 7, [](TMPEGAudio* f) { return f->VersionText(); });
    file("LY", "Layer", 7, [](TMPEGAudio* f) { return f->LayerText(); });
    file(
        "LYN", "LayerNr", 1, [=](TMPEGAudio* f) { return QString::number(d(f).Layer); }, 'R');
    file(
        "SR", "SampleRate", 5, [=](TMPEGAudio* f) { return QString::number(d(f).SampleRate); }, 'R');
    file(
        "SRK", "SampleRateKHz", 4, [=](TMPEGAudio* f) { return OneDecimal(d(f).SampleRate / 1000.0); }, 'R');
    file(
        "BR", "BitRate", 3,
        [=](TMPEGAudio* f) {
            return d(f).BitRate == -1 ? QStringLiteral("VBR") : QString::number(d(f).BitRate);
        },
        'R');
    file("EP", "ErrorProt", 3, [=](TMPEGAudio* f) { return YesNo(d(f).ErrorProt); });
    file("EP*", "ErrorProt*", 1, [=](TMPEGAudio* f) { return Star(d(f).ErrorProt); });
    file("C", "Copyright", 3, [=](TMPEGAudio* f) { return YesNo(d(f).Copyright); });
    file("C*", "Copyright*", 1, [=](TMPEGAudio* f) { return Star(d(f).Copyright); });
    file("O", "Original", 3, [=](TMPEGAudio* f) { return YesNo(d(f).Original); });
    file("O*", "Original*", 1, [=](TMPEGAudio* f) { return Star(d(f).Original); });
    file("M", "Mode", 14, [](TMPEGAudio* f) { return f->ModeText(); });
    file("S", "Stereo", 6,
         [=](TMPEGAudio* f) { return d(f).Mode == 3 ? QStringLiteral("Mono") : QStringLiteral("Stereo"); });

    other("PV", "ProgramVersion", "System", TMacro::System, 12,
          [] { return QString::fromLatin1(MPEGInfoVersion); });
    other("CD", "CurrentDate", "System", TMacro::System, 10,
          [] { return QLocale().toString(QDate::currentDate(), QLocale::ShortFormat); });
    other("CT", "CurrentTime", "System", TMacro::System, 8,
          [] { return QLocale().toString(QTime::currentTime(), QLocale::ShortFormat); });
    other("NL", "NewLine", "Special", TMacro::Special, 2);
    other("#", "SoftNewLine", "Special", TMacro::Special, 0);
    other("TB", "Tab", "Special", TMacro::Special, 1);
    other("nnn", "nnn", "Special", TMacro::Special, 1);
    other("", "", "Special", TMacro::Special, 1);
    other("FPN", "FilePathName", FileGroup, TMacro::Template, 80, nullptr, "%FP,T%%FN,T%");
    other("GAT", "GuessedArtistTitle", FileGroup, TMacro::Template, 80, nullptr, "%GA,T% - %GT,T%");
    const char* const lists[][2] = {{"FPR", "FilePathRelative"},   {"N", "No"},
                                    {"FC", "FileCount"},           {"FCC", "FileCountComma"},
                                    {"AC", "ArtistCount"},         {"GC", "GroupCount"},
                                    {"DS", "DurationSum"},         {"DSC", "DurationSumComma"},
                                    {"DSM", "DurationSumMinutes"}, {"DSMC", "DurationSumMinutesComma"},
                                    {"DSF", "DurationSumForm"},    {"LS", "LengthSum"},
                                    {"LSC", "LengthSumComma"},     {"LKS", "LengthKBSum"},
                                    {"LKSC", "LengthKBSumComma"},  {"LMS", "LengthMBSum"}};
    for (const auto& e : lists)
        other(e[0], e[1], "List data", TMacro::ListData, 10);
    const char* const groups[][2] = {{"GN", "GroupNo"},
                                     {"GFN", "GroupFileNo"},
                                     {"GFC", "GroupFileCount"},
                                     {"GFCC", "GroupFileCountComma"},
                                     {"GD", "GroupDuration"},
                                     {"GDC", "GroupDurationComma"},
                                     {"GDM", "GroupDurationMinutes"},
                                     {"GDMC", "GroupDurationMinutesComma"},
                                     {"GDF", "GroupDurationForm"},
                                     {"GL", "GroupLength"},
                                     {"GLC", "GroupLengthComma"},
                                     {"GLK", "GroupLengthKB"},
                                     {"GLK", "GroupLengthKBComma"},
                                     {"GLM", "GroupLengthMB"}};
    for (const auto& e : groups)
        other(e[0], e[1], "Group Data", TMacro::ListData, 10);
    for (const auto& e : {std::pair{"OD", "OutputDoc"}, {"OP", "OutputPath"}, {"TN", "TemplateName"}})
        other(e.first, e.second, "Output document", TMacro::ListData, 80);
    return t;
}

QString ApplyCase(QString text, QChar mode) {
    switch (mode.unicode()) {
    case 'C':
        for (qsizetype i = 0; i < text.size(); ++i)
            if (i == 0 || text[i - 1] == ' ')
                text[i] = text[i].toUpper();
        return text;
    case 'F':
        if (!text.isEmpty())
            text[0] = text[0].toUpper();
        return text;
    case 'L':
        return text.toLower();
    case 'U':
        return text.toUpper();
    default:
        return text;
    }
}

} // namespace

const TMacroDefinitions& MacroDefinitions() {
    static const TMacroDefinitions table = BuildTable();
    return table;
}

int TMacroDefinitions::IndexOf(const QString& name) const {
    for (int i = Count() - 1; i >= 0; --i)
        if (FItems[std::size_t(i)].ShortName.compare(name, Qt::CaseInsensitive) == 0 ||
            FItems[std::size_t(i)].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TMacroDefinitions::Expand(const QString& templateText, TMPEGAudio* item, int index) const {
    QString result;
    qsizetype pos = 0;
    while (pos < templateText.size()) {
        const qsizetype open = templateText.indexOf(Delimiter, pos);
        if (open < 0) {
            result += templateText.mid(pos);
            break;
        }
        result += templateText.mid(pos, open - pos);
        const qsizetype close = templateText.indexOf(Delimiter, open + 1);
        if (close < 0) {
            result += QLatin1String(ErrorNoEnd);
            break;
        }
        result += ExpandItem(templateText.mid(open, close - open + 1), item, index);
        pos = close + 1;
    }
    return result;
}

QString TMacroDefinitions::ExpandItem(const QString& item, TMPEGAudio* file, int index) const {
    QStringList fields = item.mid(1, item.size() - 2).split(',');
    while (fields.size() < 5)
        fields << QString();
    for (QString& f : fields)
        f = f.trimmed();
    const QString& name = fields[0];

    QString text;
    int width = 0;
    QChar alignment = 'L', textCase = 'N';
    bool allDigits = !name.isEmpty();
    for (QChar c : name)
        allDigits = allDigits && c.isDigit();
    const QString upper = name.toUpper();
    if (name.isEmpty()) {
        text = Delimiter;
        width = 1;
    } else if (allDigits) {
        text = QChar(char16_t(name.toInt()));
        width = 1;
    } else if (upper == "NEWLINE" || upper == "NL") {
        text = QStringLiteral("\r\n");
        width = 2;
    } else if (upper == "SOFTNEWLINE" || upper == "#") {
        width = 0;
    } else if (upper == "TAB" || upper == "TB") {
        text = QStringLiteral("\t");
        width = 1;
    } else {
        const int i = IndexOf(name);
        if (i < 0)
            return item;
        const TMacro& m = Items(i);
        if ((m.Kind == TMacro::File && !file) || (m.Kind == TMacro::ListData && index == 0))
            return item;
        width = m.Width;
        alignment = m.Alignment;
        textCase = m.Case;
        if (m.Kind == TMacro::Special)
            text = m.Name + "is NoExec Item!";
        else if (m.Kind == TMacro::Template)
            text = Expand(m.TemplateText, file, index);
        else if (!m.Producer)
            text = m.Name + " association error!!! ";
        else
            text = m.Producer(file, index).trimmed();
    }

    const int macroWidth = width;
    bool ok = false;
    width = fields[2].toInt(&ok);
    if (!ok)
        width = -1;
    const QChar a = fields[1].isEmpty() ? QChar() : fields[1][0].toUpper();
    if (a == 'C' || a == 'L' || a == 'R' || a == 'T') {
        alignment = a;
    } else {
        width = 0;
    }
    const QChar fill = fields[3].isEmpty() ? QChar(' ') : fields[3][0];
    const QChar c = fields[4].isEmpty() ? QChar() : fields[4][0].toUpper();
    if (c == 'C' || c == 'F' || c == 'L' || c == 'U' || c == 'N')
        textCase = c;

    text = ApplyCase(text, textCase);
    if (width < 0)
        return text;
    if (width == 0)
        width = macroWidth;
    switch (alignment.unicode()) {
    case 'C': {
        if (text.size() >= width)
            return text.left(width);
        const qsizetype left = (width - text.size()) / 2;
        return QString(left, fill) + text + QString(width - text.size() - left, fill);
    }
    case 'L':
        return text.leftJustified(width, fill);
    case 'R':
        return text.rightJustified(width, fill);
    default:
        return text;
    }
}
