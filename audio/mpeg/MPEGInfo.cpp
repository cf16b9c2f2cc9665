#include "audio/mpeg/MPEGInfo.h"

#include "audio/mpeg/AudioInfo.h"
#include "audio/mpeg/MacroDefinitions.h"
#include "audio/mpeg/MpegFrameHdr.h"
#include "audio/tags/ID3Tags.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/FileAge.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QtEndian>
#include <algorithm>
#include <cmath>

const char* const MPEGInfoVersion = "MPEGInfo 1.8";

int MPEGErrorBox(TMPEGAudio* item) {
    return MessageDlg(QStringLiteral("Error openning file: ") + item->FileName(), mtError,
                      mbCancel | mbRetry | mbIgnore);
}

QString MPEGGenreName(int genre) {
    if (genre < 0 || genre > 125)
        return QStringLiteral("Unknown");
    switch (genre) {
    case 67:
        return QStringLiteral("Psychadelic");
    case 81:
        return QStringLiteral("Folk-Rock");
    case 92:
        return QStringLiteral("Progessive Rock");
    case 123:
        return QStringLiteral("A capella");
    default:
        return ID3v1GenreList().at(genre);
    }
}

namespace {

// Reads a file byte by byte through a block cache.
class TByteReader {
public:
    explicit TByteReader(QFile& file) : FFile(file) {}
    // -1 past the end.
    int At(std::int64_t pos) {
        if (pos < FBase || pos >= FBase + FBlock.size()) {
            FBase = pos;
            FBlock = FFile.seek(pos) ? FFile.read(65536) : QByteArray();
            if (FBlock.isEmpty())
                return -1;
        }
        return std::uint8_t(FBlock.at(qsizetype(pos - FBase)));
    }
    bool Word(std::int64_t pos, std::uint32_t& word) {
        word = 0;
        for (int i = 0; i < 4; ++i) {
            const int b = At(pos + i);
            if (b < 0)
                return false;
            word = word << 8 | std::uint32_t(b);
        }
        return true;
    }
    QByteArray Bytes(std::int64_t pos, std::int64_t count) {
        return FFile.seek(pos) ? FFile.read(count) : QByteArray();
    }

private:
    QFile& FFile;
    std::int64_t FBase = 0;
    QByteArray FBlock;
};

// A tag field cut at its first zero byte, without trailing zero bytes and spaces.
QString TagText(const QByteArray& tag, int offset, int length) {
    QByteArray bytes = tag.mid(offset, length);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    while (bytes.endsWith(' '))
        bytes.chop(1);
    return QString::fromLatin1(bytes);
}

bool ValidRecord(const TMPEGData& d) {
    return d.Version != 0 && d.Layer != 0 && d.BitRate != 0 && d.SampleRate > 0;
}

TMpegFrameHdr DecodedHeader(std::uint32_t word) {
    std::uint8_t bytes[4];
    qToBigEndian(word, bytes);
    TMpegFrameHdr h;
    h.Decode(bytes, 4);
    return h;
}

} // namespace

TMPEGAudio::TMPEGAudio() {
    ResetData();
}

void TMPEGAudio::ResetData() {
    Data = TMPEGData();
    Data.Header = QStringLiteral("BAD");
    Data.Title = Data.Artist = Data.Album = Data.Comment = QStringLiteral("[notag]");
    Data.Year = QStringLiteral("    ");
}

void TMPEGAudio::SetFileName(const QString& value) {
    FFileName = value;
    if (AutoRead)
        ReadFile();
}

bool TMPEGAudio::DecodeHeader(std::uint32_t header) {
    Data.Version = Data.Layer = Data.Mode = 0;
    Data.SampleRate = Data.BitRate = Data.FrameLength = 0;
    Data.Duration = 0;
    Data.Copyright = Data.Original = Data.ErrorProt = Data.Padding = false;
    if ((header >> 21) != 0x7FF)
        return false;
    const TMpegFrameHdr h = DecodedHeader(header);
    Data.Version = std::uint8_t(h.Version);
    if (Data.Version != 0) {
        Data.Layer = std::uint8_t(h.Layer());
        Data.SampleRate = std::max(h.SampleRate, 0);
        Data.ErrorProt = h.CRCExists();
        Data.Copyright = h.Copyright();
        Data.Original = h.Original();
        Data.Mode = std::uint8_t(h.ChannelMode());
        Data.Padding = h.Padding();
        Data.BitRate = std::max(h.BitRate, 0);
        Data.FrameLength = h.FrameLen;
    }
    Data.Duration = Data.BitRate != 0 ? Data.FileLength * 8 / (std::int64_t(Data.BitRate) * 1000) : 0;
    return IsValid();
}

bool TMPEGAudio::IsValid() const {
    return Data.FileLength > 5 && FileDate != 0 && ValidRecord(Data);
}

void TMPEGAudio::ReadFileFacts(const QString& path) {
    FileDate = FileAge(path);
    FileAttr = FileGetAttr(path);
    VolumeLabel = QStorageInfo(path).name().left(20);
    Data.FileLength = QFileInfo(path).size();
}

