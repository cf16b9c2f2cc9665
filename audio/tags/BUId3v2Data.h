#pragma once
// What an ID3v2 tag holds, as the tag reader fills it: text and URL values, the lists
// of pairs ("TXXX", "WXXX", "IPLS"), the pictures with their descriptions, the owner
// and popularimeter values.

#include "audio/tags/BUId3v2Lookups.h"

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

class TBUId3Text {
public:
    QString Album;
    int BPM = 0;
    QStringList Composer;
    QString Copyright;
    QString Date;
    int PlaylistDelay = 0;
    QString EncodedBy;
    QStringList Lyricists;
    TBUID3FileType FileType = ftUNKNOW;
    QString Time;
    QString ContentGroup; // "TCON" and "TIT1" both, the later frame winning
    QString ContentDescription;
    QString SubTitle;
    QString InitialKey;
    QStringList Languages;
    QString Length;
    TBUID3MediaType MediaType = mtUNKONW;
    QString OriginalTitle;
    QString OriginalFileName;
    QStringList OriginalLyricists;
    QStringList OriginalArtist;
    QString OriginalReleaseYear;
    QString FileOwner;
    QStringList Performers;
    QString Band;
    QString Conductor;
    QString ModifiedBy;
    QString PartOf;
    QString Publisher;
    QString TrackNumber;
    QString recordingDate;
    QString InternetRadioName;
    QString InternetRadioOwner;
    int Size = 0;
    QString ISRC;
    QString EncodingSoftware;
    QString Year;

    // The same stored value as ContentGroup.
    const QString& Content() const { return ContentGroup; }

    void Clear() { *this = TBUId3Text(); }
};

class TBUId3Web {
public:
    QString CommercialInfo;
    QString LegalInfo;
    QString OfficialAudio;
    QString OfficialArtist;
    QString OfficialAudioSource;
    QString InternetRadioStation;
    QString Payment;
    QString Publishers;

    void Clear() { *this = TBUId3Web(); }
};

// Two lists of equal length in frame order, and the pair that ItemIndex selects.
class TBUId3PairList {
public:
    // Appends one pair and selects the first.
    void AddItem(const QString& first, const QString& second);
    int ItemIndex() const { return FItemIndex; }
    // Selects the pair at index; an index that holds none selects two empty texts.
    void SetItemIndex(int index);
    int ItemCount() const { return int(FFirsts.size()); }
    void Clear();

protected:
    const QString& First() const { return FFirst; }
    const QString& Second() const { return FSecond; }

private:
    QStringList FFirsts, FSeconds;
    int FItemIndex = 0;
    QString FFirst, FSecond;
};

// "TXXX": description and value.
class TBUID3UDText : public TBUId3PairList {
public:
    const QString& Description() const { return First(); }
    const QString& Value() const { return Second(); }
};

// "WXXX": description and URL.
class TBUID3UDUrl : public TBUId3PairList {
public:
    const QString& Description() const { return First(); }
    const QString& URL() const { return Second(); }
};

// "IPLS": involvement and person.
class TBUIdIpl : public TBUId3PairList {
public:
    const QString& Job() const { return First(); }
    const QString& Person() const { return Second(); }
};

// One picture: decoded, and as the tag holds it, so that it can be saved unchanged.
struct TBUIdPicture {
    QImage Image;
    QByteArray Data;
    QString MimeType;

    bool IsEmpty() const { return Image.isNull(); }
};

// The 21 picture kinds of "APIC", by picture type 0 to 20; the same indexes give the
// descriptions of TBUIdPicturesDesc.
template <typename T> class TBUIdPictureKinds {
public:
    static constexpr int Count = 21;

    const T& Item(int type) const { return FItems.at(std::size_t(type)); }
    void SetItem(int type, const T& value) { FItems.at(std::size_t(type)) = value; }
    void Clear() { FItems.fill(T()); }

    const T& Other() const { return Item(0); }
    const T& FileIcon() const { return Item(1); }
    const T& OtherIcon() const { return Item(2); }
    const T& CoverFront() const { return Item(3); }
    const T& CoverBack() const { return Item(4); }
    const T& Leaflet() const { return Item(5); }
    const T& Media() const { return Item(6); }
    const T& LeadArtist() const { return Item(7); }
    const T& Artist() const { return Item(8); }
    const T& Conductor() const { return Item(9); }
    const T& Band() const { return Item(10); }
    const T& Composer() const { return Item(11); }
    const T& Lyricist() const { return Item(12); }
    const T& recordingLocation() const { return Item(13); }
    const T& DuringRecording() const { return Item(14); }
    const T& DuringPerformance() const { return Item(15); }
    const T& MovieCapture() const { return Item(16); }
    const T& ColouredFish() const { return Item(17); }
    const T& Illustration() const { return Item(18); }
    const T& BandLogo() const { return Item(19); }
    const T& PublisherLogo() const { return Item(20); }

private:
    std::array<T, Count> FItems{};
};

using TBUIdPictures = TBUIdPictureKinds<TBUIdPicture>;
using TBUIdPicturesDesc = TBUIdPictureKinds<QString>;

class TBUIdImages {
public:
    TBUIdPictures Pictures;
    TBUIdPicturesDesc Infos;

    void Clear() {
        Pictures.Clear();
        Infos.Clear();
    }
};

class TBUId3Owner {
public:
    QString Price;
    QDate DatePurchased = QDate(1900, 1, 1);
    QString Seller;

    void Clear() { *this = TBUId3Owner(); }
};

class TBUId3Popularimeter {
public:
    QString UserEmail;
    std::uint8_t Rating = 0;
    std::uint32_t Counter = 0;

    void Clear() { *this = TBUId3Popularimeter(); }
};
