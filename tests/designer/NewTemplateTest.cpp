// The template picker and the text editor, driven by their components' names: listing and
// highlighting templates, the real path of each entry, previews, OK; label text in and out.

#include "designer/NewTemplate.h"
#include "designer/TemplatePreview.h"
#include "designer/TextEditor.h"
#include "platform/runtime/Modal.h"
#include "support/Gui.h"
#include "support/ScriptedDialogs.h"
#include "support/Tools.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Drives the template picker and the text editor as real windows, with clicks and keys. A picker
// test fills a temporary folder, points FTemplateFolder at it and calls FillTemplates, which fills
// the list, selects an entry and sets FTemplatePath; a change of row has to move that path along.
// What happens in an open window is set up in a TWhenShown before ShowModal is called, since
// ShowModal returns only after the window has closed.
const QByteArray TemplateHead = "#header\r\n1\r\nCD\r\n#/header\r\n#/sheet\r\n";

// Small templates of those names in the folder.
void WriteTemplates(const QTemporaryDir& dir, const QStringList& names) {
    // The content is the same for each name, because the list depends on file names alone.
    for (const QString& name : names)
        WriteAll(dir.filePath(name), TemplateHead);
}

// Reads the rows from top to bottom, so comparing the result checks the sorting as well as the
// names.
QStringList Entries(const TfrmNewTemplate& form) {
    QStringList entries;
    for (int row = 0; row < form.lbTemplates->count(); ++row)
        entries << form.lbTemplates->item(row)->text();
    return entries;
}

TEST(NewTemplate, ListsTemplatesByNameAndHighlightsTheProCdWhereverItSorts) {
    // The extension counts in any case, but .txt and .cdt.bak files stay out. Sorting ignores
    // case: "a" and "b" come before the capital D, which plain byte order would put first. The Pro
    // CD entry is last, in the middle and alone in turn, so selecting a fixed row would not pass.
    const struct {
        QStringList Files, Entries;
    } cases[] = {
        {{"b.cdt", "DuvazIzir Pro CD.cdt", "a.CDT", "notes.txt", "c.cdt.bak"},
         {"a", "b", "DuvazIzir Pro CD"}},
        {{"Zed.cdt", "DuvazIzir Pro CD.cdt", "DuvazIzir Full Coverage.cdt"},
         {"DuvazIzir Full Coverage", "DuvazIzir Pro CD", "Zed"}},
        {{"DuvazIzir Pro CD.cdt"}, {"DuvazIzir Pro CD"}},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        WriteTemplates(dir, c.Files);
        TfrmNewTemplate form;
        form.FTemplateFolder = dir.path();
        ASSERT_TRUE(form.FillTemplates());
        EXPECT_EQ(Entries(form), c.Entries);
        ASSERT_NE(form.lbTemplates->currentItem(), nullptr);
        EXPECT_EQ(form.lbTemplates->currentItem()->text(), "DuvazIzir Pro CD");
        // Selecting the entry from code has to set the path as well, without a click.
        EXPECT_EQ(form.FTemplatePath, dir.filePath("DuvazIzir Pro CD.cdt"));
    }
}

TEST(NewTemplate, EachEntryKeepsItsFilesRealPath) {
    QTemporaryDir dir;
    WriteTemplates(dir, {"A.CDT", "b.cdt"});
    TfrmNewTemplate form;
    form.FTemplateFolder = dir.path();
    ASSERT_TRUE(form.FillTemplates());
    EXPECT_EQ(Entries(form), (QStringList{"A", "b"}));
    EXPECT_EQ(form.FTemplatePath, dir.filePath("A.CDT")); // no Pro CD: the first entry
    // The list shows "A" and "b" without extensions, so the path cannot be put together again by
    // adding ".cdt": on a file system that tells case apart, "A.cdt" would not be found.
    form.lbTemplates->setCurrentRow(1);
    EXPECT_EQ(form.FTemplatePath, dir.filePath("b.cdt"));
    form.lbTemplates->setCurrentRow(0);
    EXPECT_EQ(form.FTemplatePath, dir.filePath("A.CDT"));
}

TEST(NewTemplate, AnEmptyFolderSaysSoAndAnswersFalse) {
    TScriptedDialogs boxes;
    // Queued beforehand, because the message box opens inside FillTemplates and needs its answer
    // there.
    boxes.Answer(mrOk);
    QTemporaryDir dir;
    // The folder does hold a file, just not a template.
    WriteAll(dir.filePath("readme.txt"), "x");
    TfrmNewTemplate form;
    form.FTemplateFolder = dir.path();
    EXPECT_FALSE(form.FillTemplates());
    EXPECT_EQ(boxes.Texts(), QStringList{"Can`t find templates to open!"});
    EXPECT_EQ(form.lbTemplates->count(), 0);
}

