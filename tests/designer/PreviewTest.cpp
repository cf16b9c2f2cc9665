// The print preview: the sheet laid out to scale, zooming, back to 100 %, leaving, and
// printing from it.

#include "designer/Preview.h"
#include "designer/Geometry.h"
#include "designer/LabelDocument.h"
#include "designer/LabelObject.h"
#include "designer/ScreenMetrics.h"
#include "designer/SheetPrinter.h"
#include "support/Gui.h"
#include "support/PdfFiles.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Two rings (type "CD", the second on a hidden set) and a card (type "Card") on an A4 sheet.
const QByteArray Sheet =
    "#header\r\n3\r\nCD\r\nCard\r\n#/header\r\n"
    "#object\r\nCD\r\n#backgroundshape\r\nframe(0,0,1000,1000)\r\ncircle(0,0,1000,1000)\r\n"
    "#/backgroundshape\r\n#/object\r\n"
    "#object\r\nCard\r\n#backgroundshape\r\nframe(0,0,500,300)\r\n#/backgroundshape\r\n#/object\r\n"
    "#map\r\npagevert\r\nframe(2100,2970,0,0)\r\n(100,200,0,0)\r\n(1200,200,0,0)\r\n"
    "(100,1500,0,0)\r\n#/map\r\n#/sheet\r\n";

// Members are built in the order written, so the screen metrics are replaced before the document
// exists. Destruction runs the other way: the document goes before the window whose pages hold its
// objects.
struct TPreviewRig {
    // A 1024-pixel screen: 3.2 pixels per millimetre for the objects, 3.78 for its glass.
    TScreenMetricsOverride Screen{TScreenMetrics{1024, 96, 3.78, 3.78}};
    QTemporaryDir Dir;
    QWidget Window;
    // PageControl belongs to Window and both pages belong to PageControl, so Qt deletes them along
    // with Window and nothing here deletes them by hand.
    QWidget* PageControl = new QWidget(&Window);
    QWidget* Pages[2] = {new QWidget(PageControl), new QWidget(PageControl)};
    TLabelDocument Document;

    TPreviewRig() {
        // Set before LoadTemplate, so that the objects find their pages while they are made. There
        // is one page for each type: ring, card, ring go to pages 0, 1, 0.
        Document.PageParent = [this](int page) { return Pages[page]; };
        QFile file(Dir.filePath("t.cdt"));
        file.open(QIODevice::WriteOnly);
        file.write(Sheet);
        // QFile buffers what it writes, so the file is closed before the loader opens it by name;
        // otherwise the loader could find it incomplete.
        file.close();
        Document.LoadTemplate(file.fileName());
        Window.resize(700, 500);
        PageControl->resize(700, 500);
        Pages[0]->resize(700, 500);
        Pages[1]->resize(700, 500);
        Window.show();
        // Only the first set is shown, as in the designer. Object 2 stays hidden, so a test can
        // see the preview bring it out and hide it again.
        Object(0)->show();
        Object(1)->show();
        QImage red(4, 4, QImage::Format_RGB32);
        red.fill(Qt::red);
        // Puts visible colour on the sheet, so that the print test does not compare two blank
        // pages.
        Object(0)->CDBackgroundImage->setPixmap(QPixmap::fromImage(red));
        Object(0)->CDBackgroundImage->show();
    }
    TfrmEdit* Object(int i) { return Document.FObjects[i]; }
};

// Copies the positions, so a test can keep the layout from before a click and work out the
// expected one from it.
std::vector<QPoint> Places(const std::vector<TfrmEdit*>& objects) {
    std::vector<QPoint> places;
    for (const TfrmEdit* object : objects)
        places.push_back(object->pos());
    return places;
}

} // namespace

