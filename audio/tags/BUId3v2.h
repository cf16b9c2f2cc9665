#pragma once
// TBUId3v2 reads the ID3v2 tag at the start of an MP3 file into its data objects. It
// never writes a tag, and never writes any file: pictures are decoded from memory.
//
// ID3v2.3 and ID3v2.4 tags are read whole (whole-tag unsynchronisation in 2.3, per-frame
// unsynchronisation and synchsafe frame sizes in 2.4); other versions give the header
// only. Every read is bounded by its frame, and every frame by the tag's body.

#include "audio/tags/BUId3v2Data.h"

#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// The event codes of "ETCO": $00 to $14, then $FD and $FE.
enum TBUId3EventType : std::uint8_t {
    etPadding,
    etEndOfInitialSilence,
    etIntroStart,
    etMainPartStart,
    etOutroStart,
    etOutroEnd,
    etVerseStart,
    etRefrainStart,
    etInterludeStart,
    etThemeStart,
    etVariationStart,
    etKeyChange,
    etTimeChange,
    etMomentaryUnwantedNoise,
    etSustainedNoise,
    etSustainedNoiseEnd,
    etIntroEnd,
    etMainPartEnd,
    etVerseEnd,
    etRefrainEnd,
    etThemeEnd,
    etAudioEnd,      // $FD: audio end, start of silence
    etAudioFileEnds, // $FE
};

class TBUId3v2 : public QObject {
public:
    using TEventTiming = std::function<void(QObject* Sender, int TimeStamp, TBUId3EventType EventType)>;

    // The event table's capacity; events beyond it are dropped.
    static constexpr int MaxEvents = 1001;
    // The "MCDI" data kept; longer data is cut.
    static constexpr int MaxMusicCDIdentifier = 804;

    explicit TBUId3v2(QObject* owner = nullptr);

    bool TagPresent() const { return FTagPresent; }
    const QString& FileName() const { return FFileName; }
    // Stores the name and reads that file's tag.
    void SetFileName(const QString& value);
    double Version() const { return FVersion; }
    bool Unsynchronisation() const { return FUnsynchronisation; }
    bool ExtendedHeader() const { return FExtendedHeader; }
    bool Experimental() const { return FExperimental; }
    const TBUId3Text& Texts() const { return FTexts; }
    TBUID3UDText& UserDefinedText() { return FUserDefinedText; }
    const TBUId3Web& Web() const { return FWeb; }
    TBUID3UDUrl& UserDefinedWeb() { return FUserDefinedWeb; }
    TBUIdIpl& InvolvedPeople() { return FInvolvedPeople; }
    const TBUIdImages& Images() const { return FImages; }
    std::uint32_t PlayCounter() const { return FPlayCounter; }
    const TBUId3Owner& Owner() const { return FOwner; }
    const TBUId3Popularimeter& Popularimeter() const { return FPopularimeter; }
    // The size the header gives, without the 10 header bytes.
    int TagSize() const { return FTagSize; }
    // The "MCDI" frame's data (a CD's table of contents), at most MaxMusicCDIdentifier
    // bytes.
    const QByteArray& MusicCDIdentifier() const { return FMusicCDIdentifier; }

    TEventTiming OnEventTiming;

    // Reads the file's tag from cleared values. A missing file, or one too short to
    // hold a header, is a file without a tag; a file that exists and cannot be opened
    // raises EFOpenError.
    void LoadFromFile(const QString& name);
    // Reads one tag from the stream's position; raises EReadError when the stream ends
    // within the 10 header bytes.
    void LoadFromStream(QIODevice& stream);
    // Fires OnEventTiming for every event whose time stamp lies from the previous call's
    // position to this one, both included; a position below the previous one starts the
    // range at 0.
    void CheckEvent(int Position);
    // Empties the tag values; the header's presence and size, the file name and the
    // event table stay.
    void Clear();

private:
    struct TEvent {
        std::int32_t TimeStamp;
        TBUId3EventType EventType;
    };

    // Every value, the header's presence and size and the event table emptied.
    void Reset();
    void ReadFrames(const QByteArray& body);
    // Hands one frame's data to its reader.
    void ReadFrame(const QByteArray& id, QByteArrayView data);
    void ReadTextFrame(const QByteArray& id, QByteArrayView data);
    void ReadUserText(QByteArrayView data);
    void ReadUrlFrame(const QByteArray& id, QByteArrayView data);
    void ReadInvolvedPeople(QByteArrayView data);
    void ReadPicture(QByteArrayView data);
    void ReadPopularimeter(QByteArrayView data);
    void ReadOwner(QByteArrayView data);
    void ReadEvents(QByteArrayView data);

    bool FTagPresent = false;
    QString FFileName;
    double FVersion = 0;
    int FMajor = 0;
    bool FUnsynchronisation = false;
    bool FExtendedHeader = false;
    bool FExperimental = false;
    TBUId3Text FTexts;
    TBUID3UDText FUserDefinedText;
    TBUId3Web FWeb;
    TBUID3UDUrl FUserDefinedWeb;
    TBUIdIpl FInvolvedPeople;
    TBUIdImages FImages;
    std::uint32_t FPlayCounter = 0;
    TBUId3Owner FOwner;
    TBUId3Popularimeter FPopularimeter;
    int FTagSize = 0;

    std::vector<TEvent> Events;
    int TimeStampFormat = 0;
    int PreviousPosition = 0;
    QByteArray FMusicCDIdentifier;
};
