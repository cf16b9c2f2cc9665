/*
 * Drives the rip library from one object: the constructor starts it and reads the drive parameters
 * and the track list, the setters edit the shared CDParams block, and RipRange sends that block
 * through WriteParameters before it opens the ripper. RipTrack turns a track number into a sector
 * range for RipRange. There each chunk goes either straight to the file or through FCoder, and the
 * result takes its final name only at the end. Errors during the rip are held until encoder,
 * ripper and file are closed, then thrown.
 */
#include "ripper/CDRIP.h"

#include "engine/cdtools/WindowsWav.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/AtomicFile.h"

#include <QFile>
#include <cstring>
#include <exception>

TCDROMParams CDParams;

namespace {

// Writes all of the bytes or raises "Write error".
void WriteAll(QFile& file, const void* data, std::int64_t size) {
    // A short write counts as a failure too; a size of zero writes nothing and succeeds.
    if (size > 0 && file.write(static_cast<const char*>(data), size) != size)
        throw ECDRIPError("Write error");
}

} // namespace

int OutputChannels(TOutputFormat format) {
    // Relies on the enum's order, stereo before mono for each rate: STEREO22050 is 2 and gives 2
    // channels, MONO11025 is 5 and gives 1.
    return format % 2 == 0 ? 2 : 1;
}

int OutputSampleRate(TOutputFormat format) {
    return format <= MONO44100 ? 44100 : format <= MONO22050 ? 22050 : 11025;
}

void TDriveTableClass::Assign(const TCRDriveTable& table) {
    DriveType = TDriveType(table.DriveType);
    ReadMethod = TReadMethod(table.ReadMethod);
    SetSpeed = TSetSpeed(table.SetSpeed);
    Endian = TEndian(table.Endian);
    EnableMode = TEnableMode(table.EnableMode);
    Density = table.Density;
    Atapi = table.Atapi != 0;
}

TCDRIP::TCDRIP(QObject* owner) : QObject(owner) {
    try {
        Version = QString::number(CR_GetCDRipVersion());
        // After a failed start the object still exists, with no tracks and FCDRomNum at -1.
        if (CR_Init() == CR_ERROR)
            return;
        if (CR_GetCDROMParameters(&CDParams) != CR_ERROR) {
            FCDRomNum = CR_GetActiveCDROM();
            ReadParameters();
            FJitterCorrect = true;
            CDParams.JitterCorrection = -1;
        }
        ReadTracks();
    } catch (const std::exception&) {
        throw ECDRIPError("Initialization failure");
    }
}

TCDRIP::~TCDRIP() = default;

void TCDRIP::ReadParameters() {
    FDriveTable.Assign(CDParams.DriveTable);
    FOutputFormat = TOutputFormat(CDParams.OutputFormat);
    Speed = CDParams.SpeedFactor;
}

void TCDRIP::ReadTracks() {
    // When the table of contents can't be read, the former track list stays as it was.
    if (CR_ReadToc() == CR_ERROR)
        return;
    FTracks.clear();
    FTrackCount = CR_GetNumTocEntries();
    for (int i = 0; i < FTrackCount; ++i) {
        // A track's end comes from the start of the entry behind it, so the last track reads the
        // entry at index FTrackCount. Starts of 0 and 15000 give the first track the sectors 0 to
        // 14999.
        const TCRTocEntry entry = CR_GetTocEntry(i), next = CR_GetTocEntry(i + 1);
        auto track = std::make_unique<CDRIP::TTrack>();
        track->Number = i + 1;
        track->StartSector = entry.StartSector;
        track->EndSector = next.StartSector - 1;
        track->Kind = entry.Flag == 0x10 ? "Audio" : "Data";
        FTracks.push_back({QString("Track%1").arg(i + 1, 2, 10, QChar('0')), std::move(track)});
    }
}

void TCDRIP::SetCoder(TLameCoder* value) {
    FCoder = value;
    ApplyCoderFormat();
}

void TCDRIP::SetCDRomNum(int value) {
    if (value == FCDRomNum)
        return;
    try {
        // FCDRomNum and the mirrored parameters change only when both calls succeed; the track
        // list is read again either way.
        if (CR_SetActiveCDROM(value) != CR_ERROR && CR_GetCDROMParameters(&CDParams) != CR_ERROR) {
            ReadParameters();
            FCDRomNum = value;
        }
        ReadTracks();
    } catch (const std::exception&) {
        throw ECDRIPError("Initialization failure");
    }
}

void TCDRIP::SetOutputFormat(TOutputFormat value) {
    if (value == FOutputFormat)
        return;
    // Changes only the block in memory; the library gets it with the next WriteParameters, which
    // RipRange calls itself.
    CDParams.OutputFormat = value;
    FOutputFormat = value;
    ApplyCoderFormat();
}

