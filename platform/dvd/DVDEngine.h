#pragma once
// The DVD player's engine, single-threaded: Step reads a block from the navigator,
// splits it, decodes it, queues what comes out and presents it against the runtime's
// clock: pictures to OnPicture, sound to the output device and the playback mix. It
// reports the navigator's events as they change. One thread calls everything here (the
// player's engine thread, or a test with a virtual clock).

#include "platform/dvd/DVDDecoder.h"
#include "platform/dvd/DVDNavigator.h"
#include "platform/dvd/DVDSource.h"

#include <array>
#include <deque>
#include <optional>

class TWaveOutDevice;
struct dvdnav_s;

class TDVDEngine {
public:
    // output may be null: then the sound goes to the playback mix alone.
    explicit TDVDEngine(TWaveOutDevice* output);
    ~TDVDEngine();
    // Another output in place of the one given (with the engine stopped).
    void SetOutput(TWaveOutDevice* output) { FOutput = output; }
    TDVDEngine(const TDVDEngine&) = delete;
    TDVDEngine& operator=(const TDVDEngine&) = delete;

    TDVDRenderStatus Open(const QString& location, const QString& devDir = QStringLiteral("/dev"));
    void Close();
    bool IsOpen() const { return FNav != nullptr; }

    bool Run();
    bool Pause();
    bool Stop();
    // Scans at speed (negative: backwards) showing single pictures, silent; 1.0 plays.
    bool Scan(double speed);

    bool NextChapter();
    bool PrevChapter();
    bool ReplayChapter();
    bool Resume();
    bool ReturnFromSubmenu();
    bool PlayAtTime(const TDVDTime& time);
    bool PlayChapterInTitle(int title, int chapter);
    bool ShowMenu(TDVDMenuID menu);
    // Coordinates in the coded frame.
    bool SelectAt(QPoint framePoint);
    bool ActivateAt(QPoint framePoint);
    bool SelectAudioStream(int stream);

    QString Directory() const { return FSource.Path; }
    QString Label() const { return FLabel; }
    const TDVDVolumeInfo& VolumeInfo() const { return FVolume; }
    bool CurrentLocation(TDVDPlaybackLocation& location);
    bool TotalTitleTime(TDVDTime& time);
    bool NumberOfChapters(int title, int& chapters) const;
    bool CurrentUOPS(std::uint32_t& uops);
    bool CurrentAudio(int& streams, int& current);
    bool AudioLanguage(int stream, QString& language);
    QSize FrameSize() const { return FFrameSize; }
    bool Device() const { return FSource.Device; }

    // Does the next piece of work. Returns the milliseconds until there is more to do
    // (0: call again at once).
    int Step();
    // Counts the commands that moved the position, and those whose new position was reached.
    std::uint64_t CommandsStarted() const { return FStarted; }
    std::uint64_t CommandsArrived() const { return FArrived; }
    // Counts the blocks read from the disc.
    std::uint64_t BlocksRead() const { return FBlocksRead; }

    // The presented title time, 90 kHz.
    std::int64_t PresentedTime() const { return FPresentedTitleTime; }

    std::function<void(const TDVDEvent&)> OnEvent;
    std::function<void(const QImage&)> OnPicture;

private:
    enum class TState { Stopped, Running, Paused, Scanning };
    struct TQueuedPicture {
        TDVDPicture Picture;
        std::int64_t At = 0;         // stream time
        std::int64_t TitleTime = -1; // -1 outside the title domain
        int Title = 0, Chapter = 0;
    };
    struct TQueuedSound {
        std::vector<std::int16_t> Samples;
        std::int64_t At = 0;
    };

