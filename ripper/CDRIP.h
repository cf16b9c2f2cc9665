#pragma once
// Rips audio tracks through the rip library with jitter correction and writes them to disk:
// raw PCM (behind a 44-byte WAV header when asked) or MP3 through an attached TLameCoder.
// Keeps the disc's table of contents as a list of named tracks, mirrors a few of the
// library's drive parameters, and saves the positions of mended jitter next to the file.
// A file that could not be written whole is removed.
// Everything runs in the GUI thread; between chunks a rip lets the application process
// its messages, so that a cancel command can reach it.

#include "audio/lame/LameCoder.h"
#include "platform/cdrip/CdRip_dll.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class ECDRIPError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum TOutputFormat : std::uint8_t { STEREO44100, MONO44100, STEREO22050, MONO22050, STEREO11025, MONO11025 };
enum TDriveType : std::uint8_t {
    GENERIC,
    TOSHIBA,
    TOSHIBANEW,
    IBM,
    NEC,
    DEC,
    IMS,
    KODAK,
    RICOH,
    HP,
    PHILIPS,
    PLASMON,
    GRUNDIGCDR100IPW,
    MITSUMICDR,
    PLEXTOR,
    SONY,
    YAMAHA,
    NRC,
    IMSCDD5,
    CUSTOMDRIVE
};
enum TReadMethod : std::uint8_t {
    READMMC,
    READ10,
    READNEC,
    READSONY,
    READMMC2,
    READMMC3,
    READC1,
    READC2,
    READC3
};
enum TSetSpeed : std::uint8_t {
    SPEEDNONE,
    SPEEDMMC,
    SPEEDSONY,
    SPEEDYAMAHA,
    SPEEDTOSHIBA,
    SPEEDPHILIPS,
    SPEEDNEC
};
enum TEndian : std::uint8_t { BIGENDIAN, LITTLEENDIAN };
enum TEnableMode : std::uint8_t { ENABLENONE, ENABLESTD };

// Channels and sample rate of an output format.
int OutputChannels(TOutputFormat format);
int OutputSampleRate(TOutputFormat format);

// The drive parameters as the library last reported them; changing them changes only this copy.
class TDriveTableClass {
public:
    TDriveType DriveType = GENERIC;
    TReadMethod ReadMethod = READMMC;
    TSetSpeed SetSpeed = SPEEDNONE;
    TEndian Endian = LITTLEENDIAN;
    TEnableMode EnableMode = ENABLENONE;
    std::int32_t Density = 0;
    bool Atapi = false;
    void Assign(const TCRDriveTable& table);
};

// The unit's own track record (apart from other track records of the program).
namespace CDRIP {
class TTrack {
public:
    std::int32_t Number = 1;
    std::int32_t StartSector = 0;
    std::int32_t EndSector = 0; // the last sector, inclusive
    QString Kind;               // "Audio" or "Data"
};
} // namespace CDRIP

struct TCDRIPTrackItem {
    QString Name; // Track01, Track02 ... Track100
    std::unique_ptr<CDRIP::TTrack> Track;
};

class TCDRIP : public QObject {
public:
    using TProcessTrackEvent = std::function<void(QObject* Sender, std::uint16_t TrackNum)>;
    using TProgressEvent = std::function<void(QObject* Sender, std::uint16_t PercentComplete)>;

    explicit TCDRIP(QObject* owner = nullptr);
    ~TCDRIP() override;

    TLameCoder* Coder() const { return FCoder; }
    void SetCoder(TLameCoder* value);
    int CDRomNum() const { return FCDRomNum; }
    void SetCDRomNum(int value);
    TDriveTableClass& DriveTable() { return FDriveTable; }
    TOutputFormat OutputFormat() const { return FOutputFormat; }
    void SetOutputFormat(TOutputFormat value);
    bool Encode = false;
    bool WriteWAV = false;
    bool JitterCorrect() const { return FJitterCorrect; }
    void SetJitterCorrect(bool value);
    TProcessTrackEvent OnBeginTrack, OnEndTrack;
    TProgressEvent OnProgress;
    QString Version;
    int Speed = 0;

    const std::vector<TCDRIPTrackItem>& Tracks() const { return FTracks; }
    int TrackCount() const { return FTrackCount; }
    const QStringList& JitterList() const { return FJitterList; }
    std::int32_t JitterErrors() const { return FJitterErrors; }

    void ApplyCoderFormat();
    bool WriteParameters();
    // Reads the disc's table of contents again first, so a disc put in later rips right.
    void RipTrack(int TrackNum, const QString& FileName);
    // The sectors StartSector..EndSector (inclusive) to FileName.
    void RipRange(std::int32_t StartSector, std::int32_t EndSector, const QString& FileName);
    // Ends the rip after the chunk under way. The file is finished with what was ripped, or,
    // when keepPart is off, removed with its jitter list.
    void CancelRip(bool keepPart = true) {
        FCancel = true;
        FKeepPart = keepPart;
    }

private:
    void ReadParameters();
    void ReadTracks();

    TLameCoder* FCoder = nullptr;
    int FCDRomNum = -1;
    TDriveTableClass FDriveTable;
    TOutputFormat FOutputFormat = STEREO44100;
    bool FJitterCorrect = true;
    std::vector<TCDRIPTrackItem> FTracks;
    int FTrackCount = 0;
    QStringList FJitterList;
    std::int32_t FJitterErrors = 0;
    bool FCancel = false;
    bool FKeepPart = true;
    bool FRipping = false;
};

// The parameter block of the whole program, shared by every TCDRIP.
extern TCDROMParams CDParams;
