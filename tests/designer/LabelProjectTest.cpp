// Projects: the writer's bytes, round trips of every label attribute and of pictures,
// the readers' refusals, and saves that fail without harm.

#include "designer/CDImage.h"
#include "designer/CDLabel.h"
#include "designer/LabelDocument.h"
#include "designer/LabelObject.h"
#include "designer/PictureCodec.h"
#include "designer/ScreenMetrics.h"
#include "platform/runtime/AtomicFile.h"
#include "support/SmallDisk.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs label projects through real files in a temporary folder. A test fills the rig's document,
// saves it, and compares the file with hand-built bytes or loads it into a second document; other
// tests load damaged bytes and compare the refusal message. The constant below serves as the start
// of a template, of the saved projects and of the hand-built ones, so page sections are simply
// appended to it. The JPEG encoder and the file fault are replaced through global functions, so a
// test that sets one has to set it back to nullptr before it ends.
const QByteArray Template = "#header\r\n2\r\nCD\r\n#/header\r\n#object\r\nCD\r\n#backgroundshape\r\n"
                            "frame(0,0,800,800)\r\nrect(0,0,800,800)\r\n#/backgroundshape\r\n#/object\r\n";

// Members are built in this order: the screen metrics are overridden before the document exists,
// and the folder is there when the constructor body writes into it. They go in reverse, the
// document first.
struct TProjectRig {
    TScreenMetricsOverride Screen{TScreenMetrics{}};
    QTemporaryDir Dir;
    TLabelDocument Document;