TEST(Preview, TheSheetIsLaidOutToScaleZoomsAndGivesTheObjectsBack) {
    TPreviewRig rig;
    const auto& objects = rig.Document.FObjects;
    bool ran = false;
    // The watch must be in place before ShowPreview opens the window. Its checks run while the
    // preview is up, and its last click, on cmdExit, lets ShowPreview return.
    TWhenNamedShown watch("frmPreview", [&](QWidget* window) {
        auto* preview = qobject_cast<TfrmPreview*>(window);
        // A fatal assertion in a lambda returns from the lambda only. That is why ran is set after
        // it and checked again outside.
        ASSERT_NE(preview, nullptr);
        ran = true;
        EXPECT_EQ(preview->windowTitle(), "Preview");
        EXPECT_TRUE(rig.PageControl->isHidden());
        // 210 by 297 mm at the objects' 3.2 pixels per millimetre (297 × 3.2 = 950.4).
        EXPECT_EQ(preview->PreviewPanel->size(), QSize(672, 950));
        // This covers object 2 as well: the preview shows the whole sheet, not just the set that
        // was on screen.
        for (TfrmEdit* object : objects) {
            EXPECT_EQ(object->parentWidget(), preview->PreviewPanel);
            EXPECT_EQ(object->pos(), QPoint(object->FPreviewLeft, object->FPreviewTop));
            EXPECT_TRUE(object->isVisible());
        }
        // The card lies at (1200, 200) tenths of a millimetre: 120 × 3.2 = 384 and 20 × 3.2 = 64.
        EXPECT_EQ(objects[1]->pos(), QPoint(384, 64));

        for (int step = 1; step <= 5; ++step) {
            // The expected layout is worked out from the one just before the click, because each
            // step rounds. The panel's height goes 950, 1188, 1485, 1856, 2320, 2900, while 950 ×
            // 1.25^5 in one go would round to 2899.
            const std::vector<QPoint> before = Places(objects);
            const QSize panel = preview->PreviewPanel->size();
            ASSERT_TRUE(preview->cmdZoomIn->isVisible());
            Click(preview, "cmdZoomIn");
            for (size_t i = 0; i < objects.size(); ++i) {
                EXPECT_EQ(objects[i]->pos(), QPoint(Round(before[i].x() * 1.25), Round(before[i].y() * 1.25)))
                    << "step " << step;
                EXPECT_EQ(objects[i]->ZoomLevel(), step);
            }
            EXPECT_EQ(preview->PreviewPanel->size(),
                      QSize(Round(panel.width() * 1.25), Round(panel.height() * 1.25)));
            // The fifth step in is the last, and the button disappears with it.
            EXPECT_EQ(preview->cmdZoomIn->isHidden(), step == 5) << "step " << step;
            EXPECT_TRUE(preview->cmdZoomOut->isVisible());
        }
        // Pressed once more (the button is hidden by now), nothing moves.
        const std::vector<QPoint> top = Places(objects);
        const QSize topPanel = preview->PreviewPanel->size();
        // The slot is called directly to show that the handler keeps to the limit itself and does
        // not depend on the button being hidden.
        preview->cmdZoomInClick();
        EXPECT_EQ(Places(objects), top);
        EXPECT_EQ(preview->PreviewPanel->size(), topPanel);

        Click(preview, "cmdZoomOut");
        EXPECT_TRUE(preview->cmdZoomIn->isVisible());
        EXPECT_EQ(objects[1]->pos(), QPoint(Round(top[1].x() / 1.25), Round(top[1].y() / 1.25)));
        EXPECT_EQ(preview->PreviewPanel->size(),
                  QSize(Round(topPanel.width() / 1.25), Round(topPanel.height() / 1.25)));

        // Both bars are first pushed to their ends, so that the zeros below prove that cmdZoom100
        // scrolls back.
        preview->ScrollBox->horizontalScrollBar()->setValue(
            preview->ScrollBox->horizontalScrollBar()->maximum());
        preview->ScrollBox->verticalScrollBar()->setValue(preview->ScrollBox->verticalScrollBar()->maximum());
        Click(preview, "cmdZoom100");
        EXPECT_EQ(preview->PreviewPanel->size(), QSize(672, 950));
        EXPECT_EQ(preview->ScrollBox->horizontalScrollBar()->value(), 0);
        EXPECT_EQ(preview->ScrollBox->verticalScrollBar()->value(), 0);
        for (TfrmEdit* object : objects) {
            // The objects must be back exactly at their stored places; a pixel of rounding left
            // over from the zoom steps would fail here.
            EXPECT_EQ(object->pos(), QPoint(object->FPreviewLeft, object->FPreviewTop));
            EXPECT_EQ(object->ZoomLevel(), 0);
            EXPECT_EQ(object->size(), object->BaseSize());
        }
        EXPECT_TRUE(preview->cmdZoomIn->isVisible());
        EXPECT_TRUE(preview->cmdZoomOut->isVisible());

        // One step out is the last.
        Click(preview, "cmdZoomOut");
        EXPECT_TRUE(preview->cmdZoomOut->isHidden());
        // 672 / 1.25 = 537.6 gives 538, and 950 / 1.25 gives 760.
        EXPECT_EQ(preview->PreviewPanel->size(), QSize(Round(672 / 1.25), Round(950 / 1.25)));
        Click(preview, "cmdExit");
    });
    // The callback stands for printing, and leaving with cmdExit must not run it.
    ShowPreview(rig.Document, rig.PageControl, [] { ADD_FAILURE() << "printed"; });
    ASSERT_TRUE(ran);

    EXPECT_TRUE(rig.PageControl->isVisible());
    // Each object returns to the page of its type, and its visibility from before the preview
    // comes back with it, so the second ring is hidden again.
    EXPECT_EQ(objects[0]->parentWidget(), rig.Pages[0]);
    EXPECT_EQ(objects[1]->parentWidget(), rig.Pages[1]);
    EXPECT_EQ(objects[2]->parentWidget(), rig.Pages[0]);
    EXPECT_FALSE(objects[0]->isHidden());
    EXPECT_FALSE(objects[1]->isHidden());
    EXPECT_TRUE(objects[2]->isHidden());
    for (TfrmEdit* object : objects) {
        EXPECT_FALSE(object->InPreview());
        EXPECT_EQ(object->ZoomLevel(), 0);
    }
}

