// Template previews: the picker's extraction rule on hand-made bytes, and the writer's
// block extracting to a JPEG an outside decoder reads.

#include "designer/TemplatePreview.h"
#include "designer/PictureCodec.h"
#include "support/Tools.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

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
    EXPECT_EQ(file, head + "#Image" + jpeg + "#~");

    ASSERT_TRUE(HaveTool("djpeg"));
    QTemporaryDir dir;
    const TToolResult run = RunTool("djpeg", {"-pnm", WriteAll(dir.filePath("p.jpg"), jpeg)});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QImage decoded = QImage::fromData(run.Out, "PPM");
    ASSERT_EQ(decoded.size(), QSize(40, 30));
    const QColor centre = decoded.pixelColor(20, 15);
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

    SetJpegEncoder([](const QImage&, int) { return QByteArray("a#~b"); });
    EXPECT_THROW(AppendTemplatePreview("", QImage(2, 2, QImage::Format_RGB32)), std::runtime_error);
    SetJpegEncoder({});
}
