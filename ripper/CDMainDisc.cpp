// TCDMainForm: drive selection, the track display and the drive poll.

#include "ripper/CDMain.h"

#include "platform/runtime/Dialogs.h"
#include "ripper/CDRIP.h"
#include "ripper/MMCDDB.h"
#include "ripper/MMCDRead.h"
#include "ripper/TrackListBox.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <stdexcept>

namespace {

const char* const UnreadableTOC = "Unable to read CD directory";
// The tree's main text stands in its second column, the other texts around it.
constexpr int MainColumn = 1;
// Maps a text's index to its tree column, stepping over the main text: index 2, the length, stands
// in column 3. DisplayTOC writes through this table and ColumnText reads through it, so both
// follow a change.
constexpr int CellColumns[5] = {0, 2, 3, 4, 5};
// The ISRC codes of the owner-drawn list, which nobody sees, are shown in the tree's last
// column.
constexpr int IsrcColumn = 6;

} // namespace

QString TCDMainForm::MainText(const QTreeWidgetItem* item) {
    return item ? item->text(MainColumn) : QString();
}

// A null item or an index outside 0 to 4 gives an empty text.
QString TCDMainForm::ColumnText(const QTreeWidgetItem* item, int column) {
    return item && column >= 0 && column < 5 ? item->text(CellColumns[column]) : QString();
}

void TCDMainForm::Timer2Timer() {
    // Stopped first, so the drive is opened once and not again at each tick.
    Timer2->stop();
    DevcomboChange();
}

// Changes the drive in steps that each catch their own failure: close the old one, open the new
// one, show its tracks, list its speeds. A drive that fails to open still gets an emptied display
// and a rebuilt speed list.
void TCDMainForm::DevcomboChange() {
    try {
        CDReader->CloseDevice();
    } catch (const std::exception&) {
        // Not open, or the library failed: the selection goes on.
    }
    try {
        ISRCCodes = {};
        // The ripper and the reader both take the combo's position as the drive number, so the two
        // must be set together to work on the same drive.
        CDRIP1->SetCDRomNum(Devcombo->currentIndex());
        CDReader->SetDeviceID(Devcombo->currentIndex());
        CDReader->OpenDevice();
        Label7->setText("CD/DVD ROM Speed:=" + QString::number(CDRIP1->Speed));
    } catch (const std::exception&) {
        // The display and the speed list are rebuilt all the same.
    }
    // Also drops the CDDB results, which belong to the former drive's disc, before DisplayTOC
    // could use them.
    ResetTrackInfos();
    try {
        DisplayTOC(true);
    } catch (const std::exception& e) {
        ShowException(e.what());
    }
    repaint();
    speedcombo->clear();
    speedcombo->addItem("Detecting...");
    speedcombo->setCurrentIndex(0);
    try {
        CDReader->DetectSpeeds();
    } catch (const std::exception&) {
        // Only "Default" is offered.
    }
    speedcombo->clear();
    // Each entry carries its speed as item data, which SpeedComboChange hands to the reader.
    for (const TMMCDSpeed& s : CDReader->SpeedList())
        speedcombo->addItem(s.Text, s.Speed);
    if (speedcombo->count() > 0)
        speedcombo->setCurrentIndex(0);
    try {
        // Comes after DisplayTOC, which enabled the command by the rows alone; here the drive's
        // own ability decides.
        ReadISRCCode1->setEnabled(CDReader->SupportsISRC());
    } catch (const std::exception&) {
        ReadISRCCode1->setEnabled(false);
    }
}

void TCDMainForm::SpeedComboChange(int index) {
    // An emptied combo reports index -1, which has no speed to set.
    if (index < 0)
        return;
    CDReader->SetReadSpeed(speedcombo->itemData(index).toInt());
}

void TCDMainForm::ClearTrackDisplay() {
    mainlist->clear();
    TrackList->clear();
    HasCDText = false;
    // Without this the titles of the last lookup would be put on the next disc's tracks.
    CDDB->ClearResults();
    edittitle->clear();
}

// Goes further than ClearTrackDisplay by dropping the ISRC codes too, so it is for a change of
// disc and not for a mere redraw.
void TCDMainForm::ResetTrackInfos() {
    ClearTrackDisplay();
    ISRCCodes = {};
}

