// TCDMainForm: the copy road to WAV files (the commands, the wave format chooser and the
// chain's events, which the copy dialog acts on).

#include "ripper/CDMain.h"

#include "audio/acm/MMACMCvt.h"
#include "audio/acm/MMACMDlg.h"
#include "audio/chain/MMTrigger.h"
#include "audio/wave/MMWave.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Modal.h"
#include "ripper/CDCopy.h"
#include "ripper/CopyFigures.h"
#include "ripper/MMCDRead.h"
#include "ripper/TrackListBox.h"

#include <QAction>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

const char* const WaveFilter = "Wave-Files (*.wav)|*.wav|All Files (*.*)|*.*";

} // namespace

void TCDMainForm::CreateCopyRoad() {
    // SetCommandsEnabled switches this list as one, so a further copy command has only to be added
    // here.
    CopyCommands = {copybtn, Copy};
    connect(copybtn, &QPushButton::clicked, this, &TCDMainForm::copybtnClick);
    connect(Copy, &QAction::triggered, this, &TCDMainForm::CopyClick);
    connect(SelectWaveformat1, &QAction::triggered, this, &TCDMainForm::SelectWaveformat1Click);
    SelectWaveformat1->setEnabled(true);
    // The copy writes new files, so the name need not exist yet.
    WaveFile->Wave()->FileMustExist = false;
    Trigger->OnStart = [this](QObject*) { TriggerStart(); };
    Trigger->OnStop = [this](QObject*) { TriggerStop(); };
    Trigger->OnClose = [this](QObject*) { TriggerClose(); };
    Trigger->OnError = [this](QObject*) { TriggerError(); };
    WaveFile->OnClose = [this](QObject*) { WaveFileClose(); };
}

void TCDMainForm::copybtnClick() {
    RunCopy(false);
}

void TCDMainForm::CopyClick() {
    RunCopy(true);
}

// Both copy commands end here. With titled set, only the folder of the chosen path counts: title
// "Intro" and choice "/music/x.wav" give "/music/Intro.wav". Without it the chosen path is the
// base name.
void TCDMainForm::RunCopy(bool titled) {
    bool audio = false;
    // Stops at the first selected audio row; one is enough to go on, and selected data rows do not
    // count.
    for (int row = 0; row < TrackList->count() && !audio; ++row)
        audio = TrackList->item(row)->isSelected() && TrackList->IsAudio(row);
    if (TrackList->currentRow() < 0 || !audio) {
        MessageDlg("No Audio Track selected !", mtInformation, mbOK);
        return;
    }
    // The menu command names the copies after the focused row's title, in the folder the
    // save dialog chose.
    const QString title = titled ? CopyTitleName(MainText(mainlist->currentItem())) : QString();
    const QString chosen =
        SaveFileDialog({}, WaveFilter, {}, titled ? title : QStringLiteral("Track"), "wav");
    if (chosen.isEmpty())
        return;
    const QString baseName = titled ? QFileInfo(chosen).absolutePath() + "/" + title + ".wav" : chosen;
    try {
        // The modal dialog lives inside the busy work, so the poll and the drive commands stay off
        // until it closes. A close request reaches it through the global CopyDlg.
        RunBusy(
            [&] {
                TCopyDlg dlg(*this);
                dlg.BaseName = baseName;
                ShowModal(&dlg);
            },
            [] {
                if (CopyDlg)
                    CopyDlg->close();
            });
    } catch (...) {
        HandleException(std::current_exception());
    }
}

void TCDMainForm::SelectWaveformat1Click() {
    TWaveFormatBytes chosen;
    // The converter's format changes only when the chooser returns true. The choice comes as bytes
    // because a wave format can carry extra data behind its fixed header.
    if (ChooseACMFormat(this, CDReader->GetPWaveFormat(), ACMConverter->GetPWaveFormat(),
                        ACMConverter->Quality(), chosen))
        ACMConverter->SetPWaveFormat(reinterpret_cast<const TWaveFormatEx*>(chosen.data()));
}

void TCDMainForm::TriggerStart() {
    if (CopyDlg)
        CopyDlg->StartCopyClock();
}

void TCDMainForm::TriggerStop() {
    if (!CopyDlg)
        return;
    // A failure of the next step is shown here and does not travel back into the trigger that
    // raised the event.
    try {
        CopyDlg->CopyStep();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

// Acts only on a close that follows an error; TriggerError or WaveFileClose must have set the flag
// before.
void TCDMainForm::TriggerClose() {
    if (CopyDlg && CopyDlg->CopyError)
        CopyDlg->EndWithErrors();
}

void TCDMainForm::TriggerError() {
    if (CopyDlg)
        CopyDlg->CopyError = true;
}

void TCDMainForm::WaveFileClose() {
    // The file closing while the trigger still runs counts as a failed write; a close after the
    // trigger has stopped is the normal end.
    if (CopyDlg && Trigger->Started()) {
        CopyDlg->Messages->appendPlainText("Can't write to file, disk full ?");
        // Set before the stop, so that events following the stop already find the error.
        CopyDlg->CopyError = true;
        Trigger->Stop();
    }
}
