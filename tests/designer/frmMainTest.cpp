// The cover designer window driven as a user drives it: designs made from templates,
// opened and saved, the sets and pages, inserts, the clipboard, the text bar, zoom and
// rulers, picture effects, the close prompt and the wallpaper.

#include "designer/frmMain.h"

#include "designer/CDImage.h"
#include "designer/CDLabel.h"
#include "designer/CDRuler.h"
#include "designer/EventScrollBox.h"
#include "designer/FindImage.h"
#include "designer/LabelObject.h"
#include "designer/ScreenMetrics.h"
#include "designer/TextEditor.h"
#include "support/Gui.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// MainSheet takes its types from the front of this list, so a sheet can have at most four.
const char* const TypeNames[] = {"CD", "Back", "Inlay", "Card"};

// A sheet of objects 40 × 30 mm (100 × 75 pixels at 2.5 pixels per millimetre) unless
// the frame says otherwise.
QByteArray MainSheet(int types, int objects, const QByteArray& frame = "400,300") {
    // The number in the header counts objects, not types. The objects go through the types in
    // turn, so 2 types and 5 objects make two full sets and one object left over.
    QByteArray bytes = "#header\r\n" + QByteArray::number(objects) + "\r\n";
    for (int t = 0; t < types; ++t)
        bytes += QByteArray(TypeNames[t]) + "\r\n";
    bytes += "#/header\r\n";
    // One shape block for each type, however many objects the header asks for. There is no "#map"
    // block, so these sheets give no places on the paper.
    for (int t = 0; t < types; ++t)
        bytes += "#object\r\n" + QByteArray(TypeNames[t]) + "\r\n#backgroundshape\r\nframe(0,0," + frame +
                 ")\r\nrect(0,0," + frame +
                 ")\r\n#/backgroundshape\r\n"
                 "#/object\r\n";
    return bytes + "#/sheet\r\n";
}

QImage SolidImage(QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Four differently coloured quarters, so that turns and flips show.
QImage Quarters(QSize size) {
    // The same format that the tests convert to before comparing, because QImage's == treats
    // pictures of different formats as different.
    QImage image(size, QImage::Format_RGB32);
    // Integer division picks the quarter: at 40 by 30, pixel (39, 0) gives 1 + 0 and is green, (0,
    // 29) gives 0 + 2 and is blue, and (39, 29) gives 3.
    const QColor colors[] = {Qt::red, Qt::green, Qt::blue, QColor(250, 200, 30)};
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, colors[(x * 2 / size.width()) + 2 * (y * 2 / size.height())]);
    return image;
}

// Form is the last member and so is destroyed first, while the folder, the scripted dialogs and
// the screen metrics are still there. Object, Controls and First read Form, so a test has to
// create the window before using them.
struct TDesignerRig {
    TScreenMetricsOverride Screen{TScreenMetrics{}};
    QTemporaryDir Dir;
    TScriptedDialogs Dialogs;
    std::unique_ptr<TfrmMain> Form;

