#pragma once
// File information for the playlist: one MPEG audio file's first frame header, "Xing"
// frame count, ID3v1 fields, size, date and duration (TMPEGAudio), and a list of such
// files (TMPEGAudioList). After a read each file expands its document template.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TMPEGAudio;

// The unit's version text.
extern const char* const MPEGInfoVersion;

// Answers a failed read: 2 cancel, 4 retry, 5 ignore.
using TMPEGErrorEvent = std::function<int(TMPEGAudio* item)>;
// The default: the box "Error openning file: " + name with Cancel, Retry and Ignore.
int MPEGErrorBox(TMPEGAudio* item);

struct TMPEGData {
    QString Header;               // "TAG" when a tag was read, "BAD" after a reset
    QString Title, Artist, Album; // up to 30 characters
    QString Year;                 // 4 characters
    QString Comment;              // up to 30 characters
    std::uint8_t Genre = 255;
    std::uint8_t Track = 0;
    std::int64_t Duration = 0;   // seconds
    std::int64_t FileLength = 0; // bytes
    std::uint8_t Version = 0;    // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5, 0 none
    std::uint8_t Layer = 0;      // 1..3, 0 none
    std::int32_t SampleRate = 0; // Hz
    std::int32_t BitRate = 0;    // kbit/s; -1 for a file with a "Xing" frame
    std::uint8_t Mode = 0;       // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
    bool Copyright = false, Original = false, ErrorProt = false, Padding = false;
    std::int32_t FrameLength = 0; // bytes (the average for a "Xing" file)
};

class TMPEGAudio {
public:
    TMPEGAudio();

    TMPEGData Data;
    std::int32_t FileDate = 0;
    int FileAttr = 0;
    QString VolumeLabel;
    std::int64_t ScanLimit = 0; // 0: the whole file may be searched for the first frame
    QString DefaultArtist = QStringLiteral("Unknown Artist");
    QString DefaultTitle = QStringLiteral("Unknown Title");
    bool AutoRead = true;
    TMPEGErrorEvent OnError = MPEGErrorBox;
    std::int64_t FirstFramePosition = -1;
    QString Template;  // the per-file template
    QString Expansion; // its expansion after the last read

    QString FileName() const { return FFileName; }
    // Stores the name and, when AutoRead, reads the file.
    void SetFileName(const QString& value);
    // 0 when a valid file was read; else the error callback's answer, or -1 without one.
    int ReadFile();

    // Decodes a big-endian header word into the record; false when it is no header.
    bool DecodeHeader(std::uint32_t header);
    bool IsValid() const;
    bool HasTag() const { return Data.Header == QLatin1String("TAG"); }
    QString ShortFileName() const;
    QDateTime FileDateTime() const;
    QString Artist() const;
    QString Title() const;

    QString VersionText() const;
    QString LayerText() const;
    QString ModeText() const;
    QString GenreText() const;

private:
    void ResetData();
    void ReadFileFacts(const QString& path);
    int Search(const QString& path);
    QString FFileName;
};

// Genre names by genre byte 0-125 as this unit spells them; "Unknown" beyond.
QString MPEGGenreName(int genre);

class TMPEGAudioList {
public:
    QString DefaultArtist, DefaultTitle;
    std::int64_t ScanLimit = 0;
    TMPEGErrorEvent OnError = MPEGErrorBox;
    // Called after each added file; false cancels.
    std::function<bool(TMPEGAudio* item, const QString& fileName, int a, int b)> OnProgress;

    // The new item's index; -1 when the file was refused, -2 when the user cancelled.
    int AddFile(const QString& fileName);
    int Count() const { return int(FItems.size()); }
    TMPEGAudio* Items(int index) const { return FItems.at(std::size_t(index)).get(); }
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TMPEGAudio>> FItems;
};