// Rebuilds both lists from the reader, the CD text, the CDDB titles and the ISRC codes. Each track
// adds one row to TrackList and one to mainlist, so the same index means the same track in both;
// the selection code relies on this.
void TCDMainForm::DisplayTOC(bool ReadTOC) {
    TrackList->clear();
    mainlist->clear();
    if (CDReader->IsReady()) {
        if (ReadTOC) {
            // The lists are already empty when this throws, so no rows of an earlier disc remain.
            if (!CDReader->ReadDiscTOC())
                throw std::runtime_error(UnreadableTOC);
            // Timer1Timer compares against this value, so storing it keeps the next poll from
            // reading the same disc again.
            DiscIdentity = CDReader->GetDiscIdentity();
            HasCDText = CDReader->ReadDiscCDText();
        }
        TTrackRowSources sources;
        sources.Toc = &CDReader->TrackList();
        // A null pointer tells the row builder that the disc has no text.
        sources.Text = HasCDText && CDReader->GetTextBlockCount() > 0 ? &CDReader->GetTextBlock(0) : nullptr;
        sources.CddbTitles = CDDB->TrackTitles;
        sources.CddbDiscTitle = CDDB->CDDBDiscTitle;
        sources.ISRCCodes = &ISRCCodes;
        edittitle->setText(DiscTitleText(sources));
        for (const TTrackRow& row : BuildTrackRows(sources)) {
            TrackList->AddRow(row.ListText, row.Audio);
            auto* item = new QTreeWidgetItem(mainlist);
            item->setText(MainColumn, row.TreeText);
            for (int k = 0; k < 5; ++k)
                item->setText(CellColumns[k], row.TreeCells[k]);
            item->setText(IsrcColumn, row.Isrc);
        }
    }
    if (TrackList->count() > 0) {
        // The first track starts out current and selected, which gives copy and play something to
        // act on.
        TrackList->setCurrentRow(0);
        TrackList->item(0)->setSelected(true);
    }
    const bool rows = TrackList->count() > 0 && TrackList->currentRow() >= 0;
    ReadISRCCode1->setEnabled(rows);
    SetCommandsEnabled(CopyCommands, rows);
}

void TCDMainForm::ForgetDisc() {
    // -1 stands for no disc. The test lets the reset run once per removed disc, though the poll
    // comes here every time the drive is empty.
    if (DiscIdentity != -1) {
        DiscIdentity = -1;
        ResetTrackInfos();
    }
    SetPanelText(1, {});
    SetPanelText(2, {});
}

void TCDMainForm::SetCommandsEnabled(const std::vector<QObject*>& commands, bool enabled) {
    // The list mixes a button and an action, which share no class with a setEnabled; both have an
    // "enabled" property, so it is set by name.
    for (QObject* c : commands)
        c->setProperty("enabled", enabled);
}

void TCDMainForm::EnableDriveCommands(const TDriveCommands& c) {
    ReadISRCCode1->setEnabled(c.ReadISRC);
    SetCommandsEnabled(CopyCommands, c.Copy);
    btnplay->setEnabled(c.Play);
    btnstop->setEnabled(c.Stop);
    btnprev->setEnabled(c.Prev);
    btnnext->setEnabled(c.Next);
    btneject->setEnabled(c.Eject);
}

// One poll: buttons follow the drive's status, an empty drive clears the display, and a disc with
// another identity is read afresh.
void TCDMainForm::Timer1Timer() {
    try {
        const int status = CDReader->GetStatus();
        if (status == 5) {
            SetPanelText(0, "no CD Inserted");
            ForgetDisc();
            ClearTrackDisplay();
            Button1->setEnabled(false);
        }
        // Done before the ready test, so the buttons follow the status even when no disc can be
        // read.
        EnableDriveCommands(DriveCommands(status));
        if (!CDReader->IsReady()) {
            SetPanelText(0, "no CD Inserted");
            ForgetDisc();
            return;
        }
        SetPanelText(0, "CD Inserted");
        if (qint64(CDReader->GetDiscIdentity()) != DiscIdentity) {
            ResetTrackInfos();
            // If the contents cannot be read, this throws before the new identity is stored, and
            // the next poll tries the disc again.
            DisplayTOC(true);
        }
        const int track = CDReader->GetCurrentTrack();
        // The number has at least two digits: track 3 gives "Track: 03".
        QString text = QString::asprintf("Track: %.2d", track);
        // The range test guards the index into the text entries.
        if (HasCDText && CDReader->GetTextBlockCount() > 0 && track >= 0 && track <= 100)
            text += " - " + CDReader->GetTextBlock(0).Entries[std::size_t(track)].Title;
        SetPanelText(2, text);
    } catch (const std::exception&) {
        // The next poll tries again.
    }
}

void TCDMainForm::HeaderSized() {
    TrackList->viewport()->update();
}

void TCDMainForm::mainlistAfterSelectionChange() {
    // Left alone during long work, so a click in the tree cannot bring the button back.
    if (!Busy())
        Button1->setEnabled(true);
    try {
        // Every selected tree row selects its list row, which the copy and play commands
        // act on; the focused one names the panels.
        for (int i = 0; i < TrackList->count(); ++i) {
            // While DisplayTOC fills the lists the tree may be shorter; topLevelItem then gives
            // null and the list row counts as not selected.
            const QTreeWidgetItem* row = mainlist->topLevelItem(i);
            TrackList->item(i)->setSelected(row && row->isSelected());
        }
        QTreeWidgetItem* focused = mainlist->currentItem();
        if (mainlist->selectedItems().isEmpty() || !focused)
            return;
        // This panel is shared with the poll, which writes the drive's current track over it while
        // a disc is ready.
        SetPanelText(2, "Track Name: " + MainText(focused));
        SetPanelText(1, "Playtime: " + ColumnText(focused, 2));
    } catch (const std::exception&) {
        // The panels keep what they showed.
    }
}

void TCDMainForm::ListBoxClick() {
    SetCommandsEnabled(CopyCommands, TrackList->count() > 0 && TrackList->currentRow() >= 0);
}
