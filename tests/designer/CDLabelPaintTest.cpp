// What text labels and pictures draw, judged by where their ink lies (no screenshots of
// text: faces differ from machine to machine).

#include "designer/CDImage.h"
#include "designer/CDLabel.h"
#include "designer/LabelObject.h"
#include "designer/ScreenMetrics.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

namespace {

const QColor Paper(Qt::white);

// A white object of 200 × 200 pixels holding one label of 120 × 120 at (40, 40).
struct TPaintRig {
    // Declared first, so it is constructed before the widgets and destroyed after them.
    TScreenMetricsOverride Screen{TScreenMetrics{}};
    QWidget Page;
    // The page owns the object through Qt's parent link and deletes it; this reference only names
    // it. It must stay above Label, whose construction uses it.
    TfrmEdit& Object = *new TfrmEdit(&Page);
    TCDLabel* Label;

    explicit TPaintRig(const QString& caption, int angle = 0) : Label(new TCDLabel(&Object)) {
        Page.resize(200, 200);
        // 800 units a side come to 200 pixels, four units to a pixel.
        Object.SetFrameShape(0, 0, 800, 800);
        // Covers the whole shape, so no part of the label is cut away, and is added before the
        // region is built.
        Object.AddClipRect(0, 0, 800, 800);
        Object.BuildRegion();
        Label->SetBaseRect(QRect(40, 40, 120, 120));
        // With no background of its own, the label's text is all that differs from Paper.
        Label->SetTransparent(true);
        Label->SetCaption(caption);
        Label->SetAngle(angle);
        Object.show();
    }
    // The ink of the label, in the label's coordinates.
    QRect Ink(QRect area = QRect()) { return InkBox(Drawn(), Paper, area); }
    // The label as drawn over the object, in the label's coordinates.
    QImage Drawn() { return GrabPixels(&Object).copy(Label->geometry()); }
};

} // namespace

TEST(CDLabelPaint, OpaqueFillsWithItsColourTransparentLetsTheObjectThrough) {
    // No caption, so no text pixels disturb the counts.
    TPaintRig rig("");
    rig.Label->SetColor(QColor(255, 0, 0));
    QImage image = GrabPixels(&rig.Object);
    EXPECT_EQ(image.pixelColor(100, 100), Paper);
    rig.Label->SetTransparent(false);
    image = GrabPixels(&rig.Object);
    EXPECT_EQ(CountPixels(image, QColor(255, 0, 0)), 120 * 120);
    // Unselected, the outline changes nothing; selected, it inverts what lies under it.
    EXPECT_EQ(image.pixelColor(40, 40), QColor(255, 0, 0));
    rig.Label->SelectControl();
    image = GrabPixels(&rig.Object);
    EXPECT_EQ(image.pixelColor(40, 40), QColor(0, 255, 255));
    EXPECT_EQ(image.pixelColor(159, 159), QColor(0, 255, 255));
    EXPECT_EQ(image.pixelColor(41, 41), QColor(255, 0, 0));
    // A one-pixel outline of a 120-pixel square: four sides of 119, with each corner counted once.
    EXPECT_EQ(CountPixels(image, QColor(0, 255, 255)), 4 * 119);
    rig.Label->SetTransparent(true);
    image = GrabPixels(&rig.Object);
    EXPECT_EQ(image.pixelColor(100, 40), QColor(0, 0, 0)); // white inverted
}

TEST(CDLabelPaint, EachAngleStartsAtItsCorner) {
    const int h = 13; // 10 points at 96 DPI
    // Each strip is one line height plus two pixels of slack, 15 in all, along the edge where the
    // text must lie. At 180 degrees it starts at y = 120 - 15 = 105.
    const struct {
        int angle;
        bool tall;    // the line runs up or down
        QRect within; // where the ink must lie
    } cases[] = {
        {0, false, QRect(0, 0, 120, h + 2)},
        {90, true, QRect(0, 0, h + 2, 120)},
        {180, false, QRect(0, 120 - h - 2, 120, h + 2)},
        {270, true, QRect(120 - h - 2, 0, h + 2, 120)},
    };
    for (const auto& c : cases) {
        TPaintRig rig("HHHH", c.angle);
        const QRect ink = rig.Ink();
        ASSERT_FALSE(ink.isEmpty()) << c.angle;
        EXPECT_TRUE(c.within.contains(ink))
            << c.angle << ": ink " << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
        EXPECT_EQ(ink.height() > ink.width(), c.tall) << c.angle;
        // The line starts at the corner and runs away from it.
        switch (c.angle) {
        // The checks accept the outermost four pixels, 0 to 3 or 116 to 119, since a glyph may
        // leave a small gap where its line starts.
        case 0:
            EXPECT_LT(ink.left(), 4);
            break;
        case 90:
            EXPECT_GT(ink.bottom(), 115);
            break;
        case 180:
            EXPECT_GT(ink.right(), 115);
            break;
        case 270:
            EXPECT_LT(ink.top(), 4);
            break;
        }
    }
}

