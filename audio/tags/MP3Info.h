#pragma once
// A component that reads, saves and removes the ID3v1 tag of the file named by its
// Filename, and reports problems through Error and OnError. Its genre list holds the
// first 116 names of the ID3v1 list; other genre bytes read as "Other" (12).

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class TMP3Info : public QObject {
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TMP3Info(QObject* owner = nullptr);

    // The 116 names of this component's genre list.
    static const QStringList& Genres();

    QString Filename() const { return FFilename; }
    // Stores the name and reads its tag.
    void SetFilename(const QString& value);
    QString Artist() const { return FArtist; }
    void SetArtist(const QString& value) { SetText(FArtist, value, 30); }
    QString Title() const { return FTitle; }
    void SetTitle(const QString& value) { SetText(FTitle, value, 30); }
    QString Album() const { return FAlbum; }
    void SetAlbum(const QString& value) { SetText(FAlbum, value, 30); }
    QString Year() const { return FYear; }
    void SetYear(const QString& value) { SetText(FYear, value, 4); }
    QString Comment() const { return FComment; }
    void SetComment(const QString& value) { SetText(FComment, value, 30); }
    QString Genre() const { return FGenre; }
    int GenreID() const { return FGenreID; }
    void SetGenreID(int value);
    bool Valid() const { return FValid; }
    bool Saved() const { return FSaved; }
    QString Error() const { return FError; }

    TNotifyEvent onChangeFile;
    TNotifyEvent onChange;
    TNotifyEvent onError;

    void Save();
    void RemoveID3();

private:
    void SetText(QString& field, const QString& value, int length);
    void Fail(const QString& text);
    // Makes the file writable for its owner; false (with the error raised) when it stays
    // read-only.
    bool MakeWritable();

    QString FFilename;
    QString FArtist, FTitle, FAlbum, FYear, FComment, FGenre;
    int FGenreID = 12;
    int FReadGenre = -1; // the genre byte read, kept by Save until GenreID is set
    bool FValid = false;
    bool FSaved = false;
    QString FError;
};
