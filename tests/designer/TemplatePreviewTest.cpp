// Template previews: the picker's extraction rule on hand-made bytes, and the writer's
// block extracting to a JPEG an outside decoder reads.

#include "designer/TemplatePreview.h"
#include "designer/DesignerSettings.h"
#include "designer/LabelDocument.h"
#include "designer/LabelObject.h"
#include "designer/PictureCodec.h"
#include "designer/ScreenMetrics.h"
#include "support/Tools.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

// The picture's data starts after the first "#I" and the four bytes that follow it, which in
// "#Image" are "mage". From there a "#" is read together with the next byte: "#~" ends the data
// and every other pair is kept as it stands. In "#Iabcda##~b#~" the bytes "abcd" are skipped, "##"
// is one pair, "~" and "b" are plain bytes, and the last "#~" ends it.
TEST(TemplatePreview, ExtractionFollowsThePairRule) {
    const struct {
        QByteArray File;
        QByteArray Expected;
    } cases[] = {
        {"#header\r\n#/sheet\r\n", ""},                        // no preview
        {"x#Image\xff\xd8\xff\xd9#~tail", "\xff\xd8\xff\xd9"}, // ends at "#~"
        {"#Iabcdxy", "xy"},                                    // the end of the file ends it
        {"#Iabcda##~b#~", "a##~b"},                            // "##" is a pair: "##~" does not end
        {"#Iabcda#xb#~", "a#xb"},                              // any other pair is kept whole
        {"#Iabcda#", "a#"},                                    // a last "#" is kept
        {"#I#Iab#Icd#~", "#Icd"},                              // the first "#I" only
        {"##Iabcdz#~", "z"},                                   // found sliding, not on even bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractTemplatePreview(c.File), c.Expected) << c.File.toStdString();
}

TEST(TemplatePreview, WriterBlockExtractsToADecodableJpeg) {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    const QByteArray head = "#header\r\n1\r\nCD\r\n#/header\r\n#/sheet\r\n";
    const QByteArray file = AppendTemplatePreview(head, picture);
    ASSERT_TRUE(file.startsWith(head + "#Image"));
    ASSERT_TRUE(file.endsWith("#~"));
    const QByteArray jpeg = ExtractTemplatePreview(file);
    // Head, marker, picture and end mark together must make up the whole file, so nothing else may
    // be added and the head may not be changed.
    EXPECT_EQ(file, head + "#Image" + jpeg + "#~");

    ASSERT_TRUE(HaveTool("djpeg"));
    QTemporaryDir dir;
    // With -pnm djpeg writes a colour picture as PPM to its standard output, which QImage reads
    // back below.
    const TToolResult run = RunTool("djpeg", {"-pnm", WriteAll(dir.filePath("p.jpg"), jpeg)});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QImage decoded = QImage::fromData(run.Out, "PPM");
    ASSERT_EQ(decoded.size(), QSize(40, 30));
    const QColor centre = decoded.pixelColor(20, 15);
    // JPEG loses a little colour, so the centre only has to be close to pure blue.
    EXPECT_LT(centre.red(), 20);
    EXPECT_GT(centre.blue(), 230);
}

TEST(TemplatePreview, WriterReencodesUntilTheBytesComeBackWhole) {
    int calls = 0;
    SetJpegEncoder([&](const QImage&, int quality) {
        ++calls;
        return quality > 88 ? QByteArray("\xff\xd8#~\xff\xd9") : QByteArray("\xff\xd8##\xff\xd9");
    });
    const QByteArray file = AppendTemplatePreview("", QImage(2, 2, QImage::Format_RGB32));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(ExtractTemplatePreview(file), QByteArray("\xff\xd8##\xff\xd9"));

    // These bytes would come back as "a" at every quality, so the writer has to give up with an
    // exception and not append a preview that is cut short.
    SetJpegEncoder([](const QImage&, int) { return QByteArray("a#~b"); });
    EXPECT_THROW(AppendTemplatePreview("", QImage(2, 2, QImage::Format_RGB32)), std::runtime_error);
    // The encoder outlives this test while the first lambda refers to a local variable, so the
    // replacement is cleared for the tests that follow.
    SetJpegEncoder({});
}

TEST(TemplatePreview, ShippedTemplatesLoadWithTheirPreviews) {
    ASSERT_TRUE(HaveTool("djpeg"));
    const QString bin = qEnvironmentVariable("TARNWICK_TEST_BIN");
    TScreenMetricsOverride screen{TScreenMetrics{}};
    TDesignerSettings settings;
    settings.LoadDesignerSettings(bin + "/");
    EXPECT_EQ(settings.FTemplatesFolder, "Templates");
    const struct {
        QString Name;
        int Objects;
        QStringList Types;
    } shipped[] = {{"DuvazIzir Pro CD", 2, {"CD"}},
                   {"DuvazIzir Full Coverage", 2, {"CD"}},
                   {"DuvazIzir Jewel Case", 2, {"Front", "Back"}}};
    QTemporaryDir dir;
    for (const auto& t : shipped) {
        const QString path = settings.PathOf(settings.FTemplatesFolder) + "/" + t.Name + ".cdt";
        // A fresh document for each template, so nothing from the one before can make the counts
        // or type names right.
        TLabelDocument document;
        ASSERT_NO_THROW(document.LoadTemplate(path)) << path.toStdString();
        EXPECT_EQ(int(document.FObjects.size()), t.Objects);
        EXPECT_EQ(document.FTypeNames, t.Types);
        EXPECT_TRUE(document.FPortrait);
        EXPECT_EQ(QSize(document.FSheetWidth, document.FSheetHeight), QSize(2100, 2970));

        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const TToolResult run = RunTool(
            "djpeg", {"-pnm", WriteAll(dir.filePath("p.jpg"), ExtractTemplatePreview(file.readAll()))});
        ASSERT_EQ(run.ExitCode, 0) << t.Name.toStdString() << run.Err.toStdString();
        const QImage preview = QImage::fromData(run.Out, "PPM");
        // One pixel per millimetre: the sheet of 2100 by 2970 tenths becomes 210 by 297 pixels.
        EXPECT_EQ(preview.size(), QSize(210, 297));
        // Paper is white; the first object's middle (its shape, or a CD's hole) is not paper.
        EXPECT_GT(preview.pixelColor(2, 2).lightness(), 240);
        const TfrmEdit* first = document.FObjects[0];
        // Sheet places are in tenths of a millimetre, hence the division by 10. An object at (100,
        // 200) is probed at (150, 800) / 10, which is pixel (15, 80): 5 mm in from its left edge
        // and 60 mm down.
        const QPoint ring = QPoint(first->FSheetX + 50, first->FSheetY + 600) / 10;
        EXPECT_LT(preview.pixelColor(ring).lightness(), 235) << t.Name.toStdString();
    }
}