int TMPEGAudio::Search(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    if (f.size() <= 5)
        return 0;
    ReadFileFacts(path);
    TByteReader in(f);
    const std::int64_t length = Data.FileLength;
    std::int64_t start = 0;
    std::uint32_t word;
    if (!in.Word(0, word))
        return -1;
    for (;;) {
        // Slide byte by byte to the next word that decodes.
        while (!DecodeHeader(word) && start + 4 < length && (ScanLimit == 0 || start < ScanLimit)) {
            const int b = in.At(start + 4);
            if (b < 0)
                return -1;
            word = word << 8 | std::uint32_t(b);
            ++start;
            if (start % 300 == 0)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        if (!DecodeHeader(word))
            return -1;
        FirstFramePosition = start;
        const std::int64_t next = start + Data.FrameLength;
        std::uint32_t nextWord;
        TMPEGAudio probe;
        probe.Data.FileLength = length;
        probe.FileDate = FileDate;
        if (IsValid() && next < length + (Data.ErrorProt ? 2 : 0) && in.Word(next, nextWord) &&
            probe.DecodeHeader(nextWord))
            break;
        // Not confirmed: start afresh one byte further on.
        ResetData();
        ReadFileFacts(path);
        ++start;
        if (start + 4 > length || !in.Word(start, word))
            return -1;
    }

    const std::int64_t xingAt = FirstFramePosition + XingOffset(Data.Version, Data.Mode == 3);
    const QByteArray xing = in.Bytes(xingAt, 4 + 116);
    if (xing.startsWith("Xing")) {
        Data.BitRate = -1;
        const std::uint32_t flags = xing.size() >= 8 ? qFromBigEndian<quint32>(xing.constData() + 4) : 0;
        std::int64_t frames = 0;
        if ((flags & 1) && xing.size() >= 12)
            frames = qFromBigEndian<quint32>(xing.constData() + 8) & 0xFFFFFF;
        // A count the file's bytes cannot hold is cut to the most they can.
        frames = std::min(frames, DecodedHeader(word).MostFrames(length - FirstFramePosition));
        static constexpr int Samples[4] = {0, 384, 1152, 1152};
        const int spf = Data.Layer == 3 && Data.Version != 1 ? 576 : Samples[Data.Layer];
        // Without a frame count the header's frame length stands and the duration is not known.
        if (frames > 0) {
            Data.Duration = std::int64_t(std::nearbyint(double(spf) / Data.SampleRate * frames));
            Data.FrameLength = std::int32_t(length / frames);
        } else {
            Data.Duration = 0;
        }
    }

    if (length > ID3v1TagSize) {
        const QByteArray tag = in.Bytes(length - ID3v1TagSize, ID3v1TagSize);
        if (tag.size() == ID3v1TagSize && tag.startsWith("TAG")) {
            Data.Header = QStringLiteral("TAG");
            Data.Title = TagText(tag, 3, 30);
            Data.Artist = TagText(tag, 33, 30);
            Data.Album = TagText(tag, 63, 30);
            Data.Comment = TagText(tag, 97, 30);
            Data.Year = QString::fromLatin1(tag.constData() + 93, 4);
            Data.Genre = std::uint8_t(tag[127]);
            Data.Track = std::uint8_t(tag[126]);
            return 0;
        }
    }
    Data.Title = QFileInfo(path).fileName().left(30);
    return 0;
}

int TMPEGAudio::ReadFile() {
    int result;
    for (;;) {
        ResetData();
        FileDate = 0;
        FileAttr = 0;
        VolumeLabel.clear();
        FirstFramePosition = -1;
        const QString path = QFileInfo(FFileName).absoluteFilePath();
        if (QFileInfo(path).isFile()) {
            result = Search(path);
        } else {
            Data.Title = (QStringLiteral("[not found: ") + QFileInfo(FFileName).fileName() + "]").left(30);
            result = -1;
        }
        if (result != 0 && OnError) {
            result = OnError(this);
            if (result == 4)
                continue;
        }
        break;
    }
    Expansion = MacroDefinitions().Expand(Template, this, 0);
    return result;
}

QString TMPEGAudio::ShortFileName() const {
    return FFileName;
}

QDateTime TMPEGAudio::FileDateTime() const {
    return FileDateToDateTime(FileDate);
}

QString TMPEGAudio::Artist() const {
    return HasTag() || DefaultArtist.isEmpty() ? Data.Artist : DefaultArtist;
}

QString TMPEGAudio::Title() const {
    return HasTag() || DefaultTitle.isEmpty() ? Data.Title : DefaultTitle;
}

QString TMPEGAudio::VersionText() const {
    static const char* const texts[4] = {"Unknown", "1.0", "2.0", "2.5"};
    return QString::fromLatin1(texts[Data.Version & 3]);
}

QString TMPEGAudio::LayerText() const {
    static const char* const texts[4] = {"Unknown", "I", "II", "III"};
    return QString::fromLatin1(texts[Data.Layer & 3]);
}

QString TMPEGAudio::ModeText() const {
    static const char* const texts[4] = {"Stereo", "Joint-Stereo", "Dual-Channel", "Single-Channel"};
    return QString::fromLatin1(texts[Data.Mode & 3]);
}

QString TMPEGAudio::GenreText() const {
    return MPEGGenreName(Data.Genre);
}

int TMPEGAudioList::AddFile(const QString& fileName) {
    auto item = std::make_unique<TMPEGAudio>();
    item->ScanLimit = ScanLimit;
    item->OnError = OnError;
    item->DefaultArtist = DefaultArtist;
    item->DefaultTitle = DefaultTitle;
    item->AutoRead = false;
    item->SetFileName(fileName);
    const int result = item->ReadFile();
    if (result == 2)
        return -2;
    if (result != 0)
        return -1;
    FItems.push_back(std::move(item));
    if (OnProgress && !OnProgress(FItems.back().get(), fileName, Count(), 0))
        return -2;
    return Count() - 1;
}