    TDesignerRig() {
        // The folder names are relative and the window is given Dir as its base, so each test has
        // settings and files of its own.
        Write("CDLabel.ini", "Templates=Templates\r\nProjects=Projects\r\nImages=Images\r\n"
                             "CDBackgrounds=CDBackgrounds\r\nBackgrounds=Backgrounds\r\n");
        // QFile and QImage do not create missing folders, so the ones the tests write to are made
        // here.
        for (const char* folder : {"Templates", "Projects", "Images", "CDBackgrounds", "Backgrounds"})
            QDir(Dir.path()).mkpath(folder);
    }
    QString Path(const QString& name) const { return Dir.filePath(name); }
    // The file is closed, and its buffer written out, when it goes out of scope on return, so the
    // path handed back can be read at once.
    QString Write(const QString& name, const QByteArray& bytes) {
        QFile file(Path(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    }
    QString WritePicture(const QString& name, const QImage& picture) {
        // The file name's extension decides the picture format.
        picture.save(Path(name));
        return Path(name);
    }
    // The window as it opens, with no design.
    TfrmMain* Empty() {
        Form = std::make_unique<TfrmMain>(nullptr, Dir.path() + "/");
        // Stopped before events can run, or the start-up New would open its dialog over the empty
        // window.
        Form->tmrStartup->stop();
        Form->show();
        return Form.get();
    }
    // The window after its start-up New picked the only template in the folder.
    TfrmMain* Start(int types, int objects, const QByteArray& frame = "400,300") {
        // Written before the window exists, so that the start-up New finds it and OK alone is
        // enough to choose it.
        Write("Templates/Sheet.cdt", MainSheet(types, objects, frame));
        Form = std::make_unique<TfrmMain>(nullptr, Dir.path() + "/");
        Form->show();
        // The start-up timer needs running events to fire, and those come with WaitUntil, so the
        // watch is still set in time after show().
        TWhenNamedShown ok("frmNewTemplate", [](QWidget* w) { Click(w, "cmdOk"); });
        // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(WaitUntil([&] { return Form->DocumentShown(); }));
        return Form.get();
    }
    // Runs a step that opens the text editor, which gets the text and OK.
    void WithText(const QString& text, const std::function<void()>& step) {
        // The watch lasts only for this call, so the step must have opened and closed the editor
        // by the time it returns.
        TWhenNamedShown type("frmTextEditor", [text](QWidget* w) {
            auto* editor = dynamic_cast<TfrmTextEditor*>(w);
            editor->SetText(text);
            Click(w, "cmdOK");
        });
        step();
        EXPECT_TRUE(type.Fired());
    }
    // Runs a step that opens the image picker on a folder with one picture, which is chosen.
    void WithPicture(const QString& folder, const QImage& picture, const std::function<void()>& step) {
        // Saved as JPEG, which may shift colours. Tests that use this helper therefore compare
        // sizes, visibility or the picture the form holds, not the pixels passed in.
        WritePicture(folder + "/pic.jpg", picture);
        // The thumbnails may appear some time after the window, so they are waited for. If none
        // comes, Cancel closes the picker and the test fails on its result instead of hanging.
        TWhenNamedShown choose("frmFindImage", [](QWidget* w) {
            auto* picker = dynamic_cast<TfrmFindImage*>(w);
            if (WaitUntil([&] { return !picker->Thumbnails().isEmpty(); }))
                QTest::mouseDClick(picker->Thumbnails()[0], Qt::LeftButton);
            else
                Click(w, "cmdCancel");
        });
        step();
        EXPECT_TRUE(choose.Fired());
    }
    // The index runs over the whole document, hidden sets included, while Controls below sees just
    // the object of the page and set on screen.
    TfrmEdit* Object(int i) const { return Form->FDocument.FObjects[i]; }
    QList<TDesignControl*> Controls() const { return Form->CurrentObject()->Controls(); }
    // The first label and the first picture on the current object.
    template <class T> T* First() const {
        for (TDesignControl* control : Controls())
            if (auto* found = qobject_cast<T*>(control))
                return found;
        // Null tells the tests that no such control is on the current object.
        return nullptr;
    }
    TCDLabel* Label() const { return First<TCDLabel>(); }
    TCDImage* Image() const { return First<TCDImage>(); }
};

QAction* Action(TfrmMain* form, const char* name) {
    // Null if no action has that name; the tests use the result without checking, so the name must
    // match the action's object name.
    return form->findChild<QAction*>(name);
}

} // namespace

TEST(DesignerWindow, StartsEmptyThenMakesTheFirstDesign) {
    TDesignerRig rig;
    rig.Write("Templates/Sheet.cdt", MainSheet(2, 4));
    // Built by hand and not through Start, so that the window can be looked at before the start-up
    // timer has run.
    rig.Form = std::make_unique<TfrmMain>(nullptr, rig.Dir.path() + "/");
    TfrmMain* form = rig.Form.get();
    EXPECT_EQ(form->windowTitle(), "CD Label");
    EXPECT_EQ(form->cbFontSize->count(), 12);
    EXPECT_EQ(form->cbFontSize->currentText(), "10");
    EXPECT_EQ(form->cmdOpen->toolTip(), "Open Vantry Label Desing");
    // Empty: every document and object command is off, menu and tool bar alike.
    for (const char* name :
         {"mnuSave", "mnuSaveAs", "mnuPrint", "mnuPrintPreview", "mnuCut", "mnuCopy", "mnuPaste", "mnuDelete",
          "mnuImage", "mnuText", "mnuCDBackground", "mnuBackgroundforallCD", "mnuDeleteCDBackground"})
        EXPECT_FALSE(Action(form, name)->isEnabled()) << name;
    EXPECT_FALSE(form->cmdCDText->isEnabled());
    EXPECT_TRUE(form->cmdNew->isEnabled());
    form->show();
    TWhenNamedShown ok("frmNewTemplate", [](QWidget* w) { Click(w, "cmdOk"); });
    ASSERT_TRUE(WaitUntil([&] { return form->DocumentShown(); }));
    EXPECT_FALSE(form->tmrStartup->isActive());
    EXPECT_TRUE(form->PageControl->isVisible());
    EXPECT_EQ(form->PageControl->tabText(0), "CD");
    EXPECT_EQ(form->PageControl->tabText(1), "Back");
    // The sheet has two types, so just the first two pages get a tab.
    EXPECT_FALSE(form->PageControl->isTabVisible(2));
    // 4 objects of 2 types make two sets.
    EXPECT_EQ(form->ebOneOf->text(), "1 of 2");
    EXPECT_FALSE(form->FModified);
    EXPECT_TRUE(form->cmdCDText->isEnabled());
    EXPECT_TRUE(form->mnuPaste->isEnabled());
    EXPECT_FALSE(form->mnuCopy->isEnabled()); // nothing selected yet
    EXPECT_TRUE(rig.Object(0)->isVisible());

    // A cancelled New keeps the design as it was.
    form->FModified = false;
    // Answers the New dialog with Cancel this time.
    TWhenNamedShown cancel("frmNewTemplate", [](QWidget* w) { Click(w, "cmdCancel"); });
    Trigger(form, "mnuNew");
    EXPECT_TRUE(cancel.Fired());
    EXPECT_EQ(form->FDocument.FObjectCount, 4);
    // No message at all: an unmodified design raises no question, and a cancelled New is not
    // reported.
    EXPECT_EQ(rig.Dialogs.Texts(), QStringList());
}

TEST(DesignerWindow, EmptyWindowIgnoresPasteAndClosesWithoutAsking) {
    TDesignerRig rig;
    TfrmMain* form = rig.Empty();
    // Gives Paste something it could insert; with an empty clipboard the test would prove nothing.
    QApplication::clipboard()->setText("text");
    QTest::keyClick(form, Qt::Key_V, Qt::ControlModifier);
    // Called as slots, past the disabled actions, so the handlers themselves must cope with there
    // being no design.
    form->mnuPasteClick(); // reached anyway: nothing happens
    form->mnuTextClick();
    EXPECT_FALSE(form->FModified);
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(rig.Dialogs.Shown().empty());
}

// The number of sets is objects divided by types, rounded down: 6 / 2 = 3, but 5 / 2 = 2 with one
// object over. The repeated last text of the third case is a Next pressed on the last set, which
// has to stay where it is.
TEST(DesignerWindow, SetsAreShownInTurn) {
    const struct {
        int Types, Objects;
        QStringList Texts; // after start, then after each Next
        bool NextAtEnd;
    } cases[] = {{1, 2, {"1 of 2", "2 of 2"}, false},
                 {2, 6, {"1 of 3", "2 of 3", "3 of 3"}, false},
                 {2, 5, {"1 of 2", "2 of 2", "2 of 2"}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Objects);
        TDesignerRig rig;
        TfrmMain* form = rig.Start(c.Types, c.Objects);
        EXPECT_FALSE(form->cmdShiftLeft->isVisible());
        for (int step = 0; step < c.Texts.size(); ++step) {
            if (step > 0) {
                // On the last set the button is hidden and cannot be clicked, so the handler is
                // called directly to show that it does not run past the end.
                if (form->cmdShiftRight->isVisible())
                    Click(form, "cmdShiftRight");
                else
                    form->cmdShiftRightClick();
                EXPECT_TRUE(form->cmdShiftLeft->isVisible());
            }
            EXPECT_EQ(form->ebOneOf->text(), c.Texts[step]);
            // Exactly one set is on screen. With 2 types the second set starts at FSetStart 2, so
            // objects 2 and 3 are shown and the others are hidden.
            for (int i = 0; i < c.Objects; ++i)
                EXPECT_EQ(!rig.Object(i)->isHidden(), i >= form->FSetStart && i < form->FSetStart + c.Types)
                    << i;
        }
        EXPECT_EQ(form->cmdShiftRight->isVisible(), c.NextAtEnd);
        // Back to the start: Previous hides there, Next shows.
        while (form->cmdShiftLeft->isVisible())
            Click(form, "cmdShiftLeft");
        EXPECT_EQ(form->ebOneOf->text(), c.Texts[0]);
        EXPECT_TRUE(form->cmdShiftRight->isVisible());
        // The surplus object of a 2 × 5 sheet is never shown, yet it is saved.
        if (c.Objects == 5) {
            EXPECT_TRUE(rig.Object(4)->isHidden());
            // Given without an extension; the file read back below has ".cdp" added.
            rig.Dialogs.AnswerFile(rig.Path("Projects/five"));
            Trigger(form, "mnuSaveAs");
            // A separate document reads the file, so the count comes from what was saved and not
            // from the window.
            TLabelDocument reread;
            reread.LoadProject(rig.Path("Projects/five.cdp"));
            EXPECT_EQ(reread.FObjectCount, 5);
        }
    }
}

TEST(DesignerWindow, InsertsLandOnTheObjectOfThePageShown) {
    TDesignerRig rig;
    TfrmMain* form = rig.Start(3, 6);
    // With 3 types the second set starts at object 3, so page 1 of it shows object 3 + 1 = 4.
    Click(form, "cmdShiftRight");
    form->PageControl->setCurrentIndex(1);
    QApplication::clipboard()->setText("here");
    Trigger(form, "mnuPaste");
    ASSERT_EQ(rig.Object(4)->Controls().size(), 1);
    EXPECT_TRUE(rig.Object(4)->isVisible());
    EXPECT_EQ(rig.Object(4)->parentWidget(), form->ScrollBox[1]->Content());
    // Neither the same page of the other set nor the other pages of this set may receive the text.
    for (int i : {0, 1, 2, 3, 5})
        EXPECT_TRUE(rig.Object(i)->Controls().isEmpty()) << i;
}

TEST(DesignerWindow, InsertsPasteAndClipboardKeepTheDesignExact) {
    TDesignerRig rig;
    TfrmMain* form = rig.Start(1, 2);
    const QRect third(33, 25, 90, 90); // round(100 / 3), round(75 / 3)

    // Text: an empty editor makes nothing and changes nothing.
    rig.WithText("", [&] { Trigger(form, "mnuText"); });
    EXPECT_TRUE(rig.Controls().isEmpty());
    EXPECT_FALSE(form->FModified);
    rig.WithText("one\r\ntwo", [&] { Trigger(form, "mnuText"); });
    ASSERT_NE(rig.Label(), nullptr);
    EXPECT_EQ(rig.Label()->Caption(), "one\r\ntwo");
    // A new label starts a third of the way into the 100 by 75 pixel object and is 90 by 90 here,
    // even though it then reaches past the object's right and bottom edges.
    EXPECT_EQ(rig.Label()->BaseRect(), third);
    EXPECT_TRUE(rig.Label()->Transparent());
    EXPECT_TRUE(rig.Label()->Selected());
    EXPECT_EQ(rig.Label()->PopupMenu, form->pmnuLabel);
    EXPECT_TRUE(form->FModified);
    EXPECT_TRUE(form->mnuCopy->isEnabled());

    // Copy puts the text on the clipboard; Cut takes the label off as well.
    form->FModified = false;
    // Emptied first, so that the text found afterwards can only have come from Copy.
    QApplication::clipboard()->clear();
    Trigger(form, "mnuCopy");
    EXPECT_EQ(QApplication::clipboard()->text(), "one\r\ntwo");
    EXPECT_FALSE(form->FModified);
    Trigger(form, "mnuCut");
    // Runs the events, so that a removal left to the event loop has happened before the controls
    // are counted.
    QApplication::processEvents();
    EXPECT_TRUE(rig.Controls().isEmpty());
    EXPECT_TRUE(form->FModified);
    // The cut label was the selection, so the commands that need one go off with it.
    EXPECT_FALSE(form->mnuCopy->isEnabled());
    EXPECT_FALSE(form->mnuDelete->isEnabled());

    // Pasted text gets CR LF line ends and the transparency of the bar.
    form->FModified = false;
    // The first label came out transparent; switching the button off shows that a pasted label
    // follows the bar and not a fixed value.
    form->cmdTransparent->setChecked(false);
    QApplication::clipboard()->setText("a\nb");
    Trigger(form, "mnuPaste");
    ASSERT_NE(rig.Label(), nullptr);
    EXPECT_EQ(rig.Label()->Caption(), "a\r\nb");
    EXPECT_FALSE(rig.Label()->Transparent());
    EXPECT_EQ(rig.Label()->BaseRect(), third);
    EXPECT_TRUE(form->FModified);

    // A pasted picture comes at its own size, selected in the label's place.
    const QImage picture = Quarters(QSize(40, 30));
    QApplication::clipboard()->setImage(picture);
    Trigger(form, "mnuPaste");
    ASSERT_EQ(rig.Controls().size(), 2);
    TCDImage* image = rig.Image();
    ASSERT_NE(image, nullptr);
    // The corner is the same as for a label, but the size is the picture's own 40 by 30.
    EXPECT_EQ(image->BaseRect(), QRect(33, 25, 40, 30));
    EXPECT_TRUE(image->Selected());
    // The selection moves to the new picture, which the next Copy and Delete therefore act on,
    // while the label stays.
    EXPECT_FALSE(rig.Label()->Selected());
    EXPECT_EQ(form->ImageEnProc, image);
    QApplication::clipboard()->clear();
    Trigger(form, "mnuCopy");
    // The clipboard may hand the picture back in another pixel format, which would make == fail on
    // equal pixels.
    EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), picture);
    form->FModified = false;
    Trigger(form, "mnuDelete");
    QApplication::processEvents();
    EXPECT_EQ(rig.Controls().size(), 1);
    // The pointer to the picture being worked on has to be cleared with the picture, or the effect
    // commands would reach a control that is gone.
    EXPECT_EQ(form->ImageEnProc, nullptr);
    EXPECT_TRUE(form->FModified);

    // Image from the picker, at the picture's size.
    form->FModified = false;
    rig.WithPicture("Images", SolidImage(QSize(24, 18), Qt::blue), [&] { Trigger(form, "mnuImage"); });
    ASSERT_EQ(rig.Controls().size(), 2);
    // Just the place and size are compared, since the picture went through a JPEG file.
    EXPECT_EQ(rig.Image()->BaseRect(), QRect(33, 25, 24, 18));
    EXPECT_EQ(rig.Image()->PopupMenu, form->pmnuImage);
    EXPECT_TRUE(form->FModified);

    // The label pop-up: Rotate turns a quarter (270 → 0), Edit replaces, an empty Edit deletes.
    rig.Object(0)->ClearSelection();
    rig.Label()->SelectControl();
    form->FModified = false;
    for (int angle : {90, 180, 270, 0}) {
        Trigger(form, "mnuRotateLabel");
        EXPECT_EQ(rig.Label()->Angle(), angle);
    }
    EXPECT_TRUE(form->FModified);
    form->FModified = false;
    rig.WithText("new", [&] { Trigger(form, "mnuEditLabel"); });
    EXPECT_EQ(rig.Label()->Caption(), "new");
    EXPECT_TRUE(form->FModified);
    rig.WithText("", [&] { Trigger(form, "mnuEditLabel"); });
    QApplication::processEvents();
    // The label is gone but the picture stays: an empty text deletes just the label being edited.
    EXPECT_EQ(rig.Label(), nullptr);
    EXPECT_EQ(rig.Controls().size(), 1);
}

