// Templates: line reading, the sections, the kept lines and every refusal.

#include "designer/LabelDocument.h"
#include "designer/LabelObject.h"
#include "designer/LineReader.h"
#include "designer/ScreenMetrics.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks how template bytes become lines, and lines become a laid-out document. The line tests
// read straight from a memory buffer; the others join lists of lines with CR LF, write them to a
// file through TTemplateRig, and then look at the fields LoadTemplate filled or at the message of
// the error it threw. One rig can serve many cases because its Error method clears the document
// before each load.
QByteArrayList Lines(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    TLineReader reader(&buffer);
    QByteArrayList lines;
    // ReadLine answers with an optional: an empty line still holds a value and goes on, and only
    // the end of the stream stops the loop.
    while (const auto line = reader.ReadLine())
        lines << *line;
    return lines;
}

// Lines joined with CR LF.
QByteArray Crlf(const QByteArrayList& lines) {
    QByteArray bytes;
    // The last line gets its CR LF too, so these files do not end in an open line.
    for (const QByteArray& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// A template that strains the reader: tags in mixed case and with spaces round them, text outside
// the sections, a comment among shapes, a shape block under a name that is no type, and a frame
// opened with a square bracket. The #header after #/Sheet would be refused as a second one if it
// were read. The layout test picks slices of this list by index, so a line added or removed here
// shifts the numbers there.
const QByteArrayList TwoTypes = {
    "  #HEADER  ",
    "",
    "2",
    "CD",
    "Insert Card",
    "#/header",
    "outside the sections",
    "#Object",
    "CD",
    "#BackgroundShape",
    "frame(0,0,1200,1200)",
    "circle(0,0,1200,1200)",
    "diffcircle(500,500,700,700)",
    "a comment",
    "#/BackgroundShape",
    "#ForegroundShape",
    "circle(10,10,20,20)",
    "#/ForegroundShape",
    "nobody",
    "#backgroundshape",
    "rect(0,0,10,10)",
    "#/backgroundshape",
    "#/Object",
    "#object",
    "Insert Card",
    "#backgroundshape",
    "frame[0,0,1510,1180)",
    "rect(0,0,1510,1180)",
    "#/backgroundshape",
    "#/object",
    "#Map",
    "PAGEVERT",
    "frame(2100,2970,0,0)",
    "(0,650,0,0)",
    "(100,100,5,5)",
    "#/Map",
    "#/Sheet",
    "#header",
    "never read",
};

// The metrics are overridden before the document is built, so the pixel sizes expected below do
// not depend on the machine's screen.
struct TTemplateRig {
    TScreenMetricsOverride Screen{TScreenMetrics{}};
    QTemporaryDir Dir;
    TLabelDocument Document;

    // Leaving the function closes the file, so the bytes are on disk before LoadTemplate opens the
    // path.
    QString Write(const QByteArray& bytes, const QString& name = "t.cdt") {
        QFile file(Dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    }
    // The message of the error loading the bytes gives, empty when it loads.
    QString Error(const QByteArray& bytes) {
        // Starts from an empty document, so a case cannot be refused or passed because of what the
        // one before it left.
        Document.ClearDocument();
        try {
            Document.LoadTemplate(Write(bytes));
        } catch (const ELabelFormat& e) {
            return e.Message();
        }
        return {};
    }
};

} // namespace

TEST(LabelTemplate, LinesEndAtCrAndTheByteAfterIt) {
    // Only CR ends a line, and the byte after it is dropped whatever it is: "A", CR, "xB" loses
    // the x, while a lone LF stays inside its line. A CR as the last byte ends the line without
    // adding an empty one, and no bytes at all give no lines. The text "~~EOF~~" is a line like
    // others.
    const struct {
        QByteArray bytes;
        QByteArrayList lines;
    } cases[] = {
        {"A\r\nB", {"A", "B"}},
        {"A\nB\r\n", {"A\nB"}},
        {"A\r\n", {"A"}},
        {"A\rxB\r\n", {"A", "B"}},
        {"A\r", {"A"}},
        {"", {}},
        {"\r\n\r\nC", {"", "", "C"}},
        {"~~EOF~~\r\nD", {"~~EOF~~", "D"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lines(c.bytes), c.lines) << c.bytes.toStdString();
}

TEST(LabelTemplate, PicturesEndAtTheClosingTagOnTheSameStream) {
    QBuffer buffer;
    // Holds two false starts, "#I" and "#/Imag". The second breaks off at the very "#" that opens
    // the real tag, so the search has to begin again at that byte and not after it. The 31 is the
    // length of the whole literal.
    buffer.setData(QByteArray("#I\xff\xd8#/Imag#/Image\r\nnext\r\n#/Imag", 31));
    buffer.open(QIODevice::ReadOnly);
    TLineReader reader(&buffer);
    EXPECT_EQ(reader.ReadPicture(), QByteArray("#I\xff\xd8#/Imag"));
    // Reading a picture stops right behind the tag. The CR LF that follows is still in the stream
    // and reads as an empty line.
    EXPECT_EQ(reader.ReadLine(), QByteArray(""));
    EXPECT_EQ(reader.ReadLine(), QByteArray("next"));
    // A tag cut off by the end of the stream is no tag, so there is no value rather than the bytes
    // read so far.
    EXPECT_EQ(reader.ReadPicture(), std::nullopt);
}

TEST(LabelTemplate, ATemplateLaysOutItsSheet) {
    TTemplateRig rig;
    rig.Document.LoadTemplate(rig.Write(Crlf(TwoTypes)));
    const TLabelDocument& d = rig.Document;
    EXPECT_EQ(d.FObjectCount, 2);
    EXPECT_EQ(d.FTypeCount, 2);
    EXPECT_EQ(d.FTypeNames, (QStringList{"CD", "Insert Card"}));
    ASSERT_EQ(d.FObjects.size(), 2u);
    EXPECT_EQ(d.FObjects[0]->FTypeName, "CD");
    EXPECT_EQ(d.FObjects[1]->FTypeName, "Insert Card");
    // Four template units make one pixel here: 1200 / 4 = 300.
    EXPECT_EQ(d.FObjects[0]->size(), QSize(300, 300));
    EXPECT_EQ(d.FObjects[1]->size(), QSize(378, 295)); // 377.5 and 295, halves to even
    // One, not two: the circle in the foreground section is not counted among the clip circles.
    // The diffcircle goes to the cut circles instead.
    EXPECT_EQ(d.FObjects[0]->Shapes().FClipCircles.size(), 1u);
    EXPECT_EQ(d.FObjects[0]->Shapes().FCutCircles.size(), 1u);
    EXPECT_TRUE(d.FObjects[0]->Shapes().FClipRects.empty()); // "nobody" matched no type
    EXPECT_EQ(d.FObjects[1]->Shapes().FClipRects.size(), 1u);
    // From the first position line, "(0,650,0,0)": 650 / 4 = 162.5, and the half goes to the even
    // 162. Rounding halves up would give 163.
    EXPECT_EQ(d.FObjects[0]->FPreviewTop, 162);
    // The second position line belongs to the second object, and this value stays in template
    // units, 100 and not 25.
    EXPECT_EQ(d.FObjects[1]->FSheetX, 100);
    EXPECT_TRUE(d.FPortrait);
    // In the map section the frame carries the sheet's size in its first two numbers, unlike a
    // shape's frame, where the last two gave the size above.
    EXPECT_EQ(d.FSheetWidth, 2100);
    EXPECT_EQ(d.FSheetHeight, 2970);

    // Kept: each opening tag in lower case, then the section's lines as they stood.
    QByteArrayList kept = {"#header"};
    // Indexes 1 to 5, the empty line and the closing tag included. Index 6, the text between the
    // sections, is left out.
    kept += TwoTypes.mid(1, 5);
    kept << "#object";
    // Indexes 8 to 22, which take in the block under "nobody": lines are kept even where they had
    // no effect.
    kept += TwoTypes.mid(8, 15);
    kept << "#object";
    kept += TwoTypes.mid(24, 6);
    kept << "#map";
    // Indexes 31 to 35. The sheet's closing tag at 36 is not kept.
    kept += TwoTypes.mid(31, 5);
    EXPECT_EQ(d.FTemplateLines, kept);
}

TEST(LabelTemplate, ObjectsTakeTheirTypesInTurn) {
    TTemplateRig rig;
    // Six objects share three types, so the types come round again: object 4 gets type 4 % 3 = 1,
    // which is B, on page 1.
    rig.Document.LoadTemplate(rig.Write(Crlf({"#header", "6", "A", "B", "C", "#/header", "#/sheet"})));
    QStringList types;
    QList<int> pages;
    for (int j = 0; j < 6; ++j) {
        types << rig.Document.FObjects[j]->FTypeName;
        pages << rig.Document.PageOf(j);
    }
    EXPECT_EQ(types, (QStringList{"A", "B", "C", "A", "B", "C"}));
    EXPECT_EQ(pages, (QList<int>{0, 1, 2, 0, 1, 2}));

    // Objects go onto the pages the designer gives.
    QWidget pageA, pageB;
    // Declared after the page widgets, so the document is gone before the parents of its objects
    // are.
    TLabelDocument placed;
    // Has to be set before the load, since the objects get their parents while the template is
    // read.
    placed.PageParent = [&](int page) { return page == 0 ? &pageA : &pageB; };
    placed.LoadTemplate(rig.Write(Crlf({"#header", "3", "A", "B", "#/header", "#/sheet"})));
    // Three objects over two types: the third starts the round again and lands on page 0 with the
    // first.
    EXPECT_EQ(placed.FObjects[2]->parentWidget(), &pageA);
    EXPECT_EQ(placed.FObjects[1]->parentWidget(), &pageB);
}

TEST(LabelTemplate, PageLinesAndSheetDefaults) {
    TTemplateRig rig;
    // Leaves the map section open, so each case adds its own first line and then closes it.
    const QByteArrayList head = {"#header", "1", "CD", "#/header", "#map"};
    // Only the whole word, in any case, turns the sheet upright. Near misses, such as a longer
    // word or one with a space, are passed over without an error.
    const struct {
        QByteArray page;
        bool portrait;
    } cases[] = {{"pagevert", true},
                 {"PAGEVERT", true},
                 {"page vert", false},
                 {"page", false},
                 {"pagevertical", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(rig.Error(Crlf(head + QByteArrayList{c.page, "#/map", "#/sheet"})), "");
        EXPECT_EQ(rig.Document.FPortrait, c.portrait) << c.page.toStdString();
    }
    EXPECT_EQ(rig.Error(Crlf(head + QByteArrayList{"frame(1200,1400,0,0)", "#/map", "#/sheet"})), "");
    EXPECT_EQ(rig.Document.FSheetWidth, 1200);
    rig.Document.ClearDocument();
    // Clearing brings back the default width; the 1200 of the template just loaded must not
    // remain.
    EXPECT_EQ(rig.Document.FSheetWidth, 100);
    EXPECT_FALSE(rig.Document.FPortrait);
}

TEST(LabelTemplate, FaultsAreRefusedWithTheirMessages) {
    TTemplateRig rig;
    const QByteArray wrong = "Wrong template format.\r\n";
    // Two objects of one type, properly closed, so a case that starts with it can only fail in
    // what it adds.
    const QByteArrayList header = {"#header", "2", "CD", "#/header"};
    // Each list ends at or soon after its fault. The amounts 0 and 257 lie just outside the range
    // 1 to 256, and the map case gives three positions for two objects. In the rectangle case the
    // message quotes what follows the word "frame", with its space.
    const struct {
        QByteArrayList lines;
        QString message;
    } cases[] = {
        {{"#header", "abc", "CD", "#/header", "#/sheet"},
         "Wrong format of objects amoun [abc]. It should be digit."},
        {{"#header", "2", "CD"}, wrong + "Expected [#/Header] instead of EOF."},
        {header + QByteArrayList{"#object", "CD", "#backgroundshape", "frame(0,0,1,1)"},
         wrong + "Expected [#/BackgroundShape] instead of EOF."},
        {header + QByteArrayList{"#object", "CD", "#foregroundshape"},
         wrong + "Expected [#/ForegroundShape] instead of EOF."},
        {header + QByteArrayList{"#object", "CD"}, wrong + "Expected [#/Object] instead of EOF."},
        {header + QByteArrayList{"#map", "(0,0,0,0)"}, wrong + "Expected [#/Map] instead of EOF."},
        {header, wrong + "Expected [#/Sheet] instead of EOF."},
        {header + QByteArrayList{"#object", "CD", "#backgroundshape", "frame (1,2,3,4)"},
         "Wrong rectangle format at [ (1,2,3,4)]"},
        {header + QByteArrayList{"#map", "(0,x,0,0)", "#/map"}, "Wrong rectangle format at [(0,x,0,0)]"},
        {{"#header", "0", "CD", "#/header", "#/sheet"},
         wrong + "Objects amount [0] should be from 1 to 256."},
        {{"#header", "257", "CD", "#/header", "#/sheet"},
         wrong + "Objects amount [257] should be from 1 to 256."},
        {{"#header", "2", "#/header", "#/sheet"}, wrong + "No object type in [#Header]."},
        {{"#header", "1", "A", "B", "#/header", "#/sheet"},
         wrong + "Fewer objects than object types in [#Header]."},
        {{"#header", "8", "A", "B", "C", "D", "E", "#/header"},
         wrong + "More than 4 object types in [#Header]."},
        {header + header, wrong + "A second [#Header] section."},
        {header + QByteArrayList{"#map", "(0,0,0,0)", "(0,0,0,0)", "(0,0,0,0)", "#/map", "#/sheet"},
         wrong + "More positions in [#Map] than objects."},
        {{"#map", "page", "#/map"}, wrong + "[#Map] before [#Header]."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rig.Error(Crlf(c.lines)), c.message) << c.lines.join('|').toStdString();

    rig.Document.ClearDocument();
    // This file is never written. The rig's Error method would create its file first, so the load
    // is called directly here.
    const QString missing = rig.Dir.filePath("none.cdt");
    try {
        rig.Document.LoadTemplate(missing);
        // Reached only when nothing was thrown; it ends the test as failed.
        FAIL();
    } catch (const ELabelFormat& e) {
        EXPECT_EQ(e.Message(), "File doesn`t exist. Can`t open [" + missing + "].");
    }
}