void TCDRIP::SetJitterCorrect(bool value) {
    if (value == FJitterCorrect)
        return;
    FJitterCorrect = value;
    CDParams.JitterCorrection = value ? -1 : 0;
}

void TCDRIP::ApplyCoderFormat() {
    // FOutputFormat may be an unchecked cast of the library's value, so one beyond the enum leaves
    // the coder as it is.
    if (!FCoder || FOutputFormat > MONO11025)
        return;
    FCoder->SetMode(OutputChannels(FOutputFormat) == 2 ? STEREO : MONO);
    FCoder->SetSampleRate(std::uint32_t(OutputSampleRate(FOutputFormat)));
}

bool TCDRIP::WriteParameters() {
    try {
        return CR_SetCDROMParameters(&CDParams) != CR_ERROR;
    } catch (const std::exception&) {
        throw ECDRIPError("Error setting parameters");
    }
}

void TCDRIP::RipTrack(int TrackNum, const QString& FileName) {
    ReadTracks();
    if (TrackNum < 1 || TrackNum > int(FTracks.size()))
        throw ECDRIPError(QString("Track %1 is not on the disc").arg(TrackNum).toStdString());
    if (OnBeginTrack)
        OnBeginTrack(this, std::uint16_t(TrackNum));
    const CDRIP::TTrack& track = *FTracks[std::size_t(TrackNum - 1)].Track;
    // The sectors are passed by value, so a track list rebuilt while the rip processes messages
    // can't change its range. When RipRange throws, OnEndTrack isn't called; after a cancel it is.
    RipRange(track.StartSector, track.EndSector, FileName);
    if (OnEndTrack)
        OnEndTrack(this, std::uint16_t(TrackNum));
}

