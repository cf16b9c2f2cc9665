// Printing a label sheet: the unit conversions with a printer's metrics put in place, and
// whole sheets printed to PDF and read back through poppler's tools (raster at 10 pixels
// per millimetre, word boxes in millimetres, the page size).

#include "designer/SheetPrinter.h"
#include "designer/CDImage.h"
#include "designer/CDLabel.h"
#include "designer/LabelDocument.h"
#include "designer/LabelObject.h"
#include "designer/ScreenMetrics.h"
#include "support/PdfFiles.h"
#include "support/Pixels.h"
#include "support/ScriptedDialogs.h"

#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray CrlfLines(const QByteArrayList& lines) {
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// Three objects on an A4 sheet: rings 100 mm across with a 20 mm hole (type "CD") at
// (10, 20) mm and (10, 150) mm, and a shapeless 50 by 30 mm card between them at (120, 20) mm.
QByteArrayList RingSheet(const QByteArray& page) {
    return {"#header",
            "3",
            "CD",
            "Card",
            "#/header",
            "#object",
            "CD",
            "#backgroundshape",
            "frame(0,0,1000,1000)",
            "circle(0,0,1000,1000)",
            "diffcircle(400,400,600,600)",
            "#/backgroundshape",
            "#/object",
            "#object",
            "Card",
            "#backgroundshape",
            "frame(0,0,500,300)",
            "#/backgroundshape",
            "#/object",
            "#map",
            page,
            "frame(2100,2970,0,0)",
            "(100,200,0,0)",
            "(1200,200,0,0)",
            "(100,1500,0,0)",
            "#/map",
            "#/sheet"};
}

// Two shapeless 150 by 100 mm cards of one type at (10, 10) and (10, 120) mm.
const QByteArrayList CardSheet = {"#header",
                                  "2",
                                  "Card",
                                  "#/header",
                                  "#object",
                                  "Card",
                                  "#backgroundshape",
                                  "frame(0,0,1500,1000)",
                                  "#/backgroundshape",
                                  "#/object",
                                  "#map",
                                  "pagevert",
                                  "frame(2100,2970,0,0)",
                                  "(100,100,0,0)",
                                  "(100,1200,0,0)",
                                  "#/map",
                                  "#/sheet"};

QImage Solid(QColor color) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

struct TPrintRig {
    TScreenMetricsOverride Screen{TScreenMetrics{}}; // factor 2.5, 96 DPI
    QTemporaryDir Dir;
    TLabelDocument Document;
    TScriptedDialogs Dialogs;

    explicit TPrintRig(const QByteArrayList& sheet) {
        QFile file(Dir.filePath("t.cdt"));
        file.open(QIODevice::WriteOnly);
        file.write(CrlfLines(sheet));
        file.close();
        Document.LoadTemplate(file.fileName());
    }
    TfrmEdit* Object(int i) { return Document.FObjects[i]; }
    void SetBackground(int i, QColor color) {
        Object(i)->CDBackgroundImage->setPixmap(QPixmap::fromImage(Solid(color)));
        Object(i)->CDBackgroundImage->show();
    }
    TCDLabel* AddLabel(int object, const QString& caption, const QRect& bounds) {
        auto* label = new TCDLabel(Object(object));
        label->SetCaption(caption);
        label->SetBaseRect(bounds);
        return label;
    }
    // Prints through the print dialog answered with a PDF file; the file's path.
    QString Print(const QString& name = "sheet.pdf") {
        const QString pdf = Dir.filePath(name);
        Dialogs.AnswerPrintToPdf(pdf);
        QPrinter printer(QPrinter::HighResolution);
        EXPECT_TRUE(PrintSheet(Document, printer));
        return pdf;
    }
};

// The colour at (x, y) millimetres of a page rasterised at 10 pixels per millimetre.
QColor At(const QImage& page, double x, double y) {
    return page.pixelColor(int(x * 10), int(y * 10));
}

bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

#define EXPECT_COLOUR(page, x, y, colour)                                                                    \
    EXPECT_TRUE(Near(At(page, x, y), colour))                                                                \
        << "at (" << (x) << ", " << (y) << ") mm: " << At(page, x, y).name().toStdString() << " instead of " \
        << QColor(colour).name().toStdString()

} // namespace

