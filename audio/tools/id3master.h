#pragma once
// The ID3v1 editor window: shows the tag of the playlist's selected file in its fields and
// saves them back into the file, over its tag or as a new one at its end. A genre byte
// the picker does not name stays as it was unless the user picks a genre.

#include "audio/mpeg/AudioInfo.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TMasterLink;

class Tid3x : public QWidget {
public:
    explicit Tid3x(TMasterLink* master, QWidget* parent = nullptr);
    ~Tid3x() override;

    // Components, by their names.
    QLabel* Label1;           // what ID3 is
    QLineEdit* FlatEdit1;     // "Album-"
    QLineEdit* FlatEdit2;     // "Artist-"
    QLineEdit* FlatEdit3;     // "Comment-"
    QLineEdit* FlatEdit4;     // "Title-"
    QComboBox* FlatComboBox1; // "Genre-": item index = genre byte
    QLineEdit* FlatEdit5;     // "Year-"
    QSpinBox* ElSpinEdit1;    // "Track-"
    QPushButton* FlatButton2; // "&Save ID3 Info"
    QPushButton* FlatButton1; // "&Ok>>"

    // The genre picker's names: the first 116 of the genre list.
    static QStringList GenreNames();

    // Handlers.
    void FormCreate();
    void FlatButton2Click();
    void FlatButton1Click();
    void FormClose();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TMasterLink* FMaster;
    TAudioInfo FInfo;
    // The genre byte written while the picker shows none: the loaded one, or 255.
    int FUnnamedGenre = 255;
};

// The editor while one exists.
extern Tid3x* id3x;
