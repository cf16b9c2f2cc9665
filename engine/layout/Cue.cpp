#include "engine/layout/Cue.h"

#include "engine/layout/WaveData.h"
#include "engine/sectors/Calculations.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/FileLookup.h"
#include "platform/runtime/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
const QString ImageFilter =
    QStringLiteral("BIN, RAW, ISO and PCM files|*.BIN; *.RAW; *.ISO; *.PCM|All Files|*.*");

void ShowError(const QString& text) {
    MessageDlg(text, mtError, mbOK);
}

// The keyword before the first blank, upper-cased, and the rest after it.
void SplitKeyword(const QString& line, QString& keyword, QString& rest) {
    static const QRegularExpression space(QStringLiteral("\\s"));
    qsizetype blank = line.indexOf(space);
    keyword = (blank < 0 ? line : line.left(blank)).toUpper();
    rest = blank < 0 ? QString() : line.mid(blank + 1).trimmed();
}

// The rest of a FILE line: the name before the last blank, without its quotes, and the type.
void SplitFileLine(const QString& rest, QString& name, QString& type) {
    qsizetype blank = rest.lastIndexOf(' ');
    if (blank < 0 || rest.endsWith('"')) { // no type given
        name = rest;
        type.clear();
    } else {
        name = rest.left(blank).trimmed();
        type = rest.mid(blank + 1).toUpper();
    }
    for (int quote = 0; quote < 2; ++quote)
        if (qsizetype at = name.indexOf('"'); at >= 0)
            name.remove(at, 1);
}

int ParseNumber(const QString& text, const QString& line) {
    bool ok = false;
    int value = text.toInt(&ok);
    if (!ok || value < 0 || text.startsWith('+'))
        throw ECueError("\"" + line + "\" holds \"" + text + "\", which is not a number.");
    return value;
}

QString FindImageFile(const QString& written, const QString& cueFolder) {
    QString name = QString(written).replace('\\', '/');
    QString filePart = QFileInfo(name).fileName();
    if (name.contains('/')) {
        QString found = ExistingFile(QDir::isAbsolutePath(name) ? name : cueFolder + name);
        if (!found.isEmpty())
            return found;
    }
    QString found = ExistingFile(cueFolder + filePart);
    if (!found.isEmpty())
        return found;
    const QStringList chosen =
        OpenFileDialog(filePart + " not found.  Please specify location.", ImageFilter);
    return chosen.isEmpty() ? QString() : chosen.first();
}

// The current segment's image: the bytes that hold its sectors.
struct TImage {
    QString FileName;
    QString Type;
    std::int64_t Offset = 0; // where the sectors start (the WAV's data payload)
    std::int64_t Size = 0;   // bytes of sectors
};

// Opens the image of a FILE line; false when it was not found or cannot be read.
bool OpenCueImageFile(const QString& rest, const QString& line, const QString& cueFolder, TImage& image) {
    QString name;
    SplitFileLine(rest, name, image.Type);
    if (name.isEmpty())
        throw ECueError("\"" + line + "\" names no file.");
    if (image.Type == QLatin1String("MP3"))
        throw ECueError("MP3 files cannot be burned from a Cue sheet (\"" + name + "\").");
    image.FileName = FindImageFile(name, cueFolder);
    QFile file(image.FileName);
    if (image.FileName.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        ShowError(
            "Unable to find image file!  The operation to import tracks for this FILE command segment of the "
            "Cue has been aborted.");
        return false;
    }
    image.Offset = 0;
    image.Size = file.size();
    if (image.Type == QLatin1String("WAVE") && !FindWaveData(file, image.Offset, image.Size))
        throw ECueError("\"" + image.FileName + "\" is not a WAVE file with a data chunk.");
    return true;
}

bool SupportedTrack(const QString& mode, int sectorSize) {
    if (mode == QLatin1String("Audio"))
        return sectorSize == RawSectorSize;
    if (mode == QLatin1String("Mode1"))
        return sectorSize == RawSectorSize || sectorSize == Mode1SectorSize;
    if (mode == QLatin1String("Mode2"))
        return sectorSize == RawSectorSize || sectorSize == Mode2SectorSize;
    return false;
}