TEST(Preview, PrintPrintsTheSheetAsFromTheDesignerAndCloses) {
    TPreviewRig rig;
    TScriptedDialogs dialogs;
    QPrinter printer(QPrinter::HighResolution);
    const QString direct = rig.Dir.filePath("direct.pdf");
    dialogs.AnswerPrintToPdf(direct);
    ASSERT_TRUE(PrintSheet(rig.Document, printer));

    const QString fromPreview = rig.Dir.filePath("preview.pdf");
    // Queued before the preview opens, because the print dialog comes up inside the click on
    // cmdPrint.
    dialogs.AnswerPrintToPdf(fromPreview);
    TWhenNamedShown watch("frmPreview", [&](QWidget* window) {
        // Zoomed first, so that the comparison below also shows that the preview's zoom does not
        // reach the paper.
        Click(window, "cmdZoomIn");
        Click(window, "cmdPrint");
    });
    ShowPreview(rig.Document, rig.PageControl, [&] { PrintSheet(rig.Document, printer); });
    ASSERT_TRUE(watch.Fired());
    ASSERT_TRUE(QFile::exists(fromPreview));
    // The pages are compared as pictures at 50 dots per inch, since the bytes of two PDF files can
    // differ in details such as the creation time.
    const QImage expected = PdfPageImage(direct, 50);
    // Two pages that could not be read would both be null images and compare equal, so this is
    // ruled out first.
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(PdfPageImage(fromPreview, 50), expected);
    // A closed preview may still exist as a hidden widget, so only a visible one counts as left
    // open.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->objectName() == "frmPreview" && window->isVisible());
    EXPECT_EQ(rig.Object(0)->parentWidget(), rig.Pages[0]);
    EXPECT_EQ(rig.Object(0)->ZoomLevel(), 0);
    EXPECT_TRUE(rig.PageControl->isVisible());
}