TEST(SheetPrinter, UnitsConvertWithThePrintersMetrics) {
    // A 600 dpi printer: 4800 pixels over 203 mm.
    QImage device(4800, 4800, QImage::Format_Mono);
    device.setDotsPerMeterX(4800 * 1000 / 203);
    device.setDotsPerMeterY(4800 * 1000 / 203);
    const TPrinterScale scale = PrinterScale(device);
    EXPECT_DOUBLE_EQ(scale.X, 4800.0 / 203);
    EXPECT_DOUBLE_EQ(scale.Y, 4800.0 / 203);

    struct {
        QPoint Tenths, Sheet, Printed;
    } templatePoints[] = {
        {{0, 0}, {100, 0}, {236, 0}},            // 10 mm in: 236.45
        {{0, 0}, {0, 0}, {0, 0}},                // the printable area's corner
        {{1200, 500}, {100, 200}, {3074, 1655}}, // 130 mm and 70 mm
        {{-50, 0}, {0, 0}, {-118, 0}},           // -11.82
    };
    for (const auto& c : templatePoints)
        EXPECT_EQ(MapTenths(c.Tenths.x(), c.Tenths.y(), PrinterMapping(c.Sheet.x(), c.Sheet.y(), scale)),
                  c.Printed)
            << c.Tenths.x() << "," << c.Tenths.y();

    struct {
        QPointF Screen;
        double Factor;
        QPoint Sheet, Printed;
    } screenPoints[] = {
        {{0, 0}, 2.5, {100, 0}, {236, 0}},
        {{25, 50}, 2.5, {0, 0}, {236, 473}},     // 10 mm, 20 mm
        {{25, 50}, 5.0, {100, 100}, {355, 473}}, // 5 + 10 mm, 10 + 10 mm
        {{1, 1}, 2.0, {0, 0}, {12, 12}},         // 11.82
    };
    for (const auto& c : screenPoints)
        EXPECT_EQ(ScreenToPrinter(c.Screen, c.Factor, c.Sheet.x(), c.Sheet.y(), scale), c.Printed)
            << c.Screen.x() << "," << c.Screen.y() << " at " << c.Factor;
    // The far edges are mapped as points: 10 mm by 4 mm from (0, 0) is 236 by 95 pixels.
    EXPECT_EQ(ScreenRectToPrinter(QRect(0, 0, 25, 10), 2.5, 0, 0, scale), QRect(0, 0, 236, 95));

    EXPECT_EQ(PrinterFontHeight(-13, scale.Y, 2.5), -123);
    EXPECT_EQ(PrinterFontHeight(-13, 1200 / 25.4, 2.5), -246);
    EXPECT_EQ(PrinterFontHeight(-16, scale.Y, 4.0), -95);

    // A device without a whole millimetre has no scale in that direction.
    QImage narrow(10, 4800, QImage::Format_Mono);
    narrow.setDotsPerMeterX(100000);
    narrow.setDotsPerMeterY(4800 * 1000 / 203);
    EXPECT_EQ(PrinterScale(narrow).X, 0);
}

TEST(SheetPrinter, ThePageTakesTheTemplatesOrientation) {
    for (const QByteArray& page : {QByteArray("pagevert"), QByteArray("pagehorz")}) {
        TPrintRig rig(RingSheet(page));
        EXPECT_EQ(PdfPageSize(rig.Print()), page == "pagevert" ? QSizeF(595, 842) : QSizeF(842, 595))
            << page.constData();
    }
}