    // The constant stops short of the sheet's closing tag because a project goes on with its pages
    // there. A template needs the tag, or loading ends with "Expected [#/Sheet] instead of EOF."
    TProjectRig() { Document.LoadTemplate(Write(Template + "#/sheet\r\n", "t.cdt")); }
    // The file object is destroyed on return, which flushes and closes it, so the caller can open
    // the returned path at once.
    QString Write(const QByteArray& bytes, const QString& name = "p.cdp") {
        QFile file(Dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    }
    // Goes through the disk and not a buffer, so the bytes are those a user's file would hold.
    // Each call replaces p.cdp, and an exception from the save passes on to the test.
    QByteArray Saved() {
        Document.SaveProject(Dir.filePath("p.cdp"));
        QFile file(Dir.filePath("p.cdp"));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
    TCDLabel* AddLabel(int object, const QString& caption) {
        auto* label = new TCDLabel(Document.FObjects[object]);
        label->SetCaption(caption);
        return label;
    }
    // Loads the bytes into a fresh document; the error's message, empty when it loads.
    QString Load(const QByteArray& bytes, TLabelDocument& into) {
        // Only a format error becomes a message; an exception of another type escapes and fails
        // the test. The input goes to in.cdp, which leaves a project saved as p.cdp alone.
        try {
            into.LoadProject(Write(bytes, "in.cdp"));
        } catch (const ELabelFormat& e) {
            return e.Message();
        }
        return {};
    }
};

// One flat colour comes through JPEG almost unchanged, which is why the tests can check single
// pixels with small tolerances.
QImage Solid(QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

} // namespace

TEST(LabelProject, TheWriterWritesTheLayoutAtZoomZero) {
    TProjectRig rig;
    TCDLabel* label = rig.AddLabel(0, "One\r\nTwo");
    label->SetBaseRect(QRect(10, 20, 30, 40));
    TLabelFont font;
    font.Size = 12;
    // Colours are written as one decimal number with blue in the high byte: blue 255 gives 255 *
    // 65536 = 16711680, while the pure red label colour below gives 255.
    font.Color = QColor(0, 0, 255);
    font.Bold = font.Underline = true;
    label->SetFont(font);
    label->SetColor(QColor(255, 0, 0));
    label->SetTransparent(true);
    label->SetAngle(270);
    // Zooming must not reach the file: the rectangle is still expected as 10, 20, 30, 40, the base
    // values set above.
    rig.Document.FObjects[0]->ZoomIn();
    // The style lines have fixed places, so a style that is off still writes an empty line, here
    // italic between Bold and Underline. The font name was not set and comes out as the default
    // Arial. The template has two objects, so a second page follows though it holds nothing.
    const QByteArray expected = Template +
                                "#Page\r\n#Background\r\n#/Background\r\n#Label\r\n#Caption\r\nOne\r\nTwo\r\n"
                                "#/Caption\r\n10\r\n20\r\n30\r\n40\r\nArial\r\n12\r\n16711680\r\n255\r\n"
                                "Bold\r\n\r\nUnderline\r\nTransparent\r\n270\r\n#/Label\r\n#/Page\r\n"
                                "#Page\r\n#Background\r\n#/Background\r\n#/Page\r\n#/Sheet\r\n";
    EXPECT_EQ(rig.Saved(), expected);
}

TEST(LabelProject, ARoundTripKeepsLabelsPicturesAndTheirOrder) {
    TProjectRig rig;
    TfrmEdit* first = rig.Document.FObjects[0];
    first->CDBackgroundImage->setPixmap(QPixmap::fromImage(Solid({64, 64}, Qt::blue)));
    first->CDBackgroundImage->show();
    rig.Document.FObjects[1]->CDBackgroundImage->setPixmap(QPixmap::fromImage(Solid({8, 8}, Qt::red)));
    auto* picture = new TCDImage(first);
    picture->SetPicture(Solid({40, 20}, Qt::green));
    // The rectangle differs from the picture's 40 by 20 on purpose: place and pixels are stored
    // apart, and the check at (20, 10) below looks at the middle of the picture itself.
    picture->SetBaseRect(QRect(5, 6, 70, 30));
    // Captions that a careless reader would spoil: none at all, a trailing line break that must
    // not be dropped, and text that looks like an opening tag or an end marker. Only the closing
    // caption tag may end a caption.
    const QStringList captions = {"", "A", "A\r\nB\r\nC", "A\r\n", "#Caption\r\n~~EOF~~\r\nÄ"};
    for (const QString& caption : captions) {
        TCDLabel* label = rig.AddLabel(1, caption);
        label->SetAngle(90);
        TLabelFont font;
        font.Name = "Liberation Serif";
        font.Italic = true;
        label->SetFont(font);
    }
    // Called for the file it leaves at p.cdp; the returned bytes are not needed.
    rig.Saved();

    TLabelDocument again;
    again.LoadProject(rig.Dir.filePath("p.cdp"));
    ASSERT_EQ(again.FObjects.size(), 2u);
    // isHidden() answers from the widget's own shown or hidden state, so it can be asked although
    // no window is opened here.
    EXPECT_FALSE(again.FObjects[0]->CDBackgroundImage->isHidden());
    EXPECT_TRUE(again.FObjects[1]->CDBackgroundImage->isHidden()); // a hidden background is not saved
    const QImage background = again.FObjects[0]->CDBackgroundImage->pixmap().toImage();
    EXPECT_EQ(background.size(), QSize(64, 64));
    // Adds the blue channel's distance from 255 to the stray red, so a pixel of blue 253 and red 1
    // scores 3 and passes.
    EXPECT_LT(qAbs(background.pixelColor(32, 32).blue() - 255) + background.pixelColor(32, 32).red(), 8);

    const auto pictures = again.FObjects[0]->Controls();
    ASSERT_EQ(pictures.size(), 1);
    auto* image = qobject_cast<TCDImage*>(pictures[0]);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->BaseRect(), QRect(5, 6, 70, 30));
    EXPECT_GT(image->Picture().pixelColor(20, 10).green(), 245);

    QStringList read;
    for (TDesignControl* control : again.FObjects[1]->Controls()) {
        auto* label = qobject_cast<TCDLabel*>(control);
        ASSERT_NE(label, nullptr);
        read << label->Caption();
        EXPECT_EQ(label->Angle(), 90);
        EXPECT_EQ(label->Font().Name, "Liberation Serif");
        EXPECT_TRUE(label->Font().Italic);
        EXPECT_FALSE(label->Font().Bold);
    }
    // Labels were added in list order and are read in the order of Controls(), so this one
    // comparison covers both the text and the stacking order.
    EXPECT_EQ(read, captions);
    EXPECT_EQ(again.FTemplateLines, rig.Document.FTemplateLines);
}

TEST(LabelProject, FaultsAreRefusedWithTheirMessages) {
    TProjectRig rig;
    const QByteArray wrong = "Wrong project format.\r\n";
    const QByteArray page = "#Page\r\n#Label\r\n#Caption\r\nx\r\n#/Caption\r\n";
    // The lines after a caption, in file order: left, top, width, height, font name, size, font
    // colour, label colour, four style lines and the angle.
    const QByteArray fields = "1\r\n2\r\n3\r\n4\r\nArial\r\n10\r\n0\r\n0\r\n\r\n\r\n\r\n\r\n0\r\n";
    // Splitting at LF leaves the CR on each piece and an empty piece at the end, so joining with
    // LF gives back the same bytes. That is why the replacement below is "abc" with a CR.
    const QList<QByteArray> lines = fields.split('\n');
    // Indexed like the field lines. The null entry is the font name, where "abc" is as good as any
    // other text and no refusal is expected.
    const char* names[] = {
        "Label Left Position", "Label Top Position", "Label Width", "Label Height", nullptr,
        "Label Size",          "Label Font Color",   "Label Color"};
    struct TCase {
        QByteArray bytes;
        QString message;
    };
    // The first case is well formed and shows that the pieces load when nothing is wrong. Cutting
    // 12 bytes from the page removes the 11 of the caption's closing tag line and the LF before
    // it; cutting 3 from the fields removes the angle line, "0" with CR LF, so that "ninety" can
    // take its place.
    std::vector<TCase> cases = {
        {Template + page + fields + "#/Label\r\n#/Page\r\n#/Sheet\r\n", ""},
        {Template + "#Page\r\n#/Page\r\n#Page\r\n#/Page\r\n#Page\r\n",
         wrong + "Pages counter exceed max pages value."},
        {Template + "#Page\r\n#Image\r\n(0,0,5,5)\r\n\xff\xd8\xff",
         wrong + "Expected [#/Image] instead of EOF."},
        {Template + "#Page\r\n#Image\r\n(0,0,5,5)\r\nnot a picture#/Image\r\n#/Page\r\n#/Sheet\r\n",
         wrong + "A picture in the project can`t be read."},
        {Template + "#Page\r\n", wrong + "Expected [#/Page] instead of EOF."},
        {Template + "#Page\r\n#Background\r\n", wrong + "Expected [#/Background] instead of EOF."},
        {Template + page.left(page.size() - 12), wrong + "Expected [#/Caption] instead of EOF."},
        {Template + "#Page\r\n#/Page\r\n", wrong + "Expected [#/Sheet] instead of EOF."},
        {Template + page + fields.left(fields.size() - 3) + "ninety\r\n#/Label\r\n#/Page\r\n#/Sheet\r\n",
         wrong + "Expected [Label Angle] instead of [ninety]."},
    };
    // Stops before the style lines, which hold no numbers; the angle has its own case above.
    for (int i = 0; i < 8; ++i) {
        if (!names[i])
            continue;
        QByteArrayList broken = lines;
        broken[i] = "abc\r";
        cases.push_back({Template + page + broken.join('\n') + "#/Label\r\n#/Page\r\n#/Sheet\r\n",
                         wrong + QString("Expected [%1] instead of [abc].").arg(names[i])});
    }
    for (const TCase& c : cases) {
        TLabelDocument into;
        EXPECT_EQ(rig.Load(c.bytes, into), c.message) << c.bytes.right(60).toStdString();
    }
}

TEST(LabelProject, ASaveThatCannotBeMadeKeepsTheOldFile) {
    TProjectRig rig;
    const QString path = rig.Dir.filePath("p.cdp");
    const QByteArray old = rig.Saved();

    // A line equal to the closing tag would end the caption early when read back, so the save has
    // to refuse it.
    rig.AddLabel(0, "fine\r\n#/Caption\r\nno");
    EXPECT_THROW(rig.Document.SaveProject(path), std::runtime_error);
    // With this label left in, the next save would fail for its caption and show nothing about the
    // file fault.
    delete rig.Document.FObjects[0]->Controls().first();

    rig.AddLabel(0, "new");
    SetAtomicFileFault([](const QString&) { return true; });
    EXPECT_THROW(rig.Document.SaveProject(path), std::runtime_error);
    // The fault is global and would also break the saves on the small disk below. The check before
    // it is an EXPECT, so this line is reached even when that check fails.
    SetAtomicFileFault(nullptr);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    // One comparison covers both failed saves, since neither may touch the file.
    EXPECT_EQ(file.readAll(), old);

    // A disk that is full for real (a small file system): no project is left half written
    // under a new name, and one saved there before stays byte for byte.
    QTemporaryDir small;
    // Declared after its folder, so the disk object is destroyed before the folder is removed.
    TSmallDisk disk(small.path(), 256 * 1024);
    // Where no disk can be mounted the rest is skipped with the reason; the checks above have run
    // by then.
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Reason().toStdString();
    const QString before = small.path() + "/before.cdp";
    rig.Document.SaveProject(before);
    const QByteArray beforeBytes = ReadAll(before);
    disk.Fill();
    // Makes the document differ from the saved one, so a save that did get through to before.cdp
    // would show in its bytes.
    rig.AddLabel(0, "more");
    for (const QString& target : {small.path() + "/new.cdp", before})
        EXPECT_THROW(rig.Document.SaveProject(target), std::runtime_error) << target.toStdString();
    // The failed saves may leave neither new.cdp nor a temporary file behind.
    EXPECT_EQ(QDir(small.path()).entryList(QDir::Files), QStringList{"before.cdp"});
    EXPECT_EQ(ReadAll(before), beforeBytes);
}

TEST(LabelProject, PictureBytesNeverHoldTheClosingTag) {
    int calls = 0;
    // Stands in for an encoder whose output holds the closing tag at any quality above 88, which
    // forces the caller to try again with a lower one. It refers to the local counter, so it must
    // not stay installed after this test.
    SetJpegEncoder([&](const QImage&, int quality) {
        ++calls;
        return quality > 88 ? QByteArray("\xff\xd8#/Image\xff\xd9") : QByteArray("\xff\xd8ok\xff\xd9");
    });
    EXPECT_EQ(ProjectPictureBytes(Solid({4, 4}, Qt::red)), QByteArray("\xff\xd8ok\xff\xd9"));
    // Two attempts gave bytes with the tag and were thrown away; the third came out without it.
    EXPECT_EQ(calls, 3);
    // When the tag turns up at each quality the answer is empty, not bytes that would cut the
    // picture short on reading.
    SetJpegEncoder([](const QImage&, int) { return QByteArray("#/Image"); });
    EXPECT_TRUE(ProjectPictureBytes(Solid({4, 4}, Qt::red)).isEmpty());
    SetJpegEncoder(nullptr);
    EXPECT_FALSE(DecodePicture(ProjectPictureBytes(Solid({4, 4}, Qt::red))).isNull());
}

TEST(LabelProject, PicturesTravelAsJpegsOtherToolsRead) {
    EXPECT_TRUE(QImageWriter::supportedImageFormats().contains("jpeg"));
    ASSERT_TRUE(HaveTool("djpeg") && HaveTool("cjpeg"));
    TProjectRig rig;
    TfrmEdit* first = rig.Document.FObjects[0];
    first->CDBackgroundImage->setPixmap(QPixmap::fromImage(Solid({64, 32}, Qt::blue)));
    first->CDBackgroundImage->show();
    const QByteArray saved = rig.Saved();
    // Skips the 8 bytes of the opening tag and its CR LF. The picture then runs right up to the
    // closing tag with no line break between.
    const qsizetype from = saved.indexOf("#Image\r\n") + 8;
    const QString payload =
        WriteAll(rig.Dir.filePath("b.jpg"), saved.mid(from, saved.indexOf("#/Image") - from));
    const TToolResult decoded = RunTool("djpeg", {"-pnm", payload});
    ASSERT_EQ(decoded.ExitCode, 0) << decoded.Err.toStdString();
    EXPECT_TRUE(decoded.Out.startsWith("P6\n64 32\n255\n"));
    // The output ends with the last pixel as red, green and blue bytes. The sum below is its
    // distance from pure blue: (1, 0, 253) gives 1 + 0 + 2 = 3.
    const QByteArray pixel = decoded.Out.mid(decoded.Out.size() - 3);
    EXPECT_LT(quint8(pixel[0]) + quint8(pixel[1]) + 255 - quint8(pixel[2]), 12);

    // A picture made by another encoder reads back into a picture control.
    const QString ppm =
        WriteAll(rig.Dir.filePath("r.ppm"),
                 "P6\n8 4\n255\n" + QByteArray(8 * 4, '\0').replace('\0', QByteArray("\xff\x00\x00", 3)));
    const TToolResult encoded = RunTool("cjpeg", {"-quality", "95", ppm});
    ASSERT_EQ(encoded.ExitCode, 0) << encoded.Err.toStdString();
    TLabelDocument into;
    ASSERT_EQ(rig.Load(Template + "#Page\r\n#Image\r\n(1,2,8,4)\r\n" + encoded.Out +
                           "#/Image\r\n#/Page\r\n#/Sheet\r\n",
                       into),
              "");
    // value(0) gives a null pointer for an empty list, so a picture that was not loaded fails the
    // next check instead of crashing.
    auto* image = qobject_cast<TCDImage*>(into.FObjects[0]->Controls().value(0));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->BaseRect(), QRect(1, 2, 8, 4));
    EXPECT_GT(image->Picture().pixelColor(4, 2).red(), 240);
    EXPECT_LT(image->Picture().pixelColor(4, 2).green(), 16);
}
