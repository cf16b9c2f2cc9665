/*
 * Works out from a parsed CUE sheet which sectors of which file, and which gaps, make up the disc.
 * OpenCueFiles finds and checks the files and notes where their sector data lies; CueRuns cuts
 * each file into runs of one track's sectors; LayOutCueDisc puts the runs one after another, adds
 * the gaps that no file holds, and sets the tracks' addresses and the lead-out. PartAt then finds
 * the part at an address. The stages refer to files, tracks and runs by index, so the vectors have
 * to keep their order in between. What cannot be laid out ends in an ECueError.
 */
#include "platform/cue/CueLayout.h"

#include "platform/cue/WaveData.h"
#include "platform/runtime/FileLookup.h"
#include "platform/runtime/Rounding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// 5,999 seconds of 75 frames plus 74 make 449,999, less the 150 frames that lie before address 0.
constexpr std::int32_t LastLba = 449849; // 99:59:74
constexpr std::int32_t StandardPregap = 150;

QString InQuotes(const QString& text) {
    return "\"" + text + "\"";
}

// What the stat of a path that is not a regular file shows it to be.
QString KindOf(const struct stat& info) {
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("a folder");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return QStringLiteral("a device");
    return QStringLiteral("no regular file");
}

// Never returns, so the code after a failed check can rely on what was checked.
[[noreturn]] void Refuse(const TCueSheet& sheet, const TCueFile& file, const QString& reason) {
    throw ECueError(sheet.Path, file.Line, reason);
}

// The message names both paths when the one found differs from the name in the sheet, as after a
// search beside the sheet.
void CheckRegular(const TCueSheet& sheet, const TCueFile& file, const QString& path,
                  const struct stat& info) {
    if (S_ISREG(info.st_mode))
        return;
    if (path == file.Name)
        Refuse(sheet, file, InQuotes(path) + " is " + KindOf(info) + ", not a file of sectors");
    Refuse(sheet, file, InQuotes(file.Name) + " leads to " + InQuotes(path) + ", which is " + KindOf(info));
}

QString Sectors(std::int64_t count) {
    return QLocale(QLocale::English).toString(count) + (count == 1 ? " sector" : " sectors");
}
} // namespace

// Looks for the path as written, taken from the sheet's folder if relative, then for the bare file
// name beside the sheet. For /music/a.cue and D:\rips\a.wav that means /music/D:/rips/a.wav, then
// /music/a.wav. Empty means not found; an exact match that is no regular file throws.
QString FindCueFile(const TCueSheet& sheet, const TCueFile& file) {
    // No name on disk holds a NUL; the system calls below would read only the part before it
    // and so find another file than the one written.
    if (file.Name.contains(QChar(0)))
        return {};
    const QString written = QString(file.Name).replace('\\', '/');
    const QString folder = QFileInfo(sheet.Path).absolutePath() + '/';
    QStringList candidates = {QDir::cleanPath(QDir::isAbsolutePath(written) ? written : folder + written)};
    const QString beside = QDir::cleanPath(folder + QFileInfo(written).fileName());
    if (!candidates.contains(beside))
        candidates << beside;
    for (const QString& candidate : candidates) {
        struct stat info {};
        if (::stat(QFile::encodeName(candidate).constData(), &info) == 0) {
            CheckRegular(sheet, file, candidate, info);
            return candidate;
        }
    }
    // Runs only once neither candidate exists as spelled, so an exact name beside the sheet wins
    // over a looser match of the written path. OpenCueFile checks the kind of what is returned
    // here.
    for (const QString& candidate : candidates)
        if (const QString found = ExistingFile(candidate); !found.isEmpty())
            return found;
    return {};
}

TCueFileData OpenCueFile(const TCueSheet& sheet, const TCueFile& file, const QString& path) {
    // Opened without waiting (a pipe put in the file's place would block) and checked once
    // open, so that what is read is the regular file that was checked.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        Refuse(sheet, file, InQuotes(path) + " cannot be read");
    struct stat info {};
    // Nothing owns the descriptor yet, so it is closed before the throw.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        CheckRegular(sheet, file, path, info);
        Refuse(sheet, file, InQuotes(path) + " cannot be read");
    }
    QFile opened;
    // From here on the QFile owns the descriptor, so the throws below close it too.
    opened.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    TCueFileData data;
    data.Path = path;
    data.Size = opened.size();
    if (file.Type == QLatin1String("WAVE")) {
        const std::optional<TWaveData> wave = ReadWaveData(opened);
        if (!wave)
            Refuse(sheet, file, InQuotes(file.Name) + " is not a WAVE file with a format and a data chunk");
        if (!wave->CDAudio)
            Refuse(sheet, file,
                   InQuotes(file.Name) + " holds " + wave->Format +
                       " audio; a CUE sheet's WAVE files must hold 44,100 Hz 16-bit stereo PCM");
        // Narrows the data to the audio, so that the header and other chunks do not count as
        // sectors.
        data.Offset = wave->Offset;
        data.Size = wave->Size;
    }
    return data;
}

