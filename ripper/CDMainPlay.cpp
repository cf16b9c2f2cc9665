// TCDMainForm: playback through the drive, the selection commands, the ISRC codes and the
// options.

#include "ripper/CDMain.h"

#include "platform/runtime/Application.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Modal.h"
#include "ripper/CDConfig.h"
#include "ripper/CDISRC.h"
#include "ripper/MMCDATyp.h"
#include "ripper/MMCDRead.h"
#include "ripper/TrackListBox.h"

#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The table-of-contents index of the track with that number; -1 when there is none.
int TrackIndex(const TCddaTrackList& toc, int number) {
    // Bounded by the count and by the table's size, so a count too large reads nothing past the
    // end. Numbers are compared because a disc need not start at 1: if its first track is number
    // 5, 5 gives index 0.
    for (std::uint32_t i = 0; i < toc.Count && i < toc.Entries.size(); ++i)
        if (int(toc.Entries[i].Number) == number)
            return int(i);
    return -1;
}

} // namespace

void TCDMainForm::btnplayClick() {
    if (!btnplay->isEnabled())
        return;
    const TCddaTrackList& toc = CDReader->TrackList();
    int first = -1;
    std::uint32_t frames = 0;
    // Only the first unbroken run is played, as the drive takes one start and one length: with
    // rows 1, 2 and 4 selected, rows 1 and 2 play.
    for (int row = 0; row < TrackList->count() && row < int(toc.Count); ++row) {
        const bool audio = TrackList->item(row)->isSelected() && TrackList->IsAudio(row);
        if (!audio) {
            if (first >= 0)
                break; // the run ends at the first row that is not a selected audio row
            continue;
        }
        if (first < 0)
            first = row;
        // Minutes, seconds and frames are summed as plain frames, 75 to a second: 3:30:50 and
        // 2:40:50 are 15800 + 12050 = 27850 frames, or 6:11:25.
        frames += MSFToFrames(toc.Entries[std::size_t(row)].Length);
    }
    if (first < 0) {
        MessageDlg("No Audio Track selected !", mtInformation, mbOK);
        return;
    }
    CDReader->PlayRange(toc.Entries[std::size_t(first)].Start, FramesToMSF(frames));
}

void TCDMainForm::btnstopClick() {
    CDReader->StopPlay();
}

// Takes an index into the table of contents, not a track number; next and previous convert through
// TrackIndex.
void TCDMainForm::PlayTrack(int index) {
    const TCddaTrackEntry e = CDReader->GetTrackEntry(index);
    CDReader->PlayRange(e.Start, e.Length);
}

void TCDMainForm::btnnextClick() {
    const int count = int(CDReader->TrackList().Count);
    if (count == 0)
        return;
    const int current = TrackIndex(CDReader->TrackList(), CDReader->GetCurrentTrack());
    // Wraps at the end: of 12 tracks, index 11 goes to 12 % 12 = 0. An unknown current track
    // starts at the first.
    PlayTrack(current < 0 ? 0 : (current + 1) % count);
}

void TCDMainForm::btnprevClick() {
    const int count = int(CDReader->TrackList().Count);
    if (count == 0)
        return;
    const int current = TrackIndex(CDReader->TrackList(), CDReader->GetCurrentTrack());
    // The first track and an unknown one (-1) both go to the last.
    PlayTrack(current > 0 ? current - 1 : count - 1);
}

void TCDMainForm::btnejectClick() {
    // One button does both: at status 5 LoadDisc gets true, otherwise false.
    CDReader->LoadDisc(CDReader->GetStatus() == 5);
}

// Changes the hidden list first; ShowListSelection then carries the result to the tree.
void TCDMainForm::SelectAll1Click() {
    for (int i = 0; i < TrackList->count(); ++i)
        TrackList->item(i)->setSelected(true);
    ShowListSelection();
}

void TCDMainForm::InvertSelection1Click() {
    for (int i = 0; i < TrackList->count(); ++i)
        TrackList->item(i)->setSelected(!TrackList->item(i)->isSelected());
    ShowListSelection();
}

void TCDMainForm::ShowListSelection() {
    // The visible tree shows the rows the commands act on; its change mirrors them back.
    QItemSelection rows;
    for (int i = 0; i < TrackList->count() && i < mainlist->topLevelItemCount(); ++i)
        if (TrackList->item(i)->isSelected()) {
            const QModelIndex row = mainlist->model()->index(i, 0);
            // One cell is enough, since the Rows flag below widens it to the whole row.
            rows.select(row, row);
        }
    // Set in a single call on purpose. Row by row, the first change would be mirrored back by
    // mainlistAfterSelectionChange and deselect the list rows not yet copied.
    mainlist->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The window is not modal; ProcessMessages after each track lets its Cancel through, and the loop
// sees the flag before the next track.
void TCDMainForm::ReadISRCCode1Click() {
    TCDISRCDlg* dlg = new TCDISRCDlg(this);
    dlg->Gauge1->setValue(0);
    dlg->Label1->setText("Reading Track 1");
    dlg->show();
    RunBusy(
        [&] {
            // The count is read at every step: a disc that goes away ends the loop.
            for (int i = 0; !dlg->Cancelled && i < int(CDReader->TrackList().Count) && i < 100; ++i) {
                QString isrc;
                try {
                    // The reader counts tracks from 1, the array of codes from 0.
                    isrc = CDReader->GetTrackISRC(i + 1);
                } catch (const std::exception&) {
                    // An unreadable code stays empty.
                }
                ISRCCodes[std::size_t(i)] = isrc;
                // The third of 12 tracks gives 3 * 100 / 12 = 25.
                dlg->Gauge1->setValue((i + 1) * 100 / int(CDReader->TrackList().Count));
                dlg->Label1->setText("Reading Track " + QString::number(i + 2));
                ProcessMessages();
            }
        },
        [&] { dlg->Cancelled = true; });
    // Only now, because both functions given to RunBusy use the window.
    delete dlg;
    // Redraws the rows with the codes just read; the disc itself is not read again.
    DisplayTOC(false);
}

void TCDMainForm::ConfigDriveClick() {
    TConfigDlg dlg(*CDReader, this);
    if (ShowModal(&dlg) == mrOk)
        dlg.Apply();
}