void TCDRIP::RipRange(std::int32_t StartSector, std::int32_t EndSector, const QString& FileName) {
    // ProcessMessages in the loop below can lead back here before the first rip has ended.
    if (FRipping)
        throw ECDRIPError("A rip is already running");
    if (!WriteParameters())
        throw ECDRIPError("Invalid CD-ROM parameters");
    FCancel = false;
    FKeepPart = true;
    FJitterList.clear();
    std::int32_t bufferSize = 0;
    if (CR_OpenRipper(&bufferSize, StartSector, EndSector) == CR_ERROR)
        throw ECDRIPError("Unable to open the rip range");
    FRipping = true;

    const QString name = Encode ? ChangeFileExt(FileName, ".mp3") : FileName;
    const int channels = OutputChannels(FOutputFormat), rate = OutputSampleRate(FOutputFormat);
    const int sectorBytes = CR_BytesPerSector(FOutputFormat);
    const bool header = WriteWAV && !Encode;
    // Written beside its name, which it takes when it is kept: a file of that name stays as
    // it was until then, and for good when the rip fails.
    TSideFile side(name);
    // The result is tested only inside the try, so that a failure here also passes through the
    // cleanup that closes the ripper.
    const bool placed = side.Open(false);
    QFile file(side.TempPath());
    bool encoding = false;
    std::vector<std::uint8_t> rip, mp3;
    std::int64_t dataBytes = 0, unreadable = 0;
    int status = CR_OK;
    std::exception_ptr failure;
    try {
        if (!placed || !file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            throw ECDRIPError("Write error");
        if (header) {
            TWavHeader wav;
            // Written with a data size of 0 to hold the place; RewriteWavSizes fills in the sizes
            // after the last chunk.
            BuildWavHeader(rate, 16, 0, wav, std::uint16_t(channels));
            if (!WriteWavHeader(file, wav))
                throw ECDRIPError("Write error");
        }
        std::size_t chunkBytes = 0;
        if (Encode) {
            if (!FCoder)
                throw ECDRIPError("No encoder for the MP3 rip");
            if (const BE_ERR result = FCoder->InitStream(std::uint32_t(rate), std::uint32_t(channels));
                result != BE_ERR_SUCCESSFUL)
                throw ELameError(QStringLiteral("beInitStream failed ") + QString::number(result));
            // Set only once InitStream has succeeded, since the cleanup below closes the stream
            // when this is on.
            encoding = true;
            mp3.resize(FCoder->MP3BufferSize);
            chunkBytes = std::size_t(FCoder->Samples) * 2;
        }
        // Room for a full library chunk behind the carry, which is always shorter than one encoder
        // chunk.
        rip.resize(std::size_t(bufferSize) + chunkBytes);
        std::size_t carry = 0;
        auto encode = [&](const std::uint8_t* pcm, std::size_t bytes) {
            std::uint32_t written = 0;
            if (const BE_ERR result = FCoder->EncodeChunk(reinterpret_cast<const std::int16_t*>(pcm),
                                                          std::uint32_t(bytes / 2), mp3.data(), written);
                result != BE_ERR_SUCCESSFUL)
                throw ELameError(QStringLiteral("beEncodeChunk failed ") + QString::number(result));
            WriteAll(file, mp3.data(), written);
        };
        do {
            if (FCancel)
                break;
            std::int32_t read = 0;
            // Reads behind the bytes left over from the last round, so the encoder sees one
            // unbroken stream. An unreadable chunk doesn't end the loop, only CR_DONE, a cancel or
            // an exception does.
            status = CR_RipChunk(rip.data() + carry, &read);
            if (status == CR_ERROR) {
                // Silence of the lost chunk's length keeps the file's timing.
                std::memset(rip.data() + carry, 0, std::size_t(read));
                unreadable += sectorBytes > 0 ? read / sectorBytes : 0;
            }
            if (encoding) {
                // With a carry of 1000, 9000 bytes read and a chunkBytes of 4608, total is 10000:
                // two chunks are encoded and 784 bytes carried over.
                const std::size_t total = carry + std::size_t(read), chunks = total / chunkBytes;
                for (std::size_t c = 0; c < chunks; ++c)
                    encode(rip.data() + c * chunkBytes, chunkBytes);
                carry = total - chunks * chunkBytes;
                // With no full chunk, source and destination are the same bytes, which memmove
                // allows and memcpy doesn't.
                std::memmove(rip.data(), rip.data() + chunks * chunkBytes, carry);
            } else {
                WriteAll(file, rip.data(), read);
                dataBytes += read;
            }
            if (status == CR_JITTER) {
                std::int32_t a = 0, b = 0;
                CR_GetLastJitterErrorPosition(&a, &b);
                FJitterList << QString("%1 %2").arg(std::uint32_t(a)).arg(std::uint32_t(b));
            }
            if (OnProgress)
                OnProgress(this, std::uint16_t(CR_GetPercentCompleted()));
            // A cancel arrives here and is seen at the top of the loop. If this chunk was the
            // last, CR_DONE ends the loop first and the rip counts as complete, even with
            // FKeepPart off.
            ProcessMessages();
        } while (status != CR_DONE);
        // The end of the track is encoded too, however short.
        if (encoding && carry > 0)
            encode(rip.data(), carry);
    } catch (...) {
        failure = std::current_exception();
    }
    if (encoding) {
        std::uint32_t written = 0;
        // Runs after a failure or cancel too, as the stream is open either way. The flushed bytes
        // must be written before the seek to 0 below, which moves the write position.
        FCoder->DeinitStream(mp3.data(), written);
        try {
            WriteAll(file, mp3.data(), written);
            // The stream's first frame held the place of the VBR header, which only now
            // knows the frame count and the seek table.
            const QByteArray tag =
                FCoder->WriteVBRHeader() && !failure ? FCoder->LameTagFrame() : QByteArray();
            if (!tag.isEmpty() && !(file.seek(0) && file.write(tag) == tag.size()))
                throw ECDRIPError("Write error");
        } catch (...) {
            // The first failure is the one reported; a later one doesn't replace it.
            if (!failure)
                failure = std::current_exception();
        }
        FCoder->CloseStream();
    }
    FJitterErrors = CR_GetNumberOfJitterErrors();
    CR_CloseRipper();
    // The header tells what the file really holds, also after a cancel.
    if (header && file.isOpen() && !RewriteWavSizes(file, dataBytes) && !failure)
        failure = std::make_exception_ptr(ECDRIPError("Write error"));
    file.close();
    // Cleared before anything is thrown again, so a failed rip doesn't block the next.
    FRipping = false;
    // Only a complete rip or a cancelled one that is to be kept takes the final name; after a
    // failure Commit is never called.
    if (!failure && (status == CR_DONE || FKeepPart) && !side.Commit())
        failure = std::make_exception_ptr(ECDRIPError("Write error"));
    if (failure)
        std::rethrow_exception(failure);
    if (status != CR_DONE && !FKeepPart)
        return;
    if (!FJitterList.isEmpty())
        WriteFileAtomically(ChangeFileExt(name, ".jitt"), (FJitterList.join('\n') + '\n').toUtf8());
    // Thrown after the file and its jitter list are in place, so here the caller gets an exception
    // although the rip was kept.
    if (unreadable > 0)
        throw ECDRIPError(
            QString("Unreadable audio: %1 sectors were written as silence").arg(unreadable).toStdString());
}