// Fills the current record from "nn TYPE[/size]".
void StartCueTrack(const QString& rest, const QString& line, const TImage& image, TTrackImageData& track) {
    track = TTrackImageData();
    track.FileName = image.FileName;
    track.FileType = image.Type;
    const QStringList words = rest.split(' ', Qt::SkipEmptyParts);
    if (words.size() != 2)
        throw ECueError("\"" + line + "\" is not of the form TRACK nn TYPE.");
    track.TrackNumber = ParseNumber(words[0], line);
    if (track.TrackNumber < 1 || track.TrackNumber > 99)
        throw ECueError("\"" + line + "\": track numbers run from 1 to 99.");
    QString type = words[1];
    track.SectorSize = RawSectorSize;
    if (qsizetype slash = type.indexOf('/'); slash >= 0) {
        track.SectorSize = ParseNumber(type.mid(slash + 1), line);
        type = type.left(slash);
    }
    track.Mode = type.left(1).toUpper() + type.mid(1).toLower();
    if (!SupportedTrack(track.Mode, track.SectorSize))
        throw ECueError("\"" + line + "\": tracks of this mode and sector size cannot be burned.");
}

// Adds "nn mm:ss:ff" as the next index; Start holds its position in the file for now.
void AddCueIndex(const QString& rest, const QString& line, TTrackImageData& track) {
    const QStringList words = rest.split(' ', Qt::SkipEmptyParts);
    if (words.size() != 2)
        throw ECueError("\"" + line + "\" is not of the form INDEX nn mm:ss:ff.");
    int number = ParseNumber(words[0], line);
    std::int32_t start = CueTimeToFrames(words[1]);
    if (track.IndexCount == MaxTrackIndexes)
        throw ECueError("Track " + QString::number(track.TrackNumber) + " has more than " +
                        QString::number(MaxTrackIndexes) + " indexes.");
    if (number > 99 ||
        (track.IndexCount > 0 && (number <= track.Indexes[std::size_t(track.IndexCount - 1)].Number ||
                                  start < track.Indexes[std::size_t(track.IndexCount - 1)].Start)))
        throw ECueError("\"" + line + "\" does not follow the index before it.");
    track.Indexes[std::size_t(track.IndexCount++)] = {number, start, 0, 0};
    if (number == 0)
        track.HasIndex0 = 1;
}

void CheckTrackIndexes(const TTrackImageData& track) {
    for (int i = 0; i < track.IndexCount; ++i)
        if (track.Indexes[std::size_t(i)].Number == 1)
            return;
    throw ECueError("Track " + QString::number(track.TrackNumber) + " has no INDEX 01.");
}

QString TrackName(const TTrackImageData& track) {
    return "Track " + QString::number(track.TrackNumber);
}

// Byte ranges and sector counts of a segment's tracks from their first index positions and
// the image size. The first track starts at its first index (the sheet may skip the head
// of the file), later tracks where the one before ended.
void ComputeTrackExtents(TCueTrackList& tracks, const TImage& image) {
    std::int64_t sectorsSoFar = 0, bytesSoFar = 0;
    const std::size_t last = tracks.size() - 1;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        TTrackImageData& track = tracks[t];
        const std::int64_t size = track.SectorSize, first = track.Indexes[0].Start;
        if (t < last)
            track.EndSector = tracks[t + 1].Indexes[0].Start;
        if (t == 0) {
            track.FileOffset = first * size;
            sectorsSoFar = track.EndSector;
            bytesSoFar = sectorsSoFar * size;
        } else {
            track.FileOffset = bytesSoFar;
        }
        if (t == last) {
            std::int64_t end =
                t == 0 ? RoundDivHalfEven(image.Size, size)
                       : sectorsSoFar +
                             RoundDivHalfEven(std::max<std::int64_t>(image.Size - bytesSoFar, 0), size);
            if (end > INT32_MAX)
                throw ECueError("\"" + image.FileName + "\" is too large for a CD.");
            track.EndSector = std::int32_t(end);
            bytesSoFar = track.FileOffset + (end - first) * size;
        } else if (t > 0) {
            bytesSoFar += (track.EndSector - first) * size;
            sectorsSoFar += track.EndSector - first;
        }
        track.SectorCount = std::int32_t(track.EndSector - first);
        if (track.SectorCount <= 0 || track.FileOffset >= image.Size || (t < last && bytesSoFar > image.Size))
            throw ECueError(TrackName(track) + " lies outside its file \"" + image.FileName +
                            "\" or holds no sectors.");
        // The last sector of the last track may be partly past the end of the file (the
        // sector count is rounded to nearest): its data ends with the file, and the burn
        // fills the rest of that sector with zeros.
        track.DataSize = std::min(std::int64_t(track.SectorCount) * size, image.Size - track.FileOffset);
        track.EndOffset = track.FileOffset + track.DataSize;
        // Offsets so far are within the sectors of the image; make them offsets in its file.
        track.FileOffset += image.Offset;
        track.EndOffset += image.Offset;
    }
}