TEST(SheetPrinter, ObjectsPrintCutToTheirOwnShapesAtTheirPlaces) {
    TPrintRig rig(RingSheet("pagevert"));
    rig.SetBackground(0, Qt::red);
    rig.SetBackground(1, Qt::blue);
    rig.SetBackground(2, Qt::green);
    const QImage page = PdfPageImage(rig.Print(), 254);
    ASSERT_GE(page.width(), 2100); // 595 by 842 points
    ASSERT_GE(page.height(), 2970);

    // The first ring: centre (60, 70) mm, radius 50, hole radius 10.
    EXPECT_COLOUR(page, 60, 30, Qt::red);    // in the ring
    EXPECT_COLOUR(page, 60, 70, Qt::white);  // the hole
    EXPECT_COLOUR(page, 13, 23, Qt::white);  // inside the frame, outside the circle
    EXPECT_COLOUR(page, 10.25, 70, Qt::red); // the circle's left edge at 10 mm
    EXPECT_COLOUR(page, 9.75, 70, Qt::white);
    EXPECT_COLOUR(page, 60, 20.25, Qt::red); // its top edge at 20 mm
    EXPECT_COLOUR(page, 60, 19.75, Qt::white);
    EXPECT_COLOUR(page, 49.75, 70, Qt::red); // the hole's left edge at 50 mm
    EXPECT_COLOUR(page, 50.25, 70, Qt::white);
    EXPECT_COLOUR(page, 109.75, 70, Qt::red); // the right edge at 110 mm
    EXPECT_COLOUR(page, 110.25, 70, Qt::white);

    // The shapeless card printed after the ring is whole, not cut to the ring's shape.
    EXPECT_COLOUR(page, 120.25, 20.25, Qt::blue);
    EXPECT_COLOUR(page, 169.75, 49.75, Qt::blue);
    EXPECT_COLOUR(page, 145, 35, Qt::blue);
    EXPECT_COLOUR(page, 119.75, 35, Qt::white);
    EXPECT_COLOUR(page, 170.25, 35, Qt::white);
    EXPECT_COLOUR(page, 145, 50.25, Qt::white);

    // The second ring, of a page not shown on screen, prints too.
    EXPECT_COLOUR(page, 60, 160, Qt::green);
    EXPECT_COLOUR(page, 60, 200, Qt::white);
    EXPECT_COLOUR(page, 60, 249.75, Qt::green);
    EXPECT_COLOUR(page, 60, 250.25, Qt::white);

    // A design without labels prints its backgrounds and nothing else.
    int other = 0;
    for (int y = 0; y < page.height(); y += 5)
        for (int x = 0; x < page.width(); x += 5) {
            const QColor c = page.pixelColor(x, y);
            if (!Near(c, Qt::white) && !Near(c, Qt::red) && !Near(c, Qt::blue) && !Near(c, Qt::green))
                ++other;
        }
    EXPECT_LT(other, 200); // anti-aliased edges only
}

TEST(SheetPrinter, LabelsAndPicturesFillTheirPrintedRectangles) {
    TPrintRig rig(CardSheet);
    // Screen pixels at 2.5 per millimetre; the card starts at (10, 10) mm.
    TCDLabel* opaque = rig.AddLabel(0, "", QRect(25, 25, 50, 25)); // (20, 20) to (40, 30) mm
    opaque->SetColor(QColor(0, 160, 0));
    TCDLabel* transparent = rig.AddLabel(0, "", QRect(125, 25, 50, 25));
    transparent->SetColor(QColor(255, 255, 0));
    transparent->SetTransparent(true);
    auto* picture = new TCDImage(rig.Object(0));
    picture->SetBaseRect(QRect(25, 100, 100, 50)); // (20, 50) to (60, 70) mm
    picture->SetPicture(Solid(Qt::magenta));
    // The second card of the only type, a set the screen does not show, prints too.
    rig.Object(0)->show();
    rig.SetBackground(1, QColor(255, 128, 0));

    const QImage page = PdfPageImage(rig.Print(), 254);
    EXPECT_COLOUR(page, 20.25, 20.25, QColor(0, 160, 0));
    EXPECT_COLOUR(page, 39.75, 29.75, QColor(0, 160, 0));
    EXPECT_COLOUR(page, 19.75, 25, Qt::white);
    EXPECT_COLOUR(page, 40.25, 25, Qt::white);
    EXPECT_COLOUR(page, 30, 30.25, Qt::white);
    EXPECT_EQ(CountPixels(page, QColor(255, 255, 0)), 0);
    EXPECT_COLOUR(page, 20.25, 50.25, Qt::magenta);
    EXPECT_COLOUR(page, 59.75, 69.75, Qt::magenta);
    EXPECT_COLOUR(page, 19.75, 60, Qt::white);
    EXPECT_COLOUR(page, 60.25, 60, Qt::white);
    EXPECT_COLOUR(page, 40, 70.25, Qt::white);
    EXPECT_COLOUR(page, 10.25, 120.25, QColor(255, 128, 0));
    EXPECT_COLOUR(page, 159.75, 219.75, QColor(255, 128, 0));
    EXPECT_COLOUR(page, 85, 119.75, Qt::white);
}