// Keeps the order of sheet.Files, so one index means the same file in both.
std::vector<TCueFileData> OpenCueFiles(const TCueSheet& sheet) {
    std::vector<TCueFileData> files;
    for (const TCueFile& file : sheet.Files) {
        const QString path = FindCueFile(sheet, file);
        if (path.isEmpty())
            Refuse(sheet, file, "The file " + InQuotes(file.Name) + " is missing");
        files.push_back(OpenCueFile(sheet, file, path));
    }
    return files;
}

// Each run goes from one track's first index to the next one's, the last to the end of the file.
// With 1,000 sectors and tracks starting at 0 and 400, the runs are 0..399 and 400..999. Every
// track needs at least one index.
std::vector<TCueRun> CueRuns(const TCueSheet& sheet, const std::vector<TCueFileData>& files) {
    std::vector<TCueRun> runs;
    const int trackCount = int(sheet.Tracks.size());
    for (int f = 0; f < int(files.size()) && f < int(sheet.Files.size()); ++f) {
        const TCueFileData& data = files[std::size_t(f)];
        if (data.Size < 0)
            continue;
        const TCueFile& file = sheet.Files[std::size_t(f)];
        // Where runs begin in the file: at 0 for the track going on from the file before (or
        // the lead), then at each track's first index.
        std::vector<TCueRun> fileRuns;
        // The last track that began in an earlier file, or -1.
        int before = -1;
        for (int t = 0; t < trackCount; ++t) {
            const TCueIndex& first = sheet.Tracks[std::size_t(t)].Indexes.front();
            if (first.File < f)
                before = t;
            if (first.File != f)
                continue;
            // Sectors ahead of the first track that starts here belong to the track before; with
            // none before, they become a lead run under the coming track.
            if (fileRuns.empty() && first.Position > 0)
                fileRuns.push_back({before < 0 ? t : before, before < 0, f, 0, 0, 0, 0});
            fileRuns.push_back({t, false, f, first.Position, 0, 0, 0});
        }
        if (fileRuns.empty()) // only a track going on from the file before
            fileRuns.push_back({before, false, f, 0, 0, 0, 0});
        // Summed run by run because tracks in one file can differ in sector size: after 100
        // sectors of 2,048 bytes the next track starts at byte 204,800, whatever its own size.
        std::int64_t offset = 0;
        for (std::size_t r = 0; r < fileRuns.size(); ++r) {
            TCueRun& run = fileRuns[r];
            const TCueTrack& track = sheet.Tracks[std::size_t(run.Track)];
            const std::int64_t size = track.SectorSize;
            run.Offset = data.Offset + offset;
            // An offset equal to the size passes; a last run then gets no frames and its index
            // fails the check below.
            if (offset > data.Size)
                throw ECueError(sheet.Path, track.Indexes.front().Line,
                                QString("Track %1 starts past the end of %2, which holds %3")
                                    .arg(track.Number)
                                    .arg(InQuotes(data.Path), Sectors(RoundDivHalfEven(data.Size, size))));
            if (r + 1 < fileRuns.size()) {
                run.Frames = fileRuns[r + 1].First - run.First;
                run.Bytes = std::min(run.Frames * size, data.Size - offset);
            } else {
                // A partial sector at the end is rounded: 25,000 bytes at 2,352 are 10.6 sectors,
                // so Frames is 11 while Bytes stays 25,000; 24,000 bytes give 10 frames and 23,520
                // bytes.
                const std::int64_t frames = RoundDivHalfEven(data.Size - offset, size);
                // Compared in 64 bits, before the cast to 32 could cut the number.
                if (frames > LastLba)
                    throw ECueError(sheet.Path, file.Line, InQuotes(data.Path) + " is too large for a disc");
                run.Frames = std::int32_t(frames);
                run.Bytes = std::min(run.Frames * size, data.Size - offset);
            }
            offset += run.Frames * size;
        }
        // An index at or past the end of the file: so also a track that would hold no sector.
        const std::int32_t end = fileRuns.back().First + fileRuns.back().Frames;
        for (const TCueTrack& track : sheet.Tracks)
            for (const TCueIndex& index : track.Indexes)
                if (index.File == f && index.Position >= end)
                    throw ECueError(
                        sheet.Path, index.Line,
                        QString("INDEX %1 of track %2 lies at or past the end of %3, which holds %4")
                            .arg(index.Number, 2, 10, QChar('0'))
                            .arg(track.Number)
                            .arg(InQuotes(data.Path), Sectors(end)));
        // A run is empty when two tracks start at the same position; a track left without any run
        // is reported by LayOutCueDisc.
        for (const TCueRun& run : fileRuns)
            if (run.Frames > 0)
                runs.push_back(run);
    }
    return runs;
}

