#pragma once
// The multimedia settings the program works with, on four sheets: the sound devices
// (the one the player uses marked), video, MIDI and the CD drives for audio.

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QTabWidget;

enum TMMPropertiesSheet { psAudio, psVideo, psMIDI, psCDAudio };

class TMMProperties : public QDialog {
    Q_OBJECT
public:
    explicit TMMProperties(QWidget* parent = nullptr);

    // What the next Execute shows: the sheet, the player's device by its product name,
    // and the CD drives by their list texts.
    TMMPropertiesSheet Sheet = psAudio;
    QString PlayerDevice;
    QStringList CDDrives;

    // Fills the sheets and shows the window modally.
    void Execute();

    // Components, by their names.
    QTabWidget* PageControl1;
    QListWidget* OutputList; // playback devices
    QListWidget* InputList;  // recording devices
    QLabel *VideoText, *MIDIText;
    QListWidget* CDList;

    // What the player's device is marked with.
    static const QString InUseMark;

private:
    void Fill();
};