TEST(SheetPrinter, WordsLandAtTheirMillimetres) {
    TPrintRig rig(CardSheet);
    // Starts at (10 + 20, 10 + 40) mm; the second line one font height (13 pixels, 5.2 mm) lower.
    rig.AddLabel(0, "Alpha\r\nBeta", QRect(50, 100, 250, 50))->SetTransparent(true);
    // Turned by 90 degrees: it starts at the bottom left, (10 + 80, 10 + 70) mm, and runs up.
    TCDLabel* up = rig.AddLabel(0, "Upwards", QRect(200, 25, 40, 150));
    up->SetAngle(90);
    up->SetTransparent(true);
    const QList<TPdfWord> words = PdfWords(rig.Print());
    std::map<QString, QRectF> boxes;
    std::string found;
    for (const TPdfWord& w : words) {
        boxes[w.Text] = w.Box;
        found += QString("%1 (%2, %3) %4 x %5 mm; ")
                     .arg(w.Text)
                     .arg(w.Box.left())
                     .arg(w.Box.top())
                     .arg(w.Box.width())
                     .arg(w.Box.height())
                     .toStdString();
    }
    SCOPED_TRACE(found);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_NEAR(boxes["Alpha"].left(), 30, 0.5);
    EXPECT_NEAR(boxes["Alpha"].top(), 50, 0.5);
    EXPECT_NEAR(boxes["Beta"].left(), 30, 0.5);
    EXPECT_NEAR(boxes["Beta"].top() - boxes["Alpha"].top(), 5.2, 0.5);
    const QRectF turned = boxes["Upwards"];
    EXPECT_GT(turned.height(), 3 * turned.width());
    EXPECT_NEAR(turned.bottom(), 80, 0.5);
    EXPECT_NEAR(turned.left(), 90, 0.5);
}

TEST(SheetPrinter, AZoomedDesignPrintsAsUnzoomedAndEndsAtZoomZero) {
    TPrintRig rig(RingSheet("pagehorz"));
    rig.SetBackground(0, Qt::red);
    rig.AddLabel(0, "Zoom", QRect(60, 60, 100, 40))->SetColor(Qt::cyan);
    auto* picture = new TCDImage(rig.Object(1));
    picture->SetBaseRect(QRect(10, 10, 40, 30));
    picture->SetPicture(Solid(Qt::magenta));
    const QImage plain = PdfPageImage(rig.Print("plain.pdf"), 100);

    rig.Object(0)->ZoomIn();
    rig.Object(0)->ZoomIn();
    rig.Object(1)->ZoomOut();
    const QImage zoomed = PdfPageImage(rig.Print("zoomed.pdf"), 100);
    ASSERT_FALSE(plain.isNull());
    EXPECT_EQ(plain, zoomed);
    for (TfrmEdit* object : rig.Document.FObjects)
        EXPECT_EQ(object->ZoomLevel(), 0);
}

TEST(SheetPrinter, ACancelledDialogPrintsAndChangesNothing) {
    TPrintRig rig(CardSheet);
    rig.Object(0)->ZoomIn();
    rig.Dialogs.AnswerCancel();
    QPrinter printer(QPrinter::HighResolution);
    const QString pdf = rig.Dir.filePath("never.pdf");
    printer.setOutputFileName(pdf);
    EXPECT_FALSE(PrintSheet(rig.Document, printer));
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(rig.Object(0)->ZoomLevel(), 1);
    ASSERT_EQ(rig.Dialogs.Shown().size(), 1u);
    EXPECT_EQ(rig.Dialogs.Shown()[0].Kind, TDialogRequest::Print);
}

TEST(SheetPrinter, APrinterWithoutMillimetresPrintsNothingAndSaysSo) {
    TPrintRig rig(CardSheet);
    QPrinter printer(QPrinter::HighResolution);
    const QString pdf = rig.Dir.filePath("never.pdf");
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QSizeF(0.4, 0.4), QPageSize::Millimeter));
    rig.Dialogs.Answer(1); // printed as set up
    rig.Dialogs.Answer(mrOk);
    EXPECT_FALSE(PrintSheet(rig.Document, printer));
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(rig.Dialogs.Texts().last(), "The printer reports no paper size. Nothing was printed.");
}
