/*
 * Builds a TCueSheet from the text of a CUE sheet, line by line, or throws ECueError naming the
 * line that cannot stand. ReadCueSheet loads and decodes the file, ParseCueSheet runs a parser
 * over its text, and the parser sends each line by its keyword to a handler that writes straight
 * into the sheet. The order of the lines carries their meaning: a setting belongs to the track
 * begun last, and a FILE is held back until an INDEX lies in it. What can be judged only with the
 * whole sheet read is checked after the last line.
 */
#include "platform/cue/CueSheet.h"

#include "platform/runtime/TextCodec.h"

#include <QFile>
#include <QRegularExpression>

namespace {
// Bytes of a whole CD sector, and the sector size of a track whose type names none, as with AUDIO.
constexpr int RawSize = 2352;
constexpr qint64 MaxSheetBytes = 4 << 20; // far above any sheet of 99 tracks

QString Quoted(const QString& text) {
    return "\"" + text + "\"";
}

// A run of blanks divides as one blank does, and blanks at the ends give no empty words, so
// callers can check a line's form by counting words.
QStringList Words(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

// The text of a quoted value ("a b" gives a b), or the value as it stands.
QString Unquote(const QString& value) {
    if (value.startsWith('"')) {
        // A missing closing quote takes the rest of the value, and whatever follows a closing
        // quote is dropped. In "ab" with its quotes the closing one stands at 3, so the length is
        // 3 - 1 = 2.
        const qsizetype end = value.indexOf('"', 1);
        return end < 0 ? value.mid(1) : value.mid(1, end - 1);
    }
    return value;
}

// Lives for one pass over one sheet. It writes into the caller's sheet as it goes, so after a
// throw that sheet is half filled and must be dropped.
class TParser {
public:
    explicit TParser(TCueSheet& sheet) : FSheet(sheet) {}

    void Parse(const QString& text) {
        // CR LF has to come first among the choices: taken as two line ends it would add an empty
        // line each time, and the line numbers in messages would be off.
        static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
        const QStringList lines = text.split(lineEnd);
        for (qsizetype n = 0; n < lines.size(); ++n) {
            FLine = int(n) + 1;
            QString line = lines[n].trimmed();
            // A byte order mark is not a blank to trimmed(), so it would stick to the first
            // keyword and make it unknown. The second trim removes blanks that stood behind the
            // mark.
            if (n == 0 && line.startsWith(QChar(0xFEFF)))
                line = line.mid(1).trimmed();
            if (!line.isEmpty())
                Take(line);
        }
        FLine = 0;
        if (FSheet.Tracks.empty())
            Fail(QStringLiteral("The sheet holds no TRACK"));
        for (const TCueTrack& track : FSheet.Tracks) {
            // This has to wait for the end of the sheet, as a track's INDEX lines may go on until
            // the next TRACK. The message points to the TRACK line, there being no INDEX line to
            // blame.
            bool index1 = false;
            for (const TCueIndex& index : track.Indexes)
                index1 = index1 || index.Number == 1;
            if (!index1) {
                FLine = track.Line;
                Fail(QString("Track %1 has no INDEX 01").arg(track.Number));
            }
        }
    }

private:
    [[noreturn]] void Fail(const QString& reason) const { throw ECueError(FSheet.Path, FLine, reason); }

    int Number(const QString& text, int low, int high, const QString& what) const {
        // At most three digits keep toInt from overflowing. "07" gives 7, while "100" passes here
        // and is refused by the range below.
        static const QRegularExpression digits(QStringLiteral("^\\d{1,3}$"));
        if (!digits.match(text).hasMatch())
            Fail(Quoted(text) + ", which is not a number, stands where a " + what + " belongs");
        const int value = text.toInt();
        if (value < low || value > high)
            Fail(QString("%1 numbers run from %2 to %3").arg(what).arg(low).arg(high));
        return value;
    }

    std::int32_t Time(const QString& text) const {
        const std::int32_t frames = CueTimeToFrames(text);
        if (frames < 0)
            Fail(Quoted(text) + " is not a time of the form mm:ss:ff");
        return frames;
    }

    // The two words of the rest of a line of the given form.
    QStringList TwoWords(const QString& rest, const QString& form) const {
        const QStringList words = Words(rest);
        if (words.size() != 2)
            Fail("The line is not of the form " + form);
        return words;
    }

    // The track begun last. The reference points into the vector and holds only until TakeTrack
    // adds another track, so a handler may keep it for its own line but not longer.
    TCueTrack& Current(const QString& keyword) const {
        if (FSheet.Tracks.empty())
            Fail(keyword + " comes before the first TRACK");
        return FSheet.Tracks.back();
    }

    void Take(const QString& line) {
        static const QRegularExpression space(QStringLiteral("\\s"));
        // Only the first blank divides the line, so the blanks within a title or a file name
        // survive. The keyword is put in capitals, the rest stays as written.
        const qsizetype blank = line.indexOf(space);
        const QString keyword = (blank < 0 ? line : line.left(blank)).toUpper();
        const QString rest = blank < 0 ? QString() : line.mid(blank + 1).trimmed();
        if (keyword == QLatin1String("FILE"))
            TakeFile(rest);
        else if (keyword == QLatin1String("TRACK"))
            TakeTrack(rest);
        else if (keyword == QLatin1String("INDEX"))
            TakeIndex(rest);
        else if (keyword == QLatin1String("PREGAP"))
            Current(keyword).Pregap = Time(rest);
        else if (keyword == QLatin1String("POSTGAP"))
            Current(keyword).Postgap = Time(rest);
        else if (keyword == QLatin1String("FLAGS"))
            TakeFlags(rest);
        else if (keyword == QLatin1String("ISRC"))
            TakeIsrc(rest);
        else if (keyword == QLatin1String("CATALOG")) {
            static const QRegularExpression catalog(QStringLiteral("^\\d{13}$"));
            // A code that is not 13 digits is passed over without refusing the sheet, and Catalog
            // keeps what it had.
            if (catalog.match(rest).hasMatch())
                FSheet.Catalog = rest;
        } else if (QString* field = TextField(keyword))
            *field = Unquote(rest);
        // REM, CDTEXTFILE and keywords of other programs say nothing about the disc.
    }

    // Where a CD-Text keyword's value goes: the disc's fields before the first TRACK, the last
    // track's after it. Null means that the keyword is no text field, and Take then ignores the
    // line.
    QString* TextField(const QString& keyword) const {
        TCueText& text = FSheet.Tracks.empty() ? FSheet.Text : FSheet.Tracks.back().Text;
        const std::pair<const char*, QString*> fields[] = {
            {"TITLE", &text.Title},       {"PERFORMER", &text.Performer}, {"SONGWRITER", &text.Songwriter},
            {"COMPOSER", &text.Composer}, {"ARRANGER", &text.Arranger},   {"MESSAGE", &text.Message},
            {"DISC_ID", &text.DiscId},    {"GENRE", &text.Genre},         {"UPC_EAN", &text.UpcEan}};
        for (const auto& [name, field] : fields)
            if (keyword == QLatin1String(name))
                return field;
        return nullptr;
    }

    // FILE "name" TYPE, or FILE name TYPE (the name then ends at the last blank).
    void TakeFile(const QString& rest) {
        TCueFile file;
        file.Line = FLine;
        QString type;
        if (rest.startsWith('"')) {
            // A name whose closing quote is missing runs to the end of the line, which leaves the
            // type empty.
            const qsizetype end = rest.indexOf('"', 1);
            file.Name = end < 0 ? rest.mid(1) : rest.mid(1, end - 1);
            type = end < 0 ? QString() : rest.mid(end + 1).trimmed();
        } else {
            // Matches the one blank with no other blank after it: my disc.bin BINARY gives the
            // name my disc.bin and the type BINARY. A single word is all name.
            static const QRegularExpression lastBlank(QStringLiteral("\\s(?=\\S*$)"));
            const qsizetype blank = rest.indexOf(lastBlank);
            file.Name = blank < 0 ? rest : rest.left(blank).trimmed();
            type = blank < 0 ? QString() : rest.mid(blank + 1);
        }
        file.Type = type.isEmpty() ? QStringLiteral("BINARY") : type.toUpper();
        if (file.Name.isEmpty())
            Fail(QStringLiteral("The FILE line names no file"));
        if (file.Type == QLatin1String("MP3"))
            Fail(Quoted(file.Name) +
                 " is an MP3 file; a CUE sheet's files must be BINARY images or WAVE files");
        if (file.Type != QLatin1String("BINARY") && file.Type != QLatin1String("WAVE"))
            Fail(Quoted(file.Name) + " is of type " + file.Type +
                 "; a CUE sheet's files must be BINARY images or WAVE files");
        // Not added to Files yet. Another FILE before an INDEX takes its place, so a FILE without
        // indexes leaves no entry and every entry of Files has at least one index in it.
        FPending = file;
        FHasPending = true;
    }

    void TakeTrack(const QString& rest) {
        if (!FHasPending && FSheet.Files.empty())
            Fail(QStringLiteral("TRACK comes before the first FILE"));
        const QStringList words = TwoWords(rest, QStringLiteral("TRACK nn TYPE"));
        TCueTrack track;
        track.Line = FLine;
        track.Number = Number(words[0], 1, 99, QStringLiteral("track"));
        // The first track may bear any number from 1 to 99; each later one must be exactly one
        // higher.
        if (!FSheet.Tracks.empty() && track.Number != FSheet.Tracks.back().Number + 1)
            Fail(QString("Track %1 does not follow track %2")
                     .arg(track.Number)
                     .arg(FSheet.Tracks.back().Number));
        QString type = words[1].toUpper();
        track.SectorSize = RawSize;
        // MODE1/2048 gives the type MODE1 and a size of 2048. Without a slash the size stays at
        // 2352.
        if (const qsizetype slash = type.indexOf('/'); slash >= 0) {
            static const QRegularExpression digits(QStringLiteral("^\\d{1,5}$"));
            if (!digits.match(type.mid(slash + 1)).hasMatch())
                Fail("Tracks of type " + words[1] + " are not supported");
            track.SectorSize = type.mid(slash + 1).toInt();
            type = type.left(slash);
        }
        // The size has to suit the mode: 2048 goes with MODE1 only and 2336 with MODE2 only, while
        // 2352 goes with all three.
        const bool supported =
            (type == QLatin1String("AUDIO") && track.SectorSize == RawSize) ||
            (type == QLatin1String("MODE1") && (track.SectorSize == RawSize || track.SectorSize == 2048)) ||
            (type == QLatin1String("MODE2") && (track.SectorSize == RawSize || track.SectorSize == 2336));
        if (!supported)
            Fail("Tracks of type " + words[1] + " are not supported");
        track.Mode = type == QLatin1String("AUDIO")   ? TCueMode::Audio
                     : type == QLatin1String("MODE1") ? TCueMode::Mode1
                                                      : TCueMode::Mode2;
        // The FILE line read last: the pending one if no INDEX has followed it, else the last in
        // the list. The check at the top of this method makes sure that one of them exists.
        const QString& fileType = FHasPending ? FPending.Type : FSheet.Files.back().Type;
        if (track.Mode != TCueMode::Audio && fileType == QLatin1String("WAVE"))
            Fail(
                QString("Track %1 is a data track in a WAVE file, which holds audio only").arg(track.Number));
        FSheet.Tracks.push_back(track);
    }

    void TakeIndex(const QString& rest) {
        TCueTrack& track = Current(QStringLiteral("INDEX"));
        const QStringList words = TwoWords(rest, QStringLiteral("INDEX nn mm:ss:ff"));
        TCueIndex index;
        index.Line = FLine;
        index.Number = Number(words[0], 0, 99, QStringLiteral("index"));
        index.Position = Time(words[1]);
        // A track starts with INDEX 00 or 01 and its numbers must then rise, though they may skip.
        // INDEX 00 followed by INDEX 02 passes here, but Parse refuses the track in the end for
        // want of INDEX 01.
        if (track.Indexes.empty() ? index.Number > 1 : index.Number <= track.Indexes.back().Number)
            Fail(QString("INDEX %1 does not follow the index before it").arg(words[0]));
        if (FHasPending) { // the first index in a FILE commits it
            FSheet.Files.push_back(FPending);
            FHasPending = false;
        }
        // Taken after the commit above, so it names the file the index lies in. It cannot be -1,
        // because a track exists only where a FILE came before it.
        index.File = int(FSheet.Files.size()) - 1;
        // Positions must rise within a file even from one track to the next, and an equal position
        // is refused too, as it would leave no sector between the two. In a new file the positions
        // start afresh.
        if (FLastIndexFile == index.File && index.Position <= FLastIndexPosition)
            Fail(QString("INDEX %1 at %2 does not follow the index before it").arg(words[0], words[1]));
        FLastIndexFile = index.File;
        FLastIndexPosition = index.Position;
        track.Indexes.push_back(index);
    }

    void TakeFlags(const QString& rest) {
        TCueTrack& track = Current(QStringLiteral("FLAGS"));
        // Flags add up over several FLAGS lines, none clears another, and unknown words are
        // ignored.
        for (const QString& flag : Words(rest.toUpper())) {
            track.CopyPermitted = track.CopyPermitted || flag == QLatin1String("DCP");
            track.PreEmphasis = track.PreEmphasis || flag == QLatin1String("PRE");
            track.FourChannels = track.FourChannels || flag == QLatin1String("4CH");
        }
    }

    void TakeIsrc(const QString& rest) {
        static const QRegularExpression isrc(QStringLiteral("^[A-Z0-9]{5}\\d{7}$"));
        TCueTrack& track = Current(QStringLiteral("ISRC"));
        // The code may stand in quotes and in small letters. One that is not five letters or
        // digits followed by seven digits is passed over, and the track keeps what it had.
        const QString code = Unquote(rest).toUpper();
        if (isrc.match(code).hasMatch())
            track.Isrc = code;
    }

    TCueSheet& FSheet;
    // Counted from 1; Fail puts it into the message, so it must be set before a handler runs.
    int FLine = 0;
    TCueFile FPending; // the FILE read last, until an INDEX lies in it
    bool FHasPending = false;
    int FLastIndexFile = -1;
    std::int32_t FLastIndexPosition = 0;
};
} // namespace

bool TCueText::Empty() const {
    for (const QString* field :
         {&Title, &Performer, &Songwriter, &Composer, &Arranger, &Message, &DiscId, &Genre, &UpcEan})
        if (!field->isEmpty())
            return false;
    return true;
}

QString TCueTrack::ModeName() const {
    return Mode == TCueMode::Audio   ? QStringLiteral("Audio")
           : Mode == TCueMode::Mode1 ? QStringLiteral("Mode1")
                                     : QStringLiteral("Mode2");
}

// Data tracks have bit 0x04 set and leave out PRE and 4CH, whose bits speak of audio. An audio
// track with DCP and PRE gives 0x03, a data track with DCP gives 0x06.
std::uint8_t TCueTrack::Control() const {
    if (Mode != TCueMode::Audio)
        return std::uint8_t(0x04 | (CopyPermitted ? 0x02 : 0));
    return std::uint8_t((FourChannels ? 0x08 : 0) | (CopyPermitted ? 0x02 : 0) | (PreEmphasis ? 0x01 : 0));
}

ECueError::ECueError(const QString& sheet, int line, const QString& reason)
    : std::runtime_error((line > 0 ? QString("%1, line %2: %3").arg(sheet).arg(line).arg(reason)
                                   : QString("%1: %2").arg(sheet, reason))
                             .toStdString()),
      Sheet(sheet), Reason(reason), Line(line) {}

std::int32_t CueTimeToFrames(const QString& time) {
    static const QRegularExpression form(QStringLiteral("^(\\d{1,4}):(\\d{1,2}):(\\d{1,2})$"));
    const QRegularExpressionMatch match = form.match(time);
    if (!match.hasMatch())
        return -1;
    // The form limits the digits, so the result fits in 32 bits: even 9999:59:74 is only
    // 44,999,999 frames. 00:02:00 gives 150.
    const int m = match.captured(1).toInt(), s = match.captured(2).toInt(), f = match.captured(3).toInt();
    if (s >= 60 || f >= 75)
        return -1;
    return m * 4500 + s * 75 + f;
}

TCueSheet ParseCueSheet(const QString& text, const QString& sheetPath) {
    TCueSheet sheet;
    sheet.Path = sheetPath;
    // An ECueError passes through to the caller, so a sheet that is returned has met every check.
    TParser(sheet).Parse(text);
    return sheet;
}

TCueSheet ReadCueSheet(const QString& sheetPath) {
    QFile file(sheetPath);
    if (!file.open(QIODevice::ReadOnly))
        throw ECueError(sheetPath, 0, QStringLiteral("The sheet cannot be read"));
    // Checked before readAll, so a disc image picked in place of its sheet is not loaded into
    // memory.
    if (file.size() > MaxSheetBytes)
        throw ECueError(sheetPath, 0, QStringLiteral("The file is too large to be a CUE sheet"));
    return ParseCueSheet(DecodeText(file.readAll()), sheetPath);
}