    void Emit(const TDVDEvent& e);
    void EmitDomain(TDVDDomain d);
    void Fail(TDVDError error);
    void Halt(bool emitStop);
    bool Started(bool accepted);
    bool ChapterCommand(int step, std::int32_t (*search)(dvdnav_s*));
    void Jumped();
    void ReadBlock();
    void OnNavPacket();
    void FollowPosition();
    void Demux(const std::uint8_t* block);
    void Present();
    void PresentPosition(int title, int chapter, std::int64_t titleTime);
    void Show(const QImage& picture);
    void Recompose();
    void UpdateHighlight();
    bool WriteOutput(std::int64_t now);
    void ClearSounds();
    // Queues a decoded sound of the stream played, or of the one a language choice left.
    void QueueSound(std::vector<std::int16_t>&& samples, std::int64_t at);
    // The chosen stream's first sound, at stream time at, takes over from the stream left:
    // what was queued of that from at on is dropped, and the sound is cut or led by silence
    // to start where the queue ends, so that the outputs hear each at its time. False when
    // all of it lies before what an output already has of the stream left (that plays on).
    bool JoinChosenSound(std::vector<std::int16_t>& samples, std::int64_t& at);
    // The stream time at which a queued sound ends.
    static std::int64_t EndOf(const TQueuedSound& sound);
    std::int64_t Now() const;
    void StartClock(std::int64_t at);
    void Decoded(std::int64_t at); // a picture or a sound of stream time at was decoded
    void StartClockWhenReady();
    // A title's length, 90 kHz; false where the disc cannot tell it safely.
    bool TitleDuration(int title, std::uint64_t& duration) const;
    // Whether the decoded pictures or sound reach not far enough ahead of the clock.
    bool ReadingBehind() const;
    // The audio stream the packs carry for the chosen (or the navigator's) logical stream:
    // its number and, where the title set tells it, its kind (Video: any kind). False
    // when the place played has none.
    bool ChosenAudio(TDVDStreamKind& kind, int& number);
    // The numbers of the logical streams of the title's program chain being played, from
    // its title set's information file (empty outside a title, or when it cannot be read).
    const std::array<int, 8>* TitleAudioNumbers();

    TWaveOutDevice* FOutput;
    dvdnav_s* FNav = nullptr;
    TDVDSource FSource;
    QString FLabel;
    TDVDVolumeInfo FVolume;
    TState FState = TState::Stopped;
    double FSpeed = 1.0;
    bool FStill = false;
    bool FEnding = false;          // the navigator stopped; the queues play out
    std::uint64_t FStillUntil = 0; // tick; 0 for ever
    bool FSynthesisedFirstPlay = false;

    // What was last reported.
    std::optional<TDVDDomain> FDomain;
    int FTitle = 0, FChapter = 0;         // presented
    int FReadTitle = 0, FReadChapter = 0; // where the navigator reads
    std::optional<std::uint32_t> FUops;
    std::int64_t FLastSecond = -1;

    // Stream time: the PTS made continuous across the navigator's discontinuities.
    std::int64_t FPtsOffset = 0;
    std::int64_t FLastVobuEnd = -1; // stream time
    std::int64_t FVobuStart = 0;    // stream time
    std::int64_t FVobuTitleTime = 0;
    bool FInTitle = false;

    // The presentation clock.
    bool FClockRunning = false;
    std::int64_t FClockAt = 0; // stream time at FClockTick
    std::uint64_t FClockTick = 0;
    std::int64_t FPresentedTitleTime = 0;
    std::uint64_t FNextScanTick = 0;
    bool FScanShow = false;

    std::deque<TQueuedPicture> FPictures;
    std::deque<TQueuedSound> FSounds;
    std::size_t FSoundsMixed = 0, FSoundsOut = 0; // the first ones the mix, the output have had
    // The stream time up to which pictures and sound were decoded (-1: none since the
    // last jump), and whether the playback has sound.
    std::int64_t FPicturesUntil = -1, FSoundUntil = -1;
    std::int64_t FFirstAt = -1; // the earliest stream time decoded while the clock stood
    bool FHasSound = false;
    QImage FPicture; // the last presented picture
    std::optional<TDVDSubpicture> FSubpicture;
    std::optional<QRect> FHighlightArea;
    std::uint32_t FHighlightPalette = 0;
    QSize FFrameSize{720, 576};

    std::unique_ptr<TDVDVideoDecoder> FVideo;
    std::unique_ptr<TDVDAudioDecoder> FAudio;
    // The stream a language choice left goes on being decoded until the chosen one's sound
    // begins (its packs come up to a pack's length, a tenth of a second or more, after
    // the queued sound ends), but for no more than kLeavingAtMost after it was left.
    std::unique_ptr<TDVDAudioDecoder> FLeavingAudio;
    int FLeavingNumber = -1;
    std::int64_t FLeavingUntil = -1; // stream time
    std::unique_ptr<TDVDSubpictureDecoder> FSpu;
    int FAudioChoice = -1; // logical stream chosen by the user, -1: the navigator's
    int FTitleAudioOf = 0; // the title whose title set FTitleAudio describes
    TDVDTitleSetAudio FTitleAudio;

    std::uint64_t FStarted = 0, FArrived = 0;
    std::uint64_t FBlocksRead = 0;
};
