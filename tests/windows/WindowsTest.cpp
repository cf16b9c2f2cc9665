// Every window and dialog of the three programs on the screen the test runs with (the
// build runs it at 1600x1000 and at 1280x800, in DejaVu Sans at the default size): each is
// wholly on the screen, above any window that stays on top, on its owner when it is a
// dialog, and shows its texts whole. Pictures of the windows are kept in the build tree.

#include "WindowInspector.h"

#include "audio/tools/BUVisualId3v2.h"
#include "audio/tools/ID32.h"
#include "audio/tools/id3master.h"
#include "audio/tools/mp3towav.h"
#include "designer/FindImage.h"
#include "designer/NewTemplate.h"
#include "designer/PictureAdjust.h"
#include "designer/TextEditor.h"
#include "designer/frmMain.h"
#include "dvdrecorder/BigScreen.h"
#include "dvdrecorder/DVDXS.h"
#include "dvdrecorder/Image1X.h"
#include "dvdrecorder/Splasf.h"
#include "engine/burn/DriveSelector.h"
#include "engine/cdtools/CDExplorer.h"
#include "engine/cdtools/DeviceInformation.h"
#include "engine/cdtools/RipperSelector.h"
#include "engine/cdtools/TOCSelector.h"
#include "engine/cdtools/TrackBrowser.h"
#include "engine/iso/FyleSystemBuilder.h"
#include "engine/layout/VisualCue.h"
#include "engine/status/Status.h"
#include "mainwindow/PrintView.h"
#include "mainwindow/Startup.h"
#include "mainwindow/Unit1.h"
#include "mainwindow/about.h"
#include "mainwindow/explorer.h"
#include "mainwindow/splasher.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Registry.h"
#include "ripper/CDConfig.h"
#include "ripper/CDCopy.h"
#include "ripper/CDDB.h"
#include "ripper/CDDBPro.h"
#include "ripper/CDDBSel.h"
#include "ripper/CDISRC.h"
#include "ripper/MMCDDB.h"
#include "ripper/RipperWindow.h"
#include "support/BurnRig.h"
#include "support/Gui.h"
#include "support/Id3v2Tags.h"
#include "support/MasterWithItems.h"
#include "support/ShippedDesignerFiles.h"

#include <QApplication>
#include <QFontInfo>
#include <QPrinter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The faults found, one a line, and how many windows were looked at.
void ExpectNoFaults(const TWindowInspector& inspector, int atLeast) {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    std::printf("%d windows at %dx%d: %s\n", int(inspector.Seen().size()), screen.width(), screen.height(),
                qPrintable(inspector.Seen().join(", ")));
    EXPECT_GE(inspector.Seen().size(), atLeast);
    EXPECT_TRUE(inspector.Faults().isEmpty()) << inspector.Faults().join('\n').toStdString();
}

TEST(Screen, IsTheDesktopsFont) {
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), "DejaVu Sans");
}

class MainProgramWindows : public TMasterWithItems {
protected:
    TBurnRig Rig;
    QPrinter Printer;
};

