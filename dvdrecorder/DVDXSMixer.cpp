// The main window's recording source: at creation the mixer is set so that the recording
// hears what the DVD plays, at full level; the options window's mixer group opens the
// system's recording mixer and can turn that set-up off for the next start.
#include "dvdrecorder/DVDXS.h"

#include "dvdrecorder/Mixer.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Modal.h"
#include "platform/runtime/Named.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>

QGroupBox* TSolvane::BuildMixerGroup() {
    auto* group = new QGroupBox(QStringLiteral("Mixer Setup -"));
    auto* layout = new QHBoxLayout(group);
    KamButton21 = Named(new QPushButton(QStringLiteral("Edit Mixer")), QStringLiteral("KamButton21"));
    connect(KamButton21, &QPushButton::clicked, this, [this] { RunGuarded([this] { KamButton21Click(); }); });
    CheckBox2 = Named(new QCheckBox(QStringLiteral("Turn OFF")), QStringLiteral("CheckBox2"));
    layout->addWidget(KamButton21);
    layout->addWidget(CheckBox2);
    return group;
}

// Any step that fails is reported once; a mixer this opened is always closed again.
void TSolvane::SetupRecordingMixer() {
    RunGuarded([this] {
        if (!OpenMixer()) {
            ShowMixerFailure();
            return;
        }
        if (!FindRecordingSource() ||
            (!SelectSourceOnListControl() && !SelectSourceOnMixerControl() && !SelectSourceByLineLookup())) {
            ShowMixerFailure();
            CloseMixer();
            return;
        }
        if (!SetSourceVolume(100))
            ShowMixerFailure();
        CloseMixer();
    });
    // Whatever ended the set-up, the mixer does not stay open.
    CloseMixer();
}

void TSolvane::ShowMixerFailure() {
    MessageDlg(
        QStringLiteral("Solvane could not set Audio Line ID- you will need\r\nto go to options->DVDMixer-> "
                       "and set your settings-\r\nIf you have any problems with your meters or "
                       "recording\r\nplease consult the help files - for Setting Your DVDMixer!"),
        mtInformation, mbOK);
}

// "Edit Mixer".
void TSolvane::KamButton21Click() {
    const int answer = MessageDlg(
        QStringLiteral(
            "To set Solvane Recording Meters - you will need to turn on your\r\nRecording Control Wave "
            "Mixer- This will enable playback and recording\r\nwith Solvane-"),
        mtInformation, mbOKCancel);
    if (answer == mrOk)
        OpenRecordingMixerPanel();
}
