#pragma once
// What the DVD recorder asks of a DVD player: render a volume, drive playback, call the
// disc's menus, read where it stands, and hear its events. The libdvdnav player
// (DVDPlayer.h) and the tests' scripted navigator both offer it. Every call comes from the
// GUI thread and every event reaches the GUI thread.

#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

enum class TDVDDomain { FirstPlay, Title, VideoTitleSetMenu, VideoManagerMenu, Stop };

enum class TDVDError {
    Unexpected,
    CopyProtectFail,
    InvalidDVD1_0Disc,
    InvalidDiscRegion,
    LowParentalLevel,
    MacrovisionFail,
    IncompatibleSystemAndDecoderRegions,
    IncompatibleDiscAndDecoderRegions,
};

enum class TDVDEventKind {
    DomainChange,    // Domain
    TitleChange,     // Value: the title number
    ChapterStart,    // Value: the chapter number
    CurrentHMSFTime, // Time
    ValidUOPSChange, // Value: the forbidden-operation mask
    DiscEjected,
    Error, // Error
};

struct TDVDTime {
    int Hours = 0, Minutes = 0, Seconds = 0, Frames = 0;
    int TotalSeconds() const { return Hours * 3600 + Minutes * 60 + Seconds; }
    static TDVDTime FromSeconds(std::int64_t seconds, int frames = 0);
    bool operator==(const TDVDTime&) const = default;
};

struct TDVDEvent {
    TDVDEventKind Kind = TDVDEventKind::DomainChange;
    TDVDDomain Domain = TDVDDomain::Stop;
    std::uint32_t Value = 0;
    TDVDTime Time;
    TDVDError Error = TDVDError::Unexpected;
    bool operator==(const TDVDEvent&) const = default;

    static TDVDEvent OfDomain(TDVDDomain d);
    static TDVDEvent OfValue(TDVDEventKind kind, std::uint32_t value); // also DiscEjected
    static TDVDEvent OfTime(const TDVDTime& t);
    static TDVDEvent OfError(TDVDError error);
};

// Bits of the forbidden user operations: a set bit forbids the operation.
namespace DVDUOP {
constexpr std::uint32_t PlayTitleOrAtTime = 0x1;
constexpr std::uint32_t PlayChapter = 0x2;
constexpr std::uint32_t PlayTitle = 0x4;
constexpr std::uint32_t Stop = 0x8;
constexpr std::uint32_t ReturnFromSubMenu = 0x10;
constexpr std::uint32_t PlayChapterOrAtTime = 0x20;
constexpr std::uint32_t PlayPrevOrReplayChapter = 0x40;
constexpr std::uint32_t PlayNextChapter = 0x80;
constexpr std::uint32_t PlayForwards = 0x100;
constexpr std::uint32_t PlayBackwards = 0x200;
constexpr std::uint32_t ShowMenuTitle = 0x400;
constexpr std::uint32_t ShowMenuRoot = 0x800;
constexpr std::uint32_t ShowMenuSubpic = 0x1000;
constexpr std::uint32_t ShowMenuAudio = 0x2000;
constexpr std::uint32_t ShowMenuAngle = 0x4000;
constexpr std::uint32_t ShowMenuChapter = 0x8000;
constexpr std::uint32_t Resume = 0x10000;
constexpr std::uint32_t SelectOrActivateButton = 0x20000;
constexpr std::uint32_t StillOff = 0x40000;
constexpr std::uint32_t PauseOn = 0x80000;
constexpr std::uint32_t SelectAudioStream = 0x100000;
constexpr std::uint32_t SelectSubpicStream = 0x200000;
constexpr std::uint32_t SelectAngle = 0x400000;
constexpr std::uint32_t SelectKaraokeAudioPresentationMode = 0x800000;
constexpr std::uint32_t SelectVideoModePreference = 0x1000000;
} // namespace DVDUOP

// The disc menus, numbered as the navigator numbers them.
enum class TDVDMenuID { Title = 2, Root = 3, Subpicture = 4, Audio = 5, Angle = 6, Chapter = 7 };

struct TDVDRenderStatus {
    bool VolumeInvalid = false; // the location is missing or holds no DVD-Video
    bool VolumeUnknown = false; // no location and no disc in a drive
    int OverlayStatus = -1;     // 0: the video surface is ready
    int StreamsRequested = 0;   // video, audio, sub-picture
    int StreamsFailed = 0;      // streams no decoder takes
    bool Ok() const { return !VolumeInvalid && !VolumeUnknown; }
};

struct TDVDVolumeInfo {
    int NumOfVolumes = 0, Volume = 0, Side = 0, NumOfTitles = 0;
    std::vector<int> TitleChapters; // the chapters each title can play, the first title at 0
};
// The chapter count of a title (1 and up) of the volume; false for a title it does not have.
bool NumberOfChapters(const TDVDVolumeInfo& volume, int title, int& chapters);

struct TDVDPlaybackLocation {
    int Title = 0, Chapter = 0;
    TDVDTime Time;
};

class TDVDNavigator {
public:
    virtual ~TDVDNavigator() = default;

    // Opens the volume at location (a VIDEO_TS folder, a VIDEO_TS.IFO in it, an image or a
    // device); an empty location is the default drive. Stops what played before.
    virtual TDVDRenderStatus RenderDvdVideoVolume(const QString& location) = 0;

    // Media control.
    virtual bool Run() = 0;
    virtual bool Pause() = 0;
    virtual bool Stop() = 0;
    virtual bool PlayForwards(double speed) = 0;
    virtual bool PlayBackwards(double speed) = 0;

    // Navigation. The calls that move the playback position start a command; the next
    // WaitForCommand waits until the player has arrived there.
    virtual bool PlayNextChapter() = 0;
    virtual bool PlayPrevChapter() = 0;
    virtual bool ReplayChapter() = 0;
    virtual bool Resume() = 0;
    virtual bool ReturnFromSubmenu() = 0;
    virtual bool PlayAtTime(const TDVDTime& time) = 0;
    virtual bool PlayChapterInTitle(int title, int chapter) = 0;
    virtual bool ShowMenu(TDVDMenuID menu) = 0;
    virtual bool SelectAtPosition(QPoint videoWindowPoint) = 0;
    virtual bool ActivateAtPosition(QPoint videoWindowPoint) = 0;
    virtual bool SelectAudioStream(int stream) = 0;
    // Waits (at most 5 s) until the last started command has arrived; false when it did
    // not, which callers take as refused.
    virtual bool WaitForCommand() = 0;

    // Information.
    virtual QString GetDVDDirectory() = 0;
    virtual QString VolumeLabel() = 0;
    virtual bool GetDVDVolumeInfo(TDVDVolumeInfo& info) = 0;
    virtual bool GetCurrentLocation(TDVDPlaybackLocation& location) = 0;
    virtual bool GetTotalTitleTime(TDVDTime& time) = 0;
    virtual bool GetNumberOfChapters(int title, int& chapters) = 0;
    virtual bool GetCurrentUOPS(std::uint32_t& uops) = 0;
    virtual bool GetCurrentAudio(int& streams, int& current) = 0;
    // The stream's ISO 639 code ("en"); empty when the disc names no language.
    virtual bool GetAudioLanguage(int stream, QString& language) = 0;

    // The widget that shows the video (owned by the navigator, may be re-parented).
    virtual QWidget* VideoWindow() = 0;

    // Events, in the GUI thread.
    std::function<void(const TDVDEvent&)> OnEvent;
};

// The English name of an ISO 639 code ("en" -> "English"); "Unknown" for none.
QString DVDLanguageName(const QString& code);