const TCueDiscPart* TCueDiscMap::PartAt(std::int32_t lba) const {
    if (lba < 0 || lba >= LeadOut)
        return nullptr;
    // Parts are in address order without holes, so the one before the first that starts after lba
    // holds it: with parts at 0 and 400, 399 gives the first and 400 the second. The pointer leads
    // into Parts and lasts only while that is unchanged.
    auto after =
        std::upper_bound(Parts.begin(), Parts.end(), lba,
                         [](std::int32_t value, const TCueDiscPart& part) { return value < part.Lba; });
    return after == Parts.begin() ? nullptr : &*(after - 1);
}

TCueDiscMap LayOutCueDisc(const TCueSheet& sheet, const std::vector<TCueRun>& runs) {
    TCueDiscMap disc;
    const std::size_t trackCount = sheet.Tracks.size();
    disc.Tracks.resize(trackCount);
    // A track can go on through several files; its postgap and end have to wait for its last run.
    std::vector<int> lastRun(trackCount, -1);
    for (int r = 0; r < int(runs.size()); ++r)
        if (!runs[std::size_t(r)].Lead)
            lastRun[std::size_t(runs[std::size_t(r)].Track)] = r;
    std::vector<bool> started(trackCount, false);
    std::int64_t cursor = 0;
    // Appends at cursor, the next free address. Empty gaps leave no part, and run -1 marks sectors
    // that no file holds. The cursor may reach LastLba + 1, since the lead-out follows the last
    // sector.
    auto add = [&](std::int64_t frames, int track, int run) {
        if (frames > 0)
            disc.Parts.push_back({std::int32_t(cursor), std::int32_t(frames), track, run});
        cursor += frames;
        if (cursor > LastLba + 1)
            throw ECueError(sheet.Path, 0,
                            QStringLiteral("The disc runs past 99:59:74, the end of any disc"));
    };
    for (int r = 0; r < int(runs.size()); ++r) {
        const TCueRun& run = runs[std::size_t(r)];
        const TCueTrack& track = sheet.Tracks[std::size_t(run.Track)];
        TCueDiscTrack& placed = disc.Tracks[std::size_t(run.Track)];
        if (!run.Lead && !started[std::size_t(run.Track)]) {
            started[std::size_t(run.Track)] = true;
            placed.Pregap = std::int32_t(cursor);
            // For the first track 150 sectors already lie before address 0, so only the excess
            // takes up addresses: a pregap of 225 adds 75, one of 150 or less nothing.
            add(run.Track == 0 ? std::max(0, track.Pregap - StandardPregap) : track.Pregap, run.Track, -1);
        }
        // INDEX 01 of the track, where it lies in this run.
        for (const TCueIndex& index : track.Indexes)
            if (!run.Lead && index.Number == 1 && index.File == run.File && index.Position >= run.First &&
                index.Position < run.First + run.Frames)
                placed.Start = std::int32_t(cursor + index.Position - run.First);
        // Has to follow the search for INDEX 01, which counts from the run's first address: with
        // cursor 575, First 400 and the index at 432, Start is 607.
        add(run.Frames, run.Track, r);
        if (r == lastRun[std::size_t(run.Track)]) {
            add(track.Postgap, run.Track, -1);
            // One past the track's last sector, postgap included.
            placed.End = std::int32_t(cursor);
        }
    }
    // A lead run does not count as a start, so a track with nothing else is refused too.
    for (std::size_t t = 0; t < trackCount; ++t)
        if (!started[t])
            throw ECueError(sheet.Path, sheet.Tracks[t].Line,
                            QString("Track %1 lies in no file").arg(sheet.Tracks[t].Number));
    disc.LeadOut = std::int32_t(cursor);
    return disc;
}