// Turns index positions into distances from the index before, and each index's length.
void ComputeIndexLengths(TTrackImageData& track) {
    for (int i = track.IndexCount - 1; i > 0; --i)
        track.Indexes[std::size_t(i)].Start -= track.Indexes[std::size_t(i - 1)].Start;
    track.Indexes[0].Start = 0;
    std::int32_t before = 0;
    for (int i = 0; i + 1 < track.IndexCount; ++i) {
        track.Indexes[std::size_t(i)].Length = track.Indexes[std::size_t(i + 1)].Start;
        before += track.Indexes[std::size_t(i)].Length;
    }
    TTrackIndex& lastIndex = track.Indexes[std::size_t(track.IndexCount - 1)];
    lastIndex.Length = track.SectorCount - before;
    if (lastIndex.Length <= 0)
        throw ECueError(TrackName(track) + ": INDEX " + QString::number(lastIndex.Number) +
                        " lies at or past the end of the track.");
}
} // namespace

std::int32_t CueTimeToFrames(const QString& time) {
    static const QRegularExpression form(QStringLiteral("^(\\d{1,4}):(\\d{1,2}):(\\d{1,2})$"));
    QRegularExpressionMatch match = form.match(time);
    int m = 0, s = 60, f = 75;
    if (match.hasMatch()) {
        m = match.captured(1).toInt();
        s = match.captured(2).toInt();
        f = match.captured(3).toInt();
    }
    if (s >= 60 || f >= FramesPerSecond)
        throw ECueError("\"" + time + "\" is not a time of the form mm:ss:ff.");
    return m * FramesPerMinute + s * FramesPerSecond + f;
}

bool ParseCueSegment(const QStringList& segment, const QString& cueFolder, TCueTrackList& tracks) {
    TImage image;
    TTrackImageData current;
    bool started = false;
    for (const QString& line : segment) {
        QString keyword, rest;
        SplitKeyword(line, keyword, rest);
        if (keyword == QLatin1String("FILE")) {
            if (!OpenCueImageFile(rest, line, cueFolder, image))
                return true;
        } else if (keyword == QLatin1String("TRACK")) {
            if (started)
                tracks.push_back(current);
            started = true;
            StartCueTrack(rest, line, image, current);
        } else if (keyword == QLatin1String("INDEX") || keyword == QLatin1String("PREGAP") ||
                   keyword == QLatin1String("POSTGAP")) {
            if (!started)
                throw ECueError("\"" + line + "\" comes before the first TRACK of its FILE.");
            if (keyword == QLatin1String("INDEX"))
                AddCueIndex(rest, line, current);
            else
                (keyword == QLatin1String("PREGAP") ? current.Pregap : current.Postgap) =
                    CueTimeToFrames(rest);
        }
    }
    if (!started)
        return false; // a FILE without tracks adds nothing
    tracks.push_back(current);
    for (const TTrackImageData& track : tracks)
        CheckTrackIndexes(track);
    ComputeTrackExtents(tracks, image);
    for (TTrackImageData& track : tracks)
        ComputeIndexLengths(track);
    return false;
}

bool ParseCueFile(const QString& cueFileName, std::vector<TCueTrackList>& result) {
    result.clear();
    QFile file(cueFileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ShowError("Unable to load Cue file.  An error has trying to open " + cueFileName + ".");
        return true;
    }
    // Cut the sheet into segments, each starting at a FILE line. Lines before the first
    // FILE line belong to no track.
    std::vector<QStringList> segments;
    bool anyTrack = false;
    const QStringList lines = DecodeText(file.readAll()).split('\n');
    for (const QString& raw : lines) {
        QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        QString keyword, rest;
        SplitKeyword(line, keyword, rest);
        if (keyword == QLatin1String("CATALOG"))
            continue;
        if (keyword == QLatin1String("FILE"))
            segments.emplace_back();
        if (segments.empty())
            continue;
        segments.back() << line;
        anyTrack = anyTrack || keyword == QLatin1String("TRACK");
    }
    const QString cueFolder = QFileInfo(cueFileName).absolutePath() + '/';
    try {
        if (!anyTrack)
            throw ECueError(QStringLiteral("The sheet holds no TRACK."));
        for (const QStringList& segment : segments) {
            result.emplace_back();
            ParseCueSegment(segment, cueFolder, result.back());
        }
    } catch (const ECueError& error) {
        result.clear();
        ShowError("Unable to import the Cue file " + cueFileName + ".  " +
                  QString::fromStdString(error.what()));
        return true;
    }
    return false;
}
