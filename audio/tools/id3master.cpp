/*
 * Edits the ID3v1 tag of the file last selected in the playlist. The constructor builds the form
 * and ends with FormCreate, which loads the tag into FInfo and copies it to the fields. Saving
 * goes the other way, from the fields into the same FInfo.Tag and then to the file, whose path is
 * read from the master again at that moment. Closing saves nothing and clears the master's flag
 * for an open editor.
 */
#include "audio/tools/id3master.h"

#include "audio/tags/ID3Tags.h"
#include "audio/tools/MasterLink.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Named.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

Tid3x* id3x = nullptr;

namespace {

const QString ErrorText = QStringLiteral("Error in Mp3 ID3 Tag");
constexpr int PickerGenres = 116;
// TID3v1Tag's field codes.
constexpr int fcTitle = 1, fcArtist = 2, fcYear = 3, fcAlbum = 4, fcComment = 5;

} // namespace

QStringList Tid3x::GenreNames() {
    // The list is cut from its start, so an index in the picker equals the genre byte in the tag.
    return ID3v1GenreList().mid(0, PickerGenres);
}

Tid3x::Tid3x(TMasterLink* master, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), FMaster(master) {
    id3x = this;
    setObjectName("id3x");
    setWindowTitle("Digital ID3 DataBase 3.4");

    Label1 = Named(new QLabel("ID3 is a method by which song data such as artist, album, and title can be "
                              "included within the song file and then read by software players (like "
                              "Winamp and Macamp). "),
                   "Label1");
    Label1->setWordWrap(true);
    FlatEdit1 = Named(new QLineEdit, "FlatEdit1");
    FlatEdit2 = Named(new QLineEdit, "FlatEdit2");
    FlatEdit3 = Named(new QLineEdit, "FlatEdit3");
    FlatEdit4 = Named(new QLineEdit, "FlatEdit4");
    FlatComboBox1 = Named(new QComboBox, "FlatComboBox1");
    FlatComboBox1->addItems(GenreNames());
    // Adding items to an empty combo box selects the first one. Without this, a file with no tag
    // would appear to have genre 0 and be saved with it.
    FlatComboBox1->setCurrentIndex(-1);
    FlatEdit5 = Named(new QLineEdit, "FlatEdit5");
    ElSpinEdit1 = Named(new QSpinBox, "ElSpinEdit1");
    ElSpinEdit1->setRange(0, 255); // the track is one byte; Page Up and Down step by 10
    ElSpinEdit1->setSingleStep(1);
    FlatButton2 = Named(new QPushButton("&Save ID3 Info"), "FlatButton2");
    FlatButton1 = Named(new QPushButton("&Ok>>"), "FlatButton1");

    auto* fields = new QFormLayout;
    fields->addRow("Album-", FlatEdit1);
    fields->addRow("Artist-", FlatEdit2);
    fields->addRow("Comment-", FlatEdit3);
    fields->addRow("Title-", FlatEdit4);
    fields->addRow("Genre-", FlatComboBox1);
    fields->addRow("Year-", FlatEdit5);
    fields->addRow("Track-", ElSpinEdit1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FlatButton2);
    buttons->addWidget(FlatButton1);
    auto* column = new QVBoxLayout(this);
    column->addWidget(Label1);
    column->addLayout(fields);
    column->addLayout(buttons);
    // The label wraps its text, so its width must be fixed before sizeHint is asked for the
    // window's size.
    Label1->setFixedWidth(360);
    setFixedSize(sizeHint());

    connect(FlatButton2, &QPushButton::clicked, this, &Tid3x::FlatButton2Click);
    connect(FlatButton1, &QPushButton::clicked, this, &Tid3x::FlatButton1Click);
    FormCreate();
}

Tid3x::~Tid3x() {
    if (id3x == this)
        id3x = nullptr;
}

void Tid3x::FormCreate() {
    try {
        FInfo.LoadFromFile(FMaster ? FMaster->FSelectedPath : QString());
    } catch (...) {
        ShowMessage(ErrorText);
        return;
    }
    const TID3v1Tag& tag = FInfo.Tag;
    // Without a tag the fields stay empty and the track stays 0, ready for a new one to be
    // entered.
    if (!tag.Exists)
        return;
    ElSpinEdit1->setValue(tag.Track);
    FlatEdit1->setText(tag.Album);
    FlatEdit2->setText(tag.Artist);
    FlatEdit3->setText(tag.Comment);
    FlatEdit4->setText(tag.Title);
    // A byte the picker does not name selects nothing, and is kept until a genre is picked.
    if (tag.GenreID < PickerGenres)
        FlatComboBox1->setCurrentIndex(tag.GenreID);
    else
        FUnnamedGenre = tag.GenreID;
    FlatEdit5->setText(tag.Year);
}

void Tid3x::FlatButton2Click() {
    const QString path = FMaster ? FMaster->FSelectedPath : QString();
    // A reference, so the edits go into the loaded tag and are kept there even if the save below
    // fails.
    TID3v1Tag& tag = FInfo.Tag;
    tag.SetTrack(ElSpinEdit1->value());
    tag.SetField(fcAlbum, FlatEdit1->text());
    tag.SetField(fcArtist, FlatEdit2->text());
    tag.SetField(fcComment, FlatEdit3->text());
    tag.SetField(fcTitle, FlatEdit4->text());
    const int genre = FlatComboBox1->currentIndex();
    // An index of -1 means no genre is picked. A tag with byte 120, past the 116 names, leaves the
    // picker empty and is saved as 120 again; picking entry 17 saves 17.
    tag.SetGenre(genre >= 0 ? genre : FUnnamedGenre);
    tag.SetField(fcYear, FlatEdit5->text());
    // Saving never makes a file that is not there, and a save that fails leaves the file as
    // it was: a tag half appended is cut off again.
    const QFileInfo file(path);
    if (!file.isFile()) {
        ShowMessage(ErrorText);
        return;
    }
    // The size is taken before the save so that the handler below can tell whether the file grew.
    // A file of 5000 bytes that reaches 5060 before the failure is cut back to 5000. QFile does
    // this by name, without opening the file first.
    const qint64 size = file.size();
    try {
        tag.SaveToFile(path);
    } catch (...) {
        QFile f(path);
        if (f.size() > size)
            f.resize(size);
        ShowMessage(ErrorText);
    }
}

void Tid3x::FlatButton1Click() {
    close();
}

void Tid3x::FormClose() {
    if (FMaster)
        FMaster->FID3EditorOpen = false;
}

void Tid3x::closeEvent(QCloseEvent* event) {
    // Every way of closing the window passes through here, the Ok button included, so the flag is
    // cleared in this one place. If it stayed set, the player would go on stopping at the end of
    // each track.
    FormClose();
    QWidget::closeEvent(event);
}
