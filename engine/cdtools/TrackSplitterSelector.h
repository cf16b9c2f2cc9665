#pragma once
// "Track Extraction Options": how the selected layout tracks are saved (Mode 1 and Mode 2
// data tracks raw or cooked, audio as WAV or PCM) and into which folder. Shown modally by
// the layout panel; OK hides it while one TrackChunker per selected track runs, and it
// closes itself when the last one has ended.

#include "engine/cdtools/TrackToolChain.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

class TLayoutModel;

class TTrackSplitterForm : public QWidget {
public:
    explicit TTrackSplitterForm(QWidget* parent = nullptr);

    // Set by the panel before it shows the window: the layout and the window it lives in.
    const TLayoutModel* FItems = nullptr;
    QWidget* FOwnerForm = nullptr;
    // The chosen destination, ending in "/".
    QString FFolder;

    QGroupBox* DataGroupBox;
    QLabel* Mode1Label;
    QComboBox* Mode1ComboBox;
    QLabel* Mode2Label;
    QComboBox* Mode2ComboBox;
    QGroupBox* AudioGroupBox;
    QLabel* AudioLabel;
    QComboBox* AudioComboBox;
    QPushButton* OKButton;
    QPushButton* CancelButton;

    void OKButtonClick();
    void CancelButtonClick() { close(); }

    // The run of the workers, one TrackChunker per selected row.
    TTrackToolChain FChain;
};
