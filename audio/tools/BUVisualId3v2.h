#pragma once
// TBUVisualId3v2 shows the ID3v2 tag of one file, read-only: a tree of page names on the
// left, the chosen page on the right. Its Datas mirror the value rows as properties, and
// its TreeView mirror the tree's settings, so that a window can set their first texts.

#include "audio/tags/BUId3v2.h"

#include <QComboBox>
#include <QLabel>
#include <QStringList>
#include <QWidget>
#include <vector>

class QMenu;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// A value row as a property: reading gives its text, writing sets it.
class TBUPValue {
public:
    QString Get() const { return Widget->text(); }
    void Set(const QString& text) const { Widget->setText(text); }
    QLabel* Widget = nullptr;
};

// A list row as a property: reading gives its current text split into lines, writing
// sets its items and selects the first.
class TBUPList {
public:
    QStringList Get() const { return Widget->currentText().split('\n'); }
    void Set(const QStringList& lines) const;
    QComboBox* Widget = nullptr;
};

struct TBUPInformation {
    TBUPValue FileName, TagPresent, TagSize, TagVersion, Unsynchro, Experimental, Extended;
};
struct TBUPMisc {
    TBUPList InvolvedPersons;
    TBUPValue Seller, Price, PurchasedThe, Counter, Rating, UserEmail;
};
struct TBUPText1 {
    TBUPValue Creation, Title, SubTitle;
    TBUPList Artists;
    TBUPValue Band, Conductor, RemixedBy;
    TBUPList Composers, Lyricists, Languages;
};
struct TBUPText2 {
    TBUPValue ContentType, Album, Part, Track, ISRC, Year, Date, Time, recordedAt, MediaType;
};
struct TBUPText3 {
    TBUPValue BPM, Copyright, Publisher, EncodedBy, Encoder, OriginalFileName, Length, Size, Delay,
        InitialKey;
};
struct TBUPText4 {
    TBUPValue OriginalAlbum;
    TBUPList OriginalArtists, OriginalLyricists;
    TBUPValue OriginalYear, FileOwner, FileType, RadioName, RadioOwner;
    TBUPList UserDefined;
};
struct TBUPTexts {
    TBUPText1 Text1;
    TBUPText2 Text2;
    TBUPText3 Text3;
    TBUPText4 Text4;
};
// The URL rows; UserDefined reads and writes the items of its combo box.
struct TBUPUrls {
    TBUPValue Commercial, Copyright, AudioFile, ArtistPage, AudioSource, RadioStation, Payment, Publishers;
    QComboBox* UserDefinedBox = nullptr;
    QStringList UserDefined() const;
    void SetUserDefined(const QStringList& items) const;
};
struct TBUPId3v2Editor {
    TBUPInformation Informations;
    TBUPMisc Misc;
    TBUPTexts Texts;
    TBUPUrls Urls;

    // Every row that is not a list, page by page.
    std::vector<TBUPValue*> Values();
};

// The tree's settings.
class TBUPId3v2TreeView {
public:
    explicit TBUPId3v2TreeView(QTreeWidget* tree) : FTree(tree) {}
    bool HotTrack() const;
    void SetHotTrack(bool value);
    bool HideSelection() const;
    void SetHideSelection(bool value);
    int Width() const;
    void SetWidth(int value);
    bool ReadOnly() const;
    void SetReadOnly(bool value);

private:
    QTreeWidget* FTree;
};

// The texts of the "TMED" and "TFLT" values as the viewer shows them.
QString MediaTypeText(TBUID3MediaType type);
QString FileTypeText(TBUID3FileType type);

// The address of a URL value: up to a terminator the tag left in it.
QString UrlAddress(const QString& url);
// Only http, https, ftp and mailto addresses are opened: a tag never makes a click start
// a program or open a local file.
bool IsOpenableUrl(const QString& url);

class TBUVisualId3v2 : public QWidget {
public:
    explicit TBUVisualId3v2(QWidget* owner);

    QString FileName() const { return FId3v2->FileName(); }
    // Reads the file's tag and shows it; an error of the reader leaves the rows showing
    // what was read.
    void SetFileName(const QString& value);
    TBUPId3v2Editor& Datas() { return FDatas; }
    TBUPId3v2TreeView& TreeView() { return FTreeMirror; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTree();
    // A page with its captions and the panel that holds its values; returns the panel.
    QWidget* AddPage(const QString& caption, int panelHeight, const QStringList& captions);
    void FitCaptions();
    QLabel* ValueRow(QWidget* panel, int row, const QString& name);
    QLabel* UrlRow(QWidget* panel, int row, const QString& name);
    QComboBox* ListRow(QWidget* panel, int row, const QString& name);
    void BuildPhotos();
    void Fill();
    void FillPhotos();
    void TreeViewChange(QTreeWidgetItem* node);
    void TypesChange();
    void SaveClick();
    void StretchClick();
    void UserDefinedUrlSelect(int index);

    TBUId3v2* FId3v2;
    QStringList FCaptions; // the 21 picture kinds' captions, in the combo box's order
    TBUPId3v2Editor FDatas;
    QTreeWidget* FTree;
    TBUPId3v2TreeView FTreeMirror;
    QStackedWidget* FPages;
    QMenu* FPopup;
    QComboBox* FTypes = nullptr;
    int FShownKind = -1; // the kind the Types combo box shows
    QLabel* FDescription = nullptr;
    QLabel* FPicture = nullptr;
};