TEST_F(MainProgramWindows, EveryWindowShowsWholeOnTheScreen) {
    TWindowInspector inspector;
    {
        Tsplashy splash(nullptr);
        splash.show();
        WaitUntil([&] { return inspector.Seen().contains(WindowName(&splash)); });
    }
    // The windows the program makes at its start, in its order.
    M->show();
    MakeTarnwickBurnWindows();
    ASSERT_TRUE(WaitUntil([&] { return inspector.Seen().contains(WindowName(M.get())); }));
    // The MP3 explorer's search results open at the button that opens them.
    auto* explorer = M->findChild<Texplorerx*>();
    explorer->show();
    Click(explorer, "ExplorerButton1");
    ASSERT_TRUE(WaitUntil([&] { return inspector.Seen().contains("ExplorerPopup1"); }));
    explorer->ExplorerPopup1->hide();
    explorer->hide();
    // A window that reads the blank disc as it shows says that it cannot.
    Boxes.Answer(mrOk);
    // The progress window hides its owner while it shows: it is looked at on its own.
    inspector.ShowEachHidden({WindowName(StatusForm)});
    {
        Taboutx about(M.get());
        about.show();
        WaitUntil([&] { return inspector.Seen().contains(WindowName(&about)); });
    }
    // The windows the main window opens as the user asks for them, each closed once seen.
    ASSERT_TRUE(CopyShippedDesignerFiles(App.Path()));
    inspector.CloseEachShown({WindowName(M.get())});
    const std::pair<void (Tmaster::*)(), const char*> opened[] = {
        {&Tmaster::EditID31Click, "id3x"},
        {&Tmaster::DigitalOptionsMP3ENV1Click, "MP3S"},
        {&Tmaster::DigitalOptionsXTransferFiles1Click, "filexfer"},
        {&Tmaster::DigitalOptionsMP3toWav1Click, "mp3wav"},
        {&Tmaster::Corlith1Click, "MpegEdit"},
        {&Tmaster::ID3V21Click, "ID3V2X"},
        {&Tmaster::FlatButton5Click, "frmMain"},
    };
    for (const auto& [handler, window] : opened) {
        SCOPED_TRACE(window);
        Select({1});
        (M.get()->*handler)();
        EXPECT_TRUE(WaitUntil([&, name = QString(window)] { return inspector.Seen().contains(name); }));
    }
    // Every page of the ID3v2 viewer, on a file whose tag holds every kind of frame.
    {
        M->FPlayingPath = MakeRichId3v23(Music.filePath("rich.mp3"));
        TID3V2X viewer(M.get(), M.get());
        viewer.show();
        auto* tree = Get<QTreeWidget>(viewer.ID32, "TreeView");
        for (QTreeWidgetItem* node : tree->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive))
            if (node->childCount() == 0) {
                tree->setCurrentItem(node);
                QCoreApplication::processEvents();
                inspector.Inspect(&viewer, "ID3V2X-" + node->text(0).remove(' '));
            }
        viewer.close();
    }
    // The label designer's dialogs on the designer, the print preview and the conversion of
    // queued items on the main window, as their commands make them.
    {
        TfrmMain designer(M.get(), App.Path());
        designer.show();
        TfrmNewTemplate picker(&designer);
        TfrmFindImage images(&designer);
        TfrmTextEditor editor(&designer);
        TfrmPictureAdjust adjust(TfrmPictureAdjust::TKind(0), QImage(64, 64, QImage::Format_RGB32),
                                 &designer);
        TIEPrint preview(Printer, M.get());
        Tmp3towavx convert(M.get());
        for (QWidget* w :
             std::initializer_list<QWidget*>{&picker, &images, &editor, &adjust, &preview, &convert}) {
            w->show();
            EXPECT_TRUE(WaitUntil([&] { return inspector.Seen().contains(WindowName(w)); }));
        }
    }
    // A box of the desktop's own, as every program shows them.
    SetDialogService(nullptr);
    ShowMessage("Tracks: 2");
    SetDialogService(&Boxes);
    EXPECT_TRUE(inspector.Seen().contains("QMessageBox"));
    M->hide();
    StatusForm->show();
    WaitUntil([&] { return inspector.Seen().contains(WindowName(StatusForm)); });
    StatusForm->hide();
    ExpectNoFaults(inspector, 15);
    for (QWidget* w : std::initializer_list<QWidget*>{
             StatusForm, CDExplorerForm, TOCSelectorForm, TrackRipperOptionsForm, TrackBrowserForm,
             FileSystemBuilderForm, VisualCueForm, DriveSelectorForm, DeviceInformationForm})
        delete w;
    StatusForm = nullptr;
    CDExplorerForm = nullptr;
    TOCSelectorForm = nullptr;
    TrackRipperOptionsForm = nullptr;
    TrackBrowserForm = nullptr;
    FileSystemBuilderForm = nullptr;
    VisualCueForm = nullptr;
    DriveSelectorForm = nullptr;
    DeviceInformationForm = nullptr;
}

class RipperWindows : public TRipperWindow {};

TEST_F(RipperWindows, EveryWindowShowsWholeOnTheScreen) {
    TWindowInspector inspector;
    TCDMainForm& f = Open(Insert(AudioDisc({300, 300, 300})));
    f.show();
    ASSERT_TRUE(WaitUntil([&] { return inspector.Seen().contains(WindowName(&f)); }));
    // The tool windows of the rip road, made hidden at the start.
    inspector.ShowEachHidden();
    const auto look = [&](QWidget* w) {
        w->show();
        WaitUntil([&] { return inspector.Seen().contains(WindowName(w)); });
        w->close();
    };
    {
        TConfigDlg options(*f.CDReader, &f);
        look(&options);
    }
    {
        TCDISRCDlg isrc(&f);
        look(&isrc);
    }
    {
        TCDDBDlg settings(*f.CDDB);
        look(&settings);
    }
    {
        TCDDBSelectDlg sites("Internet Address", "Located at");
        sites.setWindowTitle("Available CDDB sites");
        sites.Label1->setText("Select a site close to you.");
        sites.ListBox->AddRow("cddb.one.test\tFirst Place", false);
        look(&sites);
    }
    {
        TCDDBProgress progress(*f.CDDB);
        look(&progress);
    }
    // The wave format chooser and the copy's progress, from their commands, each closed once
    // seen.
    inspector.CloseEachShown({WindowName(&f)});
    Trigger(&f, "SelectWaveformat1");
    Boxes.AnswerFile(Path("Base.wav"));
    f.copybtnClick();
    ExpectNoFaults(inspector, 11);
}

TEST(RecorderWindows, EveryWindowShowsWholeOnTheScreen) {
    TTempAppDir app;
    QTemporaryDir registry;
    TRegistry::SetFileName(registry.filePath("registry.ini"));
    qputenv("PULSE_SERVER", "unix:" + registry.filePath("no-server").toLocal8Bit());
    TWindowInspector inspector;
    {
        TSplashC splash;
        splash.show();
        WaitUntil([&] { return inspector.Seen().contains(WindowName(&splash)); });
    }
    {
        TSolvane main;
        main.FormCreate();
        TFormX full(main);
        main.show();
        ASSERT_TRUE(WaitUntil([&] { return inspector.Seen().contains(WindowName(&main)); }));
        // The volume and the options open from their buttons.
        main.Image1X4->OnClick();
        main.Image1X1->OnClick();
        ASSERT_TRUE(WaitUntil([&] {
            return inspector.Seen().contains("ToolWindow976") && inspector.Seen().contains("ToolWindow973");
        }));
        inspector.ShowEachHidden({WindowName(&full)});
        main.close();
    }
    qunsetenv("PULSE_SERVER");
    TRegistry::SetFileName({});
    ExpectNoFaults(inspector, 4);
}

} // namespace