TEST(DesignerWindow, TextBarAndLabelsShowEachOther) {
    TDesignerRig rig;
    TfrmMain* form = rig.Start(1, 2);
    // Nothing selected: the bar changes the font for new labels, not the design.
    Click(form, "cmdBold");
    EXPECT_TRUE(form->FCurrentFont.Bold);
    // No label was touched, so the choice of font must not count as a change to the design.
    EXPECT_FALSE(form->FModified);
    const struct {
        QString Typed;
        int Size;
        QString Shown;
    } sizes[] = {{"12", 12, "12"}, {"abc", 10, "10"}, {"", 10, "10"},
                 {"0", 10, "10"},  {"-5", 10, "10"},  {"5000", 999, "999"}};
    // Text that is not a positive number falls back to 10, not to the size before it: "abc"
    // follows 12 and still gives 10. A size above the limit is cut to 999. The box has to show the
    // size actually used.
    for (const auto& s : sizes) {
        TypeInto(form, "cbFontSize", s.Typed);
        EXPECT_EQ(form->FCurrentFont.Size, s.Size) << s.Typed.toStdString();
        EXPECT_EQ(form->cbFontSize->currentText(), s.Shown);
    }
    // 14 differs from the fallback of 10, so the label pasted below proves that it took its size
    // from the bar.
    TypeInto(form, "cbFontSize", "14");
    form->cbFontColor->setCurrentText("Red");
    QApplication::clipboard()->setText("x");
    Trigger(form, "mnuPaste");
    TCDLabel* label = rig.Label();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Font().Name, "Arial");
    EXPECT_EQ(label->Font().Size, 14);
    EXPECT_TRUE(label->Font().Bold);
    EXPECT_EQ(label->Font().Color, QColor(Qt::red));
    EXPECT_EQ(label->Color(), QColor(Qt::white));

    // The bar edits the selected label.
    form->FModified = false;
    Click(form, "cmdItalic");
    form->cbFontBackgroundColor->setCurrentText("Yellow");
    Click(form, "cmdTransparent");
    EXPECT_TRUE(label->Font().Italic);
    EXPECT_EQ(label->Color(), QColor(Qt::yellow));
    // Compared with the button and not with a fixed value, because the click switches whatever
    // state the bar was in.
    EXPECT_EQ(label->Transparent(), form->cmdTransparent->isChecked());
    EXPECT_TRUE(form->FModified);

    // A label selected shows its format in the bar without changing anything.
    auto* other = new TCDLabel(rig.Object(0));
    TLabelFont font;
    font.Name = "Arial";
    font.Size = 36;
    font.Underline = true;
    font.Color = Qt::blue;
    other->SetFont(font);
    other->SetColor(Qt::green);
    other->SetTransparent(false);
    // No insert command made this label, so it is bound to the window here, before its selection
    // is expected to reach the bar.
    other->Bind(form);
    other->show();
    form->FModified = false;
    // Leaves the hand-made label as the only one selected, so the bar has one format to show.
    rig.Object(0)->ClearSelection();
    other->SelectControl();
    EXPECT_EQ(form->cbFontSize->currentText(), "36");
    EXPECT_TRUE(form->cmdUnderlined->isChecked());
    EXPECT_FALSE(form->cmdBold->isChecked());
    EXPECT_FALSE(form->cmdTransparent->isChecked());
    EXPECT_EQ(form->cbFontColor->currentText(), "Blue");
    // Qt::green is pure (0, 255, 0), which the colour list calls "Lime".
    EXPECT_EQ(form->cbFontBackgroundColor->currentText(), "Lime");
    // Filling the bar changes its controls just as a user would. Those changes must neither mark
    // the design as modified nor be written back to the label, whose font is compared next.
    EXPECT_FALSE(form->FModified);
    EXPECT_EQ(other->Font(), font);
    EXPECT_EQ(form->FCurrentFont.Name, "Arial"); // whatever face the box shows

    // Saved as "Arial", whatever the box shows.
    rig.Dialogs.AnswerFile(rig.Path("Projects/fonts.cdp"));
    Trigger(form, "mnuSave");
    QFile saved(rig.Path("Projects/fonts.cdp"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    // One line for each of the two labels.
    EXPECT_EQ(bytes.count("\r\nArial\r\n"), 2);
    // Where Arial is not installed the box may show a substitute face, and that name must not get
    // into the file. When the box does show Arial the second condition turns the check off, as the
    // name is then meant to be there.
    EXPECT_FALSE(bytes.contains(form->cbFont->currentFont().family().toUtf8() + "\r\n") &&
                 form->cbFont->currentFont().family() != "Arial");
}

TEST(DesignerWindow, ZoomMovesTheRulersAndResetsWithTheObjects) {
    TDesignerRig rig;
    // 120 by 90 mm is 300 by 225 pixels at zoom 0 and about 915 by 687 after five steps, which
    // gives the scroll bars room to move.
    TfrmMain* form = rig.Start(2, 4, "1200,900");
    for (int k = 1; k <= 5; ++k) {
        EXPECT_TRUE(form->cmdZoomIn->isVisible()) << k;
        Click(form, "cmdZoomIn");
        // The rulers of every page follow, even those of pages for which this sheet has no type.
        for (int n = 0; n < TfrmMain::Pages; ++n) {
            EXPECT_NEAR(form->HRuler[n]->Scale(), std::pow(1.25, k), 1e-9);
            EXPECT_NEAR(form->VRuler[n]->Scale(), std::pow(1.25, k), 1e-9);
        }
    }
    EXPECT_FALSE(form->cmdZoomIn->isVisible());
    // Object 3 belongs to the second set, which is not on screen, and zooms along with the rest.
    EXPECT_EQ(rig.Object(3)->ZoomLevel(), 5);

    // The rulers follow the scroll bars and the hairlines the mouse.
    form->ScrollBox[0]->horizontalScrollBar()->setValue(30);
    form->ScrollBox[0]->verticalScrollBar()->setValue(12);
    EXPECT_EQ(form->HRuler[0]->Offset(), 30);
    EXPECT_EQ(form->VRuler[0]->Offset(), 12);
    QWidget* content = form->ScrollBox[0]->Content();
    // The position is in the content's own coordinates, so the scrolled distance comes off for the
    // hairlines: 70 - 30 = 40 across and 40 - 12 = 28 down.
    QMouseEvent move(QEvent::MouseMove, QPointF(70, 40), content->mapToGlobal(QPointF(70, 40)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // Sent straight to the widget, so the test does not depend on where the real mouse pointer is.
    QApplication::sendEvent(content, &move);
    EXPECT_EQ(form->HRuler[0]->HairlinePos(), 40);
    EXPECT_EQ(form->VRuler[0]->HairlinePos(), 28);

    Click(form, "cmdZoom100");
    EXPECT_EQ(form->HRuler[3]->Scale(), 1.0);
    EXPECT_TRUE(form->cmdZoomIn->isVisible());
    EXPECT_EQ(rig.Object(3)->ZoomLevel(), 0);
    Click(form, "cmdZoomOut");
    // One step below 100 % is the lower end, and 1 / 1.25 = 0.8 is the scale the rulers show
    // there.
    EXPECT_FALSE(form->cmdZoomOut->isVisible());
    EXPECT_NEAR(form->VRuler[1]->Scale(), 0.8, 1e-9);

    // So do the print preview and Print: the objects come back at zoom 0.
    Click(form, "cmdZoomIn");
    TWhenNamedShown leave("frmPreview", [](QWidget* w) { Click(w, "cmdExit"); });
    Trigger(form, "mnuPrintPreview");
    EXPECT_TRUE(leave.Fired());
    EXPECT_EQ(rig.Object(1)->ZoomLevel(), 0);
    EXPECT_EQ(form->VRuler[2]->Scale(), 1.0);
    EXPECT_TRUE(form->PageControl->isVisible());

    // Print resets the objects' zoom, and with them the rulers and the buttons.
    Click(form, "cmdZoomIn");
    Click(form, "cmdZoomIn");
    // The print dialog opens inside the command, so its answer has to be waiting beforehand.
    rig.Dialogs.AnswerPrintToPdf(rig.Path("sheet.pdf"));
    Trigger(form, "mnuPrint");
    EXPECT_TRUE(QFile::exists(rig.Path("sheet.pdf")));
    EXPECT_EQ(rig.Object(0)->ZoomLevel(), 0);
    EXPECT_EQ(form->HRuler[0]->Scale(), 1.0);
    EXPECT_TRUE(form->cmdZoomIn->isVisible());
    EXPECT_TRUE(form->cmdZoomOut->isVisible());
}

TEST(DesignerWindow, PictureEffectsActOnTheSelectedPicture) {
    TDesignerRig rig;
    TfrmMain* form = rig.Start(1, 2);
    // Without a selected picture nothing happens.
    for (const char* name :
         {"mnuFlipVertical", "mnuNegative", "mnuGrayScale", "mnuEffects", "mnuColorAdjust"})
        Trigger(form, name);
    EXPECT_FALSE(form->FModified);
    EXPECT_TRUE(rig.Dialogs.Shown().empty());

    const QImage picture = Quarters(QSize(40, 20));
    QApplication::clipboard()->setImage(picture);
    Trigger(form, "mnuPaste");
    TCDImage* image = rig.Image();
    ASSERT_NE(image, nullptr);
    // Converted on each call, because an effect may leave the picture in another pixel format and
    // == would then fail whatever the pixels are.
    const auto shown = [&] { return image->Picture().convertToFormat(QImage::Format_RGB32); };
    // Each of these commands undoes itself, so the second run must bring back the exact pixels.
    // The four different quarters make sure that the first run shows.
    for (const char* name : {"mnuFlipVertical", "mnuFlipHorizontal", "mnuNegative"}) {
        form->FModified = false;
        Trigger(form, name);
        EXPECT_NE(shown(), picture) << name;
        EXPECT_TRUE(form->FModified) << name;
        Trigger(form, name);
        EXPECT_EQ(shown(), picture) << name;
    }
    Trigger(form, "mnuRotatePlus90");
    EXPECT_EQ(image->Picture().size(), QSize(20, 40));
    EXPECT_EQ(image->BaseRect().size(), QSize(40, 20)); // the control keeps its bounds
    // A clockwise turn takes the red top left quarter to the top right, which is x = 19 in a
    // picture now 20 pixels wide.
    EXPECT_EQ(shown().pixelColor(19, 0), QColor(Qt::red));
    Trigger(form, "mnuRotateMinus90");
    EXPECT_EQ(shown(), picture);
    Trigger(form, "mnuGrayScale");
    // One corner from each quarter, so all four colours are checked for equal red, green and blue.
    for (QPoint p : {QPoint(0, 0), QPoint(39, 0), QPoint(0, 19), QPoint(39, 19)}) {
        const QColor c = shown().pixelColor(p);
        EXPECT_TRUE(c.red() == c.green() && c.green() == c.blue()) << p.x() << "," << p.y();
    }

    // The dialogs change the picture on OK only.
    image->SetPicture(picture);
    const struct {
        const char* Command;
        const char* Dialog;
        const char* Slider;
    } dialogs[] = {{"mnuEffects", "frmEffects", "tbSepia"},
                   {"mnuColorAdjust", "frmColorAdjust", "tbBrightness"}};
    for (const auto& d : dialogs) {
        // Cancel comes first: it has to leave the picture untouched, and OK then starts from the
        // same one.
        for (const char* button : {"cmdCancel", "cmdOk"}) {
            form->FModified = false;
            TWhenNamedShown answer(d.Dialog, [&](QWidget* w) {
                auto* slider = Get<QSlider>(w, d.Slider);
                // Moved to its end, so the effect is strong enough to show if it is applied.
                slider->setValue(slider->maximum());
                Click(w, button);
            });
            Trigger(form, d.Command);
            EXPECT_TRUE(answer.Fired());
            const bool ok = QString(button) == "cmdOk";
            EXPECT_EQ(shown() != picture, ok) << d.Dialog << " " << button;
            EXPECT_EQ(form->FModified, ok);
        }
        // OK has changed the picture, and the next dialog is compared with the original again.
        image->SetPicture(picture);
    }
}

TEST(DesignerWindow, ProjectsSaveAndOpen) {
    TDesignerRig rig;
    TfrmMain* form = rig.Start(1, 2);
    QApplication::clipboard()->setText("saved text");
    Trigger(form, "mnuPaste");
    // Save without a project asks for one; ".cdp" is added when missing.
    rig.Dialogs.AnswerFile(rig.Path("Projects/mine"));
    Click(form, "cmdSave");
    // From here on the project has a path, which the later Save uses without a dialog.
    EXPECT_EQ(form->FProjectPath, rig.Path("Projects/mine.cdp"));
    EXPECT_FALSE(form->FModified);
    const TDialogRequest save = rig.Dialogs.Shown().back();
    EXPECT_EQ(save.Text, "Save CD Label project");
    EXPECT_EQ(save.FileName, "New CD Label project.cdp");
    EXPECT_EQ(save.InitialDir, rig.Path("Projects"));

    // Save again writes without asking.
    Trigger(form, "mnuRotateLabel");
    Trigger(form, "mnuSave");
    EXPECT_FALSE(form->FModified);
    // Still the one dialog from the first Save.
    EXPECT_EQ(rig.Dialogs.Shown().size(), 1u);

    // Open reads it back; a cancelled dialog changes nothing.
    rig.Dialogs.AnswerCancel();
    Trigger(form, "mnuOpen");
    // The path changes with a successful open and not with the attempt.
    EXPECT_EQ(form->FProjectPath, rig.Path("Projects/mine.cdp"));
    rig.Dialogs.AnswerFile(rig.Path("Projects/mine.cdp"));
    Click(form, "cmdOpen");
    EXPECT_EQ(rig.Dialogs.Shown().back().Text, "Open CD Label project");
    ASSERT_TRUE(form->DocumentShown());
    EXPECT_EQ(rig.Label()->Caption(), "saved text");
    EXPECT_EQ(rig.Label()->Angle(), 90);
    // Controls read from a file need the pop-up menu attached just like inserted ones.
    EXPECT_EQ(rig.Label()->PopupMenu, form->pmnuLabel);
    EXPECT_FALSE(form->FModified);
    EXPECT_EQ(form->ebOneOf->text(), "1 of 2");

    // Open while modified asks first; No goes on without saving.
    Trigger(form, "mnuRotateLabel");
    // Three answers in the order the dialogs come: No to the save question, the broken file for
    // the open dialog, and OK to the error message.
    rig.Dialogs.Answer(mrNo);
    rig.Dialogs.AnswerFile(rig.Write("Projects/bad.cdp", "not a project\r\n"));
    rig.Dialogs.Answer(mrOk);
    Trigger(form, "mnuOpen");
    const QStringList texts = rig.Dialogs.Texts();
    // The last three dialogs are the question, the open dialog and the error, so the question is
    // third from the end.
    EXPECT_EQ(texts[texts.size() - 3], "Project was modified.\r\nWould you like to save it first?");
    EXPECT_TRUE(texts.last().startsWith("Error in [" + rig.Path("Projects/bad.cdp") + "] project\r\n"))
        << texts.last().toStdString();
    // A failed open leaves no design behind, neither the old one nor half of the new one. The path
    // goes too, so a later Save cannot write over the earlier project.
    EXPECT_FALSE(form->DocumentShown());
    EXPECT_FALSE(form->PageControl->isVisible());
    EXPECT_TRUE(form->FProjectPath.isEmpty());
    EXPECT_FALSE(form->FModified);
    EXPECT_FALSE(form->mnuSave->isEnabled());
}

TEST(DesignerWindow, LabelBackgrounds) {
    TDesignerRig rig;
    TfrmMain* form = rig.Start(2, 4);
    // Asks isHidden and not isVisible, because a child of an object that is not on screen is never
    // visible, even when its own background is switched on.
    const auto shown = [&](int i) { return !rig.Object(i)->CDBackgroundImage->isHidden(); };
    rig.WithPicture("CDBackgrounds", SolidImage(QSize(16, 16), Qt::red),
                    [&] { Click(form, "cmdCDBackground"); });
    EXPECT_TRUE(shown(0));
    // The command acts on the object of the current page alone, so the other object of the same
    // set stays plain.
    EXPECT_FALSE(shown(1));
    EXPECT_TRUE(form->FModified);
    // Cleared so that the deletion has to mark the design as modified by itself.
    form->FModified = false;
    Trigger(form, "mnuDeleteCDBackground");
    EXPECT_FALSE(shown(0));
    EXPECT_TRUE(form->FModified);
    rig.WithPicture("CDBackgrounds", SolidImage(QSize(16, 16), Qt::red),
                    [&] { Trigger(form, "mnuBackgroundforallCD"); });
    // All four objects get it: both types, not just "CD", and also the set that is not on screen.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(shown(i)) << i;
}

TEST(DesignerWindow, BrokenTemplateLeavesTheWindowEmpty) {
    TDesignerRig rig;
    // "abc" stands where the number of objects belongs, so loading fails at the first value of the
    // header.
    const QString path = rig.Write("Templates/Broken.cdt", "#header\r\nabc\r\n");
    rig.Dialogs.Answer(mrOk);
    // Start cannot be used here, since it writes a good template and waits for a design to appear.
    rig.Form = std::make_unique<TfrmMain>(nullptr, rig.Dir.path() + "/");
    rig.Form->show();
    TWhenNamedShown ok("frmNewTemplate", [](QWidget* w) { Click(w, "cmdOk"); });
    // Waits for the error message, because DocumentShown never becomes true with this template.
    ASSERT_TRUE(WaitUntil([&] { return !rig.Dialogs.Texts().isEmpty(); }));
    EXPECT_EQ(rig.Dialogs.Texts().first(),
              "Error in [" + path + "] template\r\nWrong format of objects amoun [abc]. It should be digit.");
    EXPECT_FALSE(rig.Form->DocumentShown());
    EXPECT_FALSE(rig.Form->FModified);
    EXPECT_FALSE(rig.Form->mnuText->isEnabled());
}

// The design has no project path, so Yes leads on to the save dialog. A failed save adds an error
// message and keeps the window open; the other cases close it.
TEST(DesignerWindow, ClosingAsksOnlyForAModifiedDesign) {
    const struct {
        const char* Name;
        bool Modified;
        int Answer;     // to the question; 0: none asked
        bool SaveFails; // the save dialog names a folder that does not exist
        bool Closes;
    } cases[] = {{"unmodified", false, 0, false, true},
                 {"yes saves", true, mrYes, false, true},
                 {"failed save keeps", true, mrYes, true, false},
                 {"no closes", true, mrNo, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDesignerRig rig;
        TfrmMain* form = rig.Start(1, 2);
        if (c.Modified) {
            QApplication::clipboard()->setText("t");
            Trigger(form, "mnuPaste");
        }
        if (c.Answer)
            rig.Dialogs.Answer(c.Answer);
        // QFile does not create folders, so a target under "missing" makes the save fail.
        const QString target = rig.Path(c.SaveFails ? "missing/p.cdp" : "Projects/p.cdp");
        if (c.Answer == mrYes) {
            rig.Dialogs.AnswerFile(target);
            // The third answer closes the error message that follows the failed save.
            if (c.SaveFails)
                rig.Dialogs.Answer(mrOk);
        }
        EXPECT_EQ(form->close(), c.Closes);
        EXPECT_EQ(form->isVisible(), !c.Closes);
        // An answer left over would mean that a dialog expected on the way never came.
        EXPECT_EQ(rig.Dialogs.Pending(), 0);
        const QStringList texts = rig.Dialogs.Texts();
        if (c.Answer)
            EXPECT_EQ(texts.value(0), "Project was modified.\r\nWould you like to save it before exit?");
        else
            EXPECT_TRUE(texts.isEmpty());
        if (c.SaveFails) {
            EXPECT_TRUE(texts.last().startsWith("Project save error!\r\n"));
            // The window stays open with the label and the modified mark still there, so the user
            // can try to save again.
            EXPECT_TRUE(form->FModified);
            EXPECT_EQ(rig.Controls().size(), 1);
        }
        // A file exists only after Yes with a save that worked; answering No must not write one.
        EXPECT_EQ(QFile::exists(target), c.Answer == mrYes && !c.SaveFails);
    }
}

TEST(DesignerWindow, WallpaperIsTiledOrStretched) {
    TDesignerRig rig;
    QImage wall(30, 20, QImage::Format_RGB32);
    wall.fill(Qt::red);
    // Red on the left and blue on the right, so that tiling and stretching put different colours
    // at the same place in the window.
    for (int y = 0; y < 20; ++y)
        for (int x = 15; x < 30; ++x)
            wall.setPixelColor(x, y, Qt::blue);
    rig.Write("garbage.png", "not a picture");

    // Without a wallpaper Stretch and Tile do nothing.
    TfrmMain* form = rig.Empty();
    Trigger(form, "mnuTileBackground");
    EXPECT_TRUE(form->FSettings.FDefaultMode.isEmpty());
    rig.WithPicture("Backgrounds", wall, [&] { Trigger(form, "mnuChangeBackground"); });
    EXPECT_EQ(form->FSettings.FDefaultMode, "TILE");
    // A row just above the lower edge of the window, which has no design to cover the wallpaper.
    const int bottom = form->height() - 6;
    const QImage tiled = form->grab().toImage();
    // Columns 5, 35 and 305 all fall on column 5 of a 30 pixel tile, in the red half; 22, 52 and
    // 322 fall on column 22, in the blue half. They are compared with the picture the form holds,
    // since the file is a JPEG.
    for (int x : {5, 22, 35, 52, 305, 322})
        EXPECT_EQ(tiled.pixelColor(x, bottom), form->bmpBackground.pixelColor(x % 30, bottom % 20)) << x;
    Trigger(form, "mnuStretchBackground");
    const QImage stretched = form->grab().toImage();
    // Stretched, a quarter of the width matches column 30 / 4 = 7 and three quarters match column
    // 22; a row this near the bottom comes from the picture's last row, 19.
    EXPECT_EQ(stretched.pixelColor(form->width() / 4, bottom), form->bmpBackground.pixelColor(7, 19));
    EXPECT_EQ(stretched.pixelColor(form->width() * 3 / 4, bottom), form->bmpBackground.pixelColor(22, 19));
    // The two halves must differ, or a window of one flat colour could pass the comparisons above.
    EXPECT_NE(stretched.pixelColor(form->width() / 4, bottom),
              stretched.pixelColor(form->width() * 3 / 4, bottom));

    // The choice is kept in the settings and comes back with the next window.
    QFile ini(rig.Path("CDLabel.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("DefaultMode|STRETCH\r\n"));
    ini.close();
    // The old window is destroyed first. Empty alone would build the new one before the assignment
    // deletes the old.
    rig.Form.reset();
    form = rig.Empty();
    EXPECT_EQ(form->FSettings.FDefaultMode, "STRETCH");
    EXPECT_FALSE(form->bmpBackground.isNull());

    // A wallpaper that does not read as a picture counts as none.
    form->FSettings.FDefaultBackground = rig.Path("garbage.png");
    form->FSettings.SaveDesignerSettings();
    rig.Form.reset();
    form = rig.Empty();
    EXPECT_TRUE(form->FSettings.FDefaultMode.isEmpty());
    EXPECT_TRUE(form->bmpBackground.isNull());

    Trigger(form, "mnuDeleteBackground");
    EXPECT_TRUE(form->FSettings.FDefaultBackground.isEmpty());
}
