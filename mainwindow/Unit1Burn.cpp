// The burn request of the main window: sizing every playlist item for the layout panel
// and handing it the tracks; and the disc engine's windows, with the checks for a CD drive.

#include "mainwindow/Unit1.h"

#include "audio/mpeg/MMMPEG.h"
#include "engine/cdtools/CDExplorer.h"
#include "engine/cdtools/DeviceInformation.h"
#include "engine/iso/FyleSystemBuilder.h"
#include "engine/layout/VisualCue.h"
#include "engine/layout/VisualCueBurner.h"
#include "engine/scsi/DriveScan.h"
#include "mainwindow/StepProgress.h"
#include "mainwindow/TrackFacts.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Modal.h"
#include "platform/runtime/Title.h"
#include "platform/xaudio/Mpg123Setup.h"

#include <QFile>
#include <QFileInfo>

namespace {
const QString EmptyPlaylistText = QStringLiteral("Please add MP3 tracks to your playlist for burning!");
const QString NeedsCD80Text = QStringLiteral("You will need a 80Min-CD-R to record this CD!");
const QString OverTimeText = QStringLiteral(
    "Your selections are currently over the Max CD-R time for 80Min and 74Min Length-\r\nPlease remove some "
    "tracks-");
const QString NoDrivesText = QStringLiteral("No CD drives are detected in this system");

// A playlist item whose audio cannot be sized for the burn.
struct ESizingError {
    QString FileName;
};

// A playlist item the layout panel would not take; the panel has told the user why.
struct ERefusedItem {};

} // namespace

void Tmaster::FlatButton4Click() {
    if (FPlaylist.Count() == 0) {
        ShowMessage(EmptyPlaylistText);
        return;
    }
    // Only a normalise run of this request can stop it.
    FConvertCancelled = false;
    VisualCueBurner1->ClearTracks();
    const std::int64_t total = FPlaylist.TotalTime();
    if (total > CD74Budget && total < CD80Budget)
        MessageBox(NeedsCD80Text, ApplicationTitle(), MB_OK | MB_ICONINFORMATION);
    if (total > CD80Budget) {
        // However the box is closed, a disc this long is not burned.
        MessageBox(OverTimeText, ApplicationTitle(), MB_OK | MB_ICONWARNING);
        return;
    }
    StopPlayback();
    ConvertQueuedItems();
    if (FConvertCancelled)
        return;
    try {
        SetupProg->Execute();
    } catch (const ERefusedItem&) {
        VisualCueBurner1->ClearTracks();
    } catch (const ESizingError& error) {
        VisualCueBurner1->ClearTracks();
        MessageBox("Unable to read the MPEG audio of " + error.FileName +
                       "\r\nThe burning operation has been aborted.",
                   ApplicationTitle(), MB_OK | MB_ICONERROR);
    }
}

void Tmaster::SetupProgProcessItem() {
    const int count = FPlaylist.Count();
    for (int i = 0; i < count; ++i) {
        const TPlaylistItem& item = FPlaylist.Item(i);
        SetupProg->Progress(i, count, "Scanning Files-" + item.Path());
        // A converted copy that is gone is no copy.
        const QString& copy = item.Cells[pcConverted];
        const QString source = !copy.isEmpty() && QFile::exists(copy) ? copy : item.Path();
        // A WAV goes to the panel as it is: its data chunk when that is CD audio, a refusal
        // naming its format otherwise.
        const bool wave = QFileInfo(source).suffix().compare("wav", Qt::CaseInsensitive) == 0;
        if (!wave) {
            // What the burner's decoder delivers: every frame, as 16-bit stereo at 44,100 Hz.
            try {
                mpegfile->SetFileName(source);
                mpegfile->ScanFile(0, 0, nullptr);
            } catch (const std::exception&) {
                throw ESizingError{source};
            }
            FPCMBytes = CdAudioBytes(mpegfile->SampleRate(),
                                     std::int64_t(mpegfile->Frames()) *
                                         SamplesPerFrame(mpegfile->Version(), mpegfile->Layer()));
            if (mpegfile->Frames() <= 0 || FPCMBytes <= 0)
                throw ESizingError{source};
        }
        VisualCueBurner1->PregapSectors = i == count - 1 ? 0 : PreGapSize();
        VisualCueBurner1->MP3DataSize = ScannedBytes() + FPCMBytes;
        // Every item or none: a burn without one of them is not what was asked for.
        if (VisualCueBurner1->AddTrackFile(source))
            throw ERefusedItem{};
    }
}

void Tmaster::SetupProgEnd() {
    VisualCueBurner1->Burn();
}

bool Tmaster::DrivesDetected() {
    if (!DriveList.empty())
        return true;
    MessageBox(NoDrivesText, ApplicationTitle(), MB_OK | MB_ICONERROR);
    return false;
}

void Tmaster::DFWImageButton25Click() {
    StopPlayback();
    if (!VisualCueForm)
        return;
    WithConnectorOff([] {
        // The window's own layout is empty whenever it opens and after it closes.
        TVisualCueBurner* panel = VisualCueForm->VisualCueBurner;
        panel->ClearTracks();
        panel->FLayout->UpdateLayout();
        ShowModal(VisualCueForm);
        panel->ClearTracks();
        panel->FLayout->UpdateLayout();
    });
}

void Tmaster::BurnImageFile(const QString& title, const QString& filter, bool& pending) {
    const QStringList files = OpenFileDialog(title, filter);
    if (!files.isEmpty()) {
        pending = true;
        FBurnImagePath = files.first();
        DFWImageButton25Click();
    }
    FBurnImagePath.clear();
    FLoadCuePending = false;
    FLoadISOPending = false;
}

void Tmaster::FileBINCUE1Click() {
    BurnImageFile("Locate your CUE file-", "Cue File|*.cue", FLoadCuePending);
}

void Tmaster::FileISO1Click() {
    BurnImageFile("Locate ISO Files", "ISO File|*.iso", FLoadISOPending);
}

void Tmaster::DFWImageButton21Click() {
    if (!DrivesDetected())
        return;
    StopPlayback();
    if (FileSystemBuilderForm)
        WithConnectorOff([] { ShowModal(FileSystemBuilderForm); });
}

void Tmaster::DigitalOptionsDisplayDriveInformation1Click() {
    if (DrivesDetected() && DeviceInformationForm)
        ShowModal(DeviceInformationForm);
}

void Tmaster::FileCDExplorer1Click() {
    StopPlayback();
    if (DrivesDetected() && CDExplorerForm)
        WithConnectorOff([] { ShowModal(CDExplorerForm); });
}