TEST(NewTemplate, PreviewShowsTheTemplatesPictureOrNothingAndOkStillWorks) {
    QTemporaryDir dir;
    QImage red(40, 50, QImage::Format_RGB32);
    red.fill(QColor(220, 0, 0));
    // The preview picture travels inside the template file, added to the template's own bytes.
    WriteAll(dir.filePath("DuvazIzir Pro CD.cdt"), AppendTemplatePreview(TemplateHead, red));
    WriteTemplates(dir, {"Plain.cdt"});
    TfrmNewTemplate form;
    form.FTemplateFolder = dir.path();
    ASSERT_TRUE(form.FillTemplates());
    // The label keeps its size and stretches the picture, which is 40 by 50 here.
    EXPECT_EQ(form.imgPreview->size(), QSize(100, 127));
    EXPECT_TRUE(form.imgPreview->hasScaledContents());
    const QImage shown = form.imgPreview->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    // The pixmap is still unscaled, so (20, 25) is the middle of the 40 by 50 picture. Bounds are
    // used instead of the exact 220.
    const QColor centre = shown.pixelColor(20, 25);
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 30);

    form.lbTemplates->setCurrentRow(1);
    EXPECT_EQ(form.FTemplatePath, dir.filePath("Plain.cdt"));
    // A template without a picture must clear the preview, or the one before it would seem to
    // belong to this entry.
    EXPECT_TRUE(form.imgPreview->pixmap().isNull());
    TWhenShown ok(&form, [&] { Click(&form, "cmdOk"); });
    EXPECT_EQ(ShowModal(&form), mrOk);
    EXPECT_EQ(form.FTemplatePath, dir.filePath("Plain.cdt"));
}

TEST(NewTemplate, DoubleClickChoosesTheEntryAndCancelCancels) {
    QTemporaryDir dir;
    WriteTemplates(dir, {"One.cdt", "Two.cdt"});
    TfrmNewTemplate form;
    form.FTemplateFolder = dir.path();
    ASSERT_TRUE(form.FillTemplates());
    TWhenShown pick(&form, [&] {
        QListWidget* list = form.lbTemplates;
        // Worked out inside the callback, when the list is on screen and its rows have their
        // places. The rectangle is in viewport coordinates, so the clicks go to the viewport and
        // not to the list.
        const QPoint at = list->visualItemRect(list->item(1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    });
    EXPECT_EQ(ShowModal(&form), mrOk);
    EXPECT_EQ(form.FTemplatePath, dir.filePath("Two.cdt"));

    TWhenShown cancel(&form, [&] { Click(&form, "cmdCancel"); });
    EXPECT_EQ(ShowModal(&form), mrCancel);
}

TEST(TextEditor, LinesGoInAndComeOutWithCrLf) {
    TfrmTextEditor form;
    EXPECT_EQ(form.windowTitle(), "Text");
    EXPECT_EQ(form.reControl->size(), QSize(241, 113));
    form.SetText("one\r\ntwo\r\nthree");
    // The edit control keeps plain LF between lines; Text() puts CR LF back and adds none after
    // the last line.
    EXPECT_EQ(form.reControl->toPlainText(), "one\ntwo\nthree");
    EXPECT_EQ(form.Text(), "one\r\ntwo\r\nthree");

    TWhenShown type(&form, [&] {
        // Removes the three lines set above, so the result can come only from the keys.
        form.reControl->clear();
        QTest::keyClicks(form.reControl, "first");
        QTest::keyClick(form.reControl, Qt::Key_Return);
        QTest::keyClicks(form.reControl, "second");
        QTest::keyClick(form.reControl, Qt::Key_Return);
        QTest::keyClicks(form.reControl, "third");
        Click(&form, "cmdOK");
    });
    EXPECT_EQ(ShowModal(&form), mrOk);
    EXPECT_EQ(form.Text(), "first\r\nsecond\r\nthird");

    // No cancel: closing the window keeps what was typed for the caller.
    TWhenShown close(&form, [&] {
        // The caret still stands after "third" from the first showing, so the mark is added at the
        // end.
        QTest::keyClicks(form.reControl, "!");
        form.close();
    });
    EXPECT_EQ(ShowModal(&form), mrCancel);
    EXPECT_EQ(form.Text(), "first\r\nsecond\r\nthird!");
}

} // namespace
