// The main window's doors to the disc engine's windows, used as a user uses them with an
// emulated recorder: the CD layout window empty, with a CUE sheet or with an ISO image
// chosen in the open dialog (the hand-over cleared however the dialog ends), files dropped
// on that window, and the device information and CD explorer windows.

#include "audio/chain/MMConnector.h"
#include "engine/cdtools/CDExplorer.h"
#include "engine/cdtools/DeviceInformation.h"
#include "engine/layout/VisualCue.h"
#include "mainwindow/Unit1.h"
#include "support/BurnRig.h"
#include "support/CueDisc.h"
#include "support/DiscImages.h"
#include "support/Gui.h"
#include "support/ScriptedDialogs.h"
#include "support/TempAppDir.h"
#include "support/Tools.h"
#include "support/WavFiles.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

class DiscWindows : public ::testing::Test {
protected:
    DiscWindows() {
        // Its timer switches the connector on every 100 ms, which would hide whether a
        // window was shown with the connector off.
        Master.Timer5->stop();
        VisualCueForm = &Layout;
        CDExplorerForm = &Explorer;
        DeviceInformationForm = &Information;
    }
    ~DiscWindows() override {
        VisualCueForm = nullptr;
        CDExplorerForm = nullptr;
        DeviceInformationForm = nullptr;
    }

    // The files of the CD layout window's rows.
    QStringList LayoutFiles() {
        QStringList files;
        for (const TTrackImageData& row : Layout.VisualCueBurner->FLayout->Model().Snapshot())
            files << row.FileName;
        return files;
    }
    QString Cue() { return MakeCueDisc(Dir.path(), AudioDisc({300, 200})).Cue; }
    QString Iso() {
        const QString path = Dir.filePath("data.iso");
        WriteAll(path, MakeIso(Dir.filePath("iso")));
        return path;
    }
    QString Wav() {
        const QString path = Dir.filePath("tone.wav");
        WriteWav(path, FormatRecord({1, 2, 44100, 176400, 4, 16, 0}), QByteArray(2352 * 10, '\x11'));
        return path;
    }
    bool HandOverClear() {
        return Master.FBurnImagePath.isEmpty() && !Master.FLoadCuePending && !Master.FLoadISOPending;
    }

    TTempAppDir App;
    // The first run is over before the main window is made: no theme track plays.
    bool Started = (WriteAll(App.File("License.txt"), "started"), true);
    QTemporaryDir Dir;
    TBurnRig Rig;
    TScriptedDialogs Dialogs;
    Tmaster Master;
    TVisualCueForm Layout{&Master};
    TCDExplorerForm Explorer;
    TDeviceInformationForm Information;
};

// "CD Layout" opens an empty layout with the connector off, and leaves none behind.
TEST_F(DiscWindows, CDLayoutOpensAndLeavesAnEmptyLayout) {
    Layout.VisualCueBurner->AddTrackFile(Wav());
    ASSERT_EQ(LayoutFiles().size(), 1);
    QStringList shownWith;
    bool connectorOn = true;
    TWhenShown act(&Layout, [&] {
        shownWith = LayoutFiles();
        connectorOn = Master.MMConnector1->Enabled();
        Layout.VisualCueBurner->AddTrackFile(Wav());
        Layout.close();
    });
    Click(&Master, "DFWImageButton25");
    EXPECT_TRUE(act.Fired());
    EXPECT_EQ(shownWith, QStringList());
    EXPECT_FALSE(connectorOn);
    EXPECT_EQ(LayoutFiles(), QStringList());
    // Its totals are those of an empty layout.
    TVisualCueBurner empty;
    empty.FLayout->UpdateLayout();
    EXPECT_EQ(Layout.VisualCueBurner->FStatusPanel0->text(), empty.FStatusPanel0->text());
    EXPECT_TRUE(Master.MMConnector1->Enabled());
}

// "BIN/CUE>" and "ISO": the chosen file is loaded as the window shows; the hand-over is
// clear afterwards, also when the dialog was cancelled.
TEST_F(DiscWindows, ImageFilesChosenInTheOpenDialogLoadAsTheWindowShows) {
    struct TCase {
        QString Menu, Title, Filter, File;
        int Rows;
    };
    const TCase cases[] = {{"FileBINCUE1", "Locate your CUE file-", "Cue File|*.cue", Cue(), 2},
                           {"FileISO1", "Locate ISO Files", "ISO File|*.iso", Iso(), 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Menu.toStdString());
        Dialogs.Clear();
        Dialogs.AnswerFile(c.File);
        int rows = -1;
        bool cleared = false;
        TWhenShown act(&Layout, [&] {
            rows = int(LayoutFiles().size());
            cleared = HandOverClear();
            Layout.close();
        });
        Trigger(&Master, c.Menu);
        EXPECT_TRUE(act.Fired());
        EXPECT_EQ(rows, c.Rows);
        EXPECT_TRUE(cleared);
        ASSERT_EQ(Dialogs.Shown().size(), 1u);
        EXPECT_EQ(Dialogs.Shown()[0].Kind, TDialogRequest::OpenFile);
        EXPECT_EQ(Dialogs.Shown()[0].Text, c.Title);
        EXPECT_EQ(Dialogs.Shown()[0].Filter, c.Filter);
        EXPECT_EQ(LayoutFiles(), QStringList());

        // Cancelled: the window stays shut, and a stale hand-over goes.
        Master.FBurnImagePath = c.File;
        Master.FLoadCuePending = Master.FLoadISOPending = true;
        Dialogs.AnswerCancel();
        TWhenShown never(&Layout, [&] { Layout.close(); });
        Trigger(&Master, c.Menu);
        EXPECT_FALSE(never.Fired());
        EXPECT_TRUE(HandOverClear());
    }
}

// Files dragged from a file manager land in the layout in the order they were dropped.
TEST_F(DiscWindows, DroppedFilesLandInTheLayoutInOrder) {
    const QString cue = Cue(), iso = Iso(), wav = Wav();
    Layout.show();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(cue), QUrl::fromLocalFile(iso), QUrl::fromLocalFile(wav)});
    QWidget* target = Layout.VisualCueBurner;
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    const QString bin = QFileInfo(cue).path() + "/disc.bin";
    EXPECT_EQ(LayoutFiles(), (QStringList{bin, bin, iso, wav}));
    Layout.close();
}

TEST_F(DiscWindows, DeviceInformationAndTheCDExplorerShowModally) {
    TWhenShown information(&Information, [&] { Information.close(); });
    Trigger(&Master, "DigitalOptionsDisplayDriveInformation1");
    EXPECT_TRUE(information.Fired());
    EXPECT_EQ(Information.InquiryListView->topLevelItem(1)->text(1), "EMULATED CD-RW");

    bool connectorOn = true;
    TWhenShown explorer(&Explorer, [&] {
        connectorOn = Master.MMConnector1->Enabled();
        Explorer.close();
    });
    Master.FPlaying = true;
    Trigger(&Master, "FileCDExplorer1");
    EXPECT_TRUE(explorer.Fired());
    EXPECT_FALSE(Master.FPlaying);
    EXPECT_FALSE(connectorOn);
    EXPECT_TRUE(Master.MMConnector1->Enabled());
    EXPECT_TRUE(Dialogs.Texts().isEmpty());
}

} // namespace