TEST(CDLabelPaint, TwoLinesAtNinetyRiseFromTheBottomLeftSideBySide) {
    TPaintRig rig("HHHHHHH\r\nH", 90);
    // Turned by 90 degrees, lines stack from left to right, 13 pixels each: columns 0 to 12 hold
    // the first line, 13 to 25 the second, and from 26 on nothing may be drawn.
    const QRect first = rig.Ink(QRect(0, 0, 13, 120));
    const QRect second = rig.Ink(QRect(13, 0, 13, 120));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_GT(first.bottom(), 110);
    EXPECT_GT(second.bottom(), 110);
    EXPECT_LT(first.top(), second.top() - 20); // the long first line rises higher
    EXPECT_TRUE(rig.Ink(QRect(26, 0, 94, 120)).isEmpty());
}

TEST(CDLabelPaint, ATrailingLineEndDrawsNoEmptyLine) {
    // A line end closes its line and does not open another, but an empty line between two others
    // is kept.
    EXPECT_EQ(TCDLabel::Lines("A\r\n"), QStringList{"A"});
    EXPECT_EQ(TCDLabel::Lines("A\r\n\r\nB"), (QStringList{"A", "", "B"}));
    EXPECT_EQ(TCDLabel::Lines(""), QStringList{});
    TPaintRig plain("H"), ended("H\r\n");
    // Whole images can be compared here, because both are drawn with the same face on the same
    // machine.
    EXPECT_EQ(plain.Drawn(), ended.Drawn());
}

TEST(CDLabelPaint, ZoomedTextGrowsWhileTheFontKeepsItsSize) {
    TPaintRig rig("HHHH");
    const QRect normal = rig.Ink();
    rig.Object.ZoomIn();
    rig.Object.ZoomIn();
    const QRect zoomed = rig.Ink();
    // Two steps of 1.25 give 1.5625. The tolerance leaves room for glyph widths that do not scale
    // exactly.
    EXPECT_NEAR(zoomed.width(), normal.width() * 1.5625, 3);
    // Zoom affects the drawing only; the stored point size must not pick it up.
    EXPECT_EQ(rig.Label->Font().Size, 10);
}

TEST(CDImagePaint, APictureIsStretchedAndItsSelectionNotDrawn) {
    TScreenMetricsOverride screen{TScreenMetrics{}};
    TfrmEdit object;
    object.SetFrameShape(0, 0, 800, 800);
    auto* image = new TCDImage(&object);
    image->SetBaseRect(QRect(10, 10, 40, 20));
    // Each of the four pixels is to become a block of 20 × 10 in the 40 × 20 control.
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.setPixelColor(0, 0, Qt::red);
    picture.setPixelColor(1, 0, Qt::green);
    picture.setPixelColor(0, 1, Qt::blue);
    picture.setPixelColor(1, 1, Qt::yellow);
    image->SetPicture(picture);
    image->SelectControl();
    const QImage drawn = GrabPixels(&object).copy(image->geometry());
    EXPECT_EQ(drawn.size(), QSize(40, 20));
    // Exact counts allow no blended colours at the seams, and no selection outline either, since
    // that would invert pixels along the edges.
    EXPECT_EQ(CountPixels(drawn, Qt::red), 20 * 10);
    EXPECT_EQ(CountPixels(drawn, Qt::green), 20 * 10);
    EXPECT_EQ(CountPixels(drawn, Qt::blue), 20 * 10);
    EXPECT_EQ(drawn.pixelColor(39, 19), QColor(Qt::yellow));
}
