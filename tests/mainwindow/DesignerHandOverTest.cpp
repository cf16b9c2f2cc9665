// The playlist handed to the cover designer: the list the main window builds from its
// items, and the label the designer makes of it, shown, closed and printed.

#include "mainwindow/DesignerHandOver.h"

#include "designer/CDLabel.h"
#include "designer/LabelObject.h"
#include "designer/ScreenMetrics.h"
#include "designer/frmMain.h"
#include "platform/runtime/Modal.h"
#include "support/Gui.h"
#include "support/PdfFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/ShippedDesignerFiles.h"
#include "support/Tools.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QPageLayout>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The runs of pixel rows that hold anything but the background colour.
int TextBands(const QImage& image, QColor background) {
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = image.pixelColor(x, y) != background;
        bands += ink && !inBand;
        inBand = ink;
    }
    return bands;
}

} // namespace

TEST(DesignerHandOver, PlaylistBecomesOneLabelOnTheFirstObject) {
    TScreenMetricsOverride screen{TScreenMetrics{}};
    TScriptedDialogs dialogs;
    QTemporaryDir dir;
    ASSERT_TRUE(CopyShippedDesignerFiles(dir.path()));
    TPlaylist playlist;
    EXPECT_EQ(DesignerHandOver(playlist),
              QStringList({"Templates\\DuvazIzir Full Coverage.cdt", "#0#", "#0#"}));
    const QStringList names{"Opening", "Stück", "3rd.take"};
    for (const QString& name : names) {
        const QString path = dir.filePath(name + ".mp3");
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("TARNWICK_TEST_BIN") + "/tarnwick.mp3", path));
        playlist.Append(path, 2000, "[notag]");
    }
    const QStringList list = DesignerHandOver(playlist);
    EXPECT_EQ(list, QStringList({"Templates\\DuvazIzir Full Coverage.cdt", "#0#", "1. Opening", "2. Stück",
                                 "3. 3rd.take", "#0#"}));

    TfrmMain form(nullptr, dir.path() + "/");
    // A text bar set apart from the defaults, so that the label shows where it came from.
    form.FCurrentFont.Bold = true;
    {
        const QSignalBlocker quiet(form.cbFontBackgroundColor);
        form.cbFontBackgroundColor->setCurrentIndex(form.cbFontBackgroundColor->findText("Yellow"));
    }
    const QColor background = form.cbFontBackgroundColor->currentData().value<QColor>();
    ASSERT_NE(background, QColor(Qt::white));
    form.LoadPlaylistLabels(list);

    TWhenNamedShown picker("frmNewTemplate", [](QWidget* w) { Click(w, "cmdCancel"); });
    TWhenShown inspect(&form, [&] {
        ASSERT_TRUE(form.DocumentShown());
        TfrmEdit* object = form.FDocument.FObjects[0];
        ASSERT_EQ(object->Controls().size(), 1);
        EXPECT_TRUE(form.FDocument.FObjects[1]->Controls().isEmpty());
        auto* label = qobject_cast<TCDLabel*>(object->Controls()[0]);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->Caption(), "1. Opening\r\n2. Stück\r\n3. 3rd.take\r\n");
        EXPECT_EQ(label->BaseRect().topLeft(), QPoint(qRound(object->BaseSize().width() / 3.0),
                                                      qRound(object->BaseSize().height() / 3.0)));
        EXPECT_FALSE(label->Transparent());
        EXPECT_EQ(label->Color(), background);
        EXPECT_EQ(label->Font(), form.FCurrentFont);
        EXPECT_TRUE(label->Font().Bold);
        EXPECT_EQ(label->PopupMenu, form.pmnuLabel);
        EXPECT_TRUE(label->Selected());
        EXPECT_TRUE(form.cmdBold->isChecked());
        EXPECT_FALSE(form.cmdTransparent->isChecked());
        for (QAction* action : {form.mnuDelete, form.mnuCut, form.mnuCopy})
            EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
        label->DeselectControl(); // the outline would count as ink
        EXPECT_EQ(TextBands(label->grab().toImage(), background), 3);
        label->SelectControl();

        // The label prints inside the object's area on paper.
        const QString pdf = dir.filePath("label.pdf");
        dialogs.AnswerPrintToPdf(pdf);
        form.mnuPrintClick();
        EXPECT_FALSE(form.FModified);
        form.close();
    });
    EXPECT_EQ(ShowModal(&form), mrCancel);
    EXPECT_TRUE(inspect.Fired());
    EXPECT_FALSE(picker.Fired());
    EXPECT_TRUE(dialogs.Texts().filter("modified").isEmpty());

    ASSERT_TRUE(HaveTool("pdftotext"));
    // Object 0 of the template lies 46 mm in and 17 mm down, 118 mm square, from the
    // printable area's corner.
    const QPointF corner = form.FPrinter.pageLayout().paintRect(QPageLayout::Millimeter).topLeft();
    const QRectF area = QRectF(46, 17, 118, 118).translated(corner);
    QStringList words;
    for (const TPdfWord& word : PdfWords(dir.filePath("label.pdf"))) {
        words << word.Text;
        EXPECT_TRUE(area.contains(word.Box)) << word.Text.toStdString();
    }
    EXPECT_EQ(words, QStringList({"1.", "Opening", "2.", "Stück", "3.", "3rd.take"}));
}
