/*
 * Collects the extraction choices in a small window and runs the chain with them. The constructor
 * builds the controls and sets how a run ends; OK asks for a folder, freezes the choices and the
 * track list in the worker maker and starts the run. The form owns the chain and its handlers hold
 * a pointer to the form, so it must live until the run is over.
 */
#include "engine/cdtools/TrackSplitterSelector.h"

#include "engine/cdtools/TrackChunkerThread.h"
#include "engine/layout/LayoutModel.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Named.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// The current text must be one of the items; otherwise the box stays on its first entry.
QComboBox* Choice(const char* name, const QStringList& items, const QString& current) {
    auto* box = Named(new QComboBox, name);
    box->addItems(items);
    box->setCurrentText(current);
    return box;
}
} // namespace

TTrackSplitterForm::TTrackSplitterForm(QWidget* parent) : QWidget(parent, Qt::Dialog) {
    setObjectName("TrackSplitterForm");
    setWindowTitle("Track Extraction Options");

    // FormCreate
    DataGroupBox = Named(new QGroupBox("Data Tracks"), "DataGroupBox");
    Mode1Label = Named(new QLabel("Mode 1"), "Mode1Label");
    Mode1ComboBox = Choice("Mode1ComboBox", {"2048", "2352"}, "2048");
    Mode2Label = Named(new QLabel("Mode 2"), "Mode2Label");
    Mode2ComboBox = Choice("Mode2ComboBox", {"2336", "2352"}, "2352");
    AudioGroupBox = Named(new QGroupBox("Audio Tracks"), "AudioGroupBox");
    AudioLabel = Named(new QLabel("File Type"), "AudioLabel");
    AudioComboBox = Choice("AudioComboBox", {"Wav", "Pcm"}, "Wav");
    OKButton = Named(new QPushButton("OK"), "OKButton");
    CancelButton = Named(new QPushButton("Cancel"), "CancelButton");

    auto* data = new QGridLayout(DataGroupBox);
    data->addWidget(Mode1Label, 0, 0);
    data->addWidget(Mode1ComboBox, 0, 1);
    data->addWidget(Mode2Label, 1, 0);
    data->addWidget(Mode2ComboBox, 1, 1);
    auto* audio = new QGridLayout(AudioGroupBox);
    audio->addWidget(AudioLabel, 0, 0);
    audio->addWidget(AudioComboBox, 0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DataGroupBox);
    layout->addWidget(AudioGroupBox);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });

    FChain.FailedLines = {"Conversion aborted due to error"};
    FChain.CancelledLines = {"Conversion cancelled"};
    FChain.CompleteLines = {"Conversion complete"};
    FChain.StopOnFailure = true;
    FChain.OnEnd = [this] { close(); };
}

void TTrackSplitterForm::OKButtonClick() {
    // When the folder dialog is cancelled, no earlier folder remains and the window stays open for
    // another attempt.
    FFolder.clear();
    FFolder = SelectFolderDialog("Choose the folder for the extracted tracks");
    if (FFolder.isEmpty())
        return;
    // The file name is appended directly to the folder: without the slash, "/out" and "mix" would
    // run together as "/outmix".
    if (!FFolder.endsWith('/'))
        FFolder += '/';
    hide();
    FChain.ShowProgress(FOwnerForm, "[Converting]");
    const std::vector<TTrackImageData> tracks = FItems->Snapshot();
    // These texts must match the items given to the boxes in the constructor, or the choice
    // silently turns into its opposite.
    const bool cookMode1 = Mode1ComboBox->currentText() == "2048";
    const bool cookMode2 = Mode2ComboBox->currentText() == "2336";
    const bool audioAsWav = AudioComboBox->currentText() == "Wav";
    // The tracks and the three flags are copied, but FFolder is read through the form each time a
    // worker is made, so it must not change during a run.
    FChain.NewWorker = [=, this](int row, std::uint64_t runningTotal, std::int64_t totalSectors) {
        // The Mode 2 flag goes before the Mode 1 flag; both are bool, so swapping them would still
        // compile.
        return new TrackChunker(tracks[std::size_t(row)], runningTotal, totalSectors, FFolder, cookMode2,
                                cookMode1, audioAsWav, row + 1);
    };
    FChain.Run(TTrackToolChain::LayoutRows(*FItems));
}
