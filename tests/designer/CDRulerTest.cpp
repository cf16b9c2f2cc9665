// The millimetre ruler: where its ticks and numbers fall, and its hairline.

#include "designer/CDRuler.h"
#include "designer/ScreenMetrics.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

namespace {

struct TRulerRig {
    TScreenMetricsOverride Screen{TScreenMetrics{}}; // 800 wide: 2.5 px/mm
    TCDRuler Ruler;
    QColor Back;

    explicit TRulerRig(int length = 400) {
        QPalette plain;
        plain.setColor(QPalette::Window, Qt::white);
        plain.setColor(QPalette::WindowText, Qt::black);
        Ruler.setPalette(plain);
        Ruler.resize(length, 20);
        Back = Qt::white;
    }
    // Tick length at x: inked pixels counted up from the bottom edge.
    int Tick(const QImage& image, int x) {
        int n = 0;
        while (n < image.height() && image.pixelColor(x, image.height() - 1 - n) != Back)
            ++n;
        return n;
    }
    QImage Grab() {
        Ruler.Hairline()->hide();
        return GrabPixels(&Ruler);
    }
};

} // namespace

TEST(CDRuler, EvenMillimetresTickedCentimetresNumbered) {
    TRulerRig rig;
    const QImage image = rig.Grab();
    for (int x : {0, 25, 50, 375})
        EXPECT_EQ(rig.Tick(image, x), 14) << x;
    for (int x : {5, 10, 15, 20, 30})
        EXPECT_EQ(rig.Tick(image, x), 7) << x;
    for (int x : {2, 3, 8, 12, 13, 17, 23})
        EXPECT_EQ(rig.Tick(image, x), 0) << x;
    // "1" beside the 10-mm tick, above the short ticks.
    EXPECT_FALSE(InkBox(image, rig.Back, QRect(26, 0, 20, 6)).isEmpty());
    EXPECT_GE(InkBox(image, rig.Back, QRect(26, 0, 20, 20)).left(), 27);
}

TEST(CDRuler, ScaleAndOffsetMoveTheTicks) {
    TRulerRig zoomed;
    zoomed.Ruler.SetScale(1.25);
    QImage image = zoomed.Grab();
    EXPECT_EQ(zoomed.Tick(image, 31), 14);
    EXPECT_EQ(zoomed.Tick(image, 25), 7); // 8 mm

    TRulerRig scrolled;
    scrolled.Ruler.SetOffset(100); // starts at millimetre 40
    image = scrolled.Grab();
    EXPECT_EQ(scrolled.Tick(image, 0), 14);
    EXPECT_EQ(scrolled.Tick(image, 5), 7);
    EXPECT_EQ(scrolled.Tick(image, 25), 14);

    // Zoomed out and scrolled: millimetres 50 to 250, ticked to the end.
    TRulerRig out;
    out.Ruler.SetScale(0.8);
    out.Ruler.SetOffset(100);
    image = out.Grab();
    EXPECT_EQ(out.Tick(image, 0), 14);   // 50
    EXPECT_EQ(out.Tick(image, 380), 14); // 240
    EXPECT_EQ(out.Tick(image, 396), 7);  // 248
}

TEST(CDRuler, VerticalTicksRunInFromTheRightEdge) {
    TRulerRig rig;
    rig.Ruler.SetOrientation(TOrientation::Vertical);
    rig.Ruler.resize(20, 300);
    const QImage image = rig.Grab();
    // (The numbers stand at the left, so only the right part is looked at.)
    EXPECT_EQ(InkBox(image, rig.Back, QRect(6, 25, 14, 1)), QRect(6, 25, 14, 1));
    EXPECT_EQ(InkBox(image, rig.Back, QRect(6, 30, 14, 1)), QRect(13, 30, 7, 1));
    EXPECT_TRUE(InkBox(image, rig.Back, QRect(6, 33, 14, 1)).isEmpty());
    EXPECT_EQ(InkBox(image, rig.Back, QRect(6, 24, 14, 1)), QRect());
}

TEST(CDRuler, HairlineBothWaysAndBackToZeroOnATurn) {
    TRulerRig rig;
    rig.Ruler.SetHairlinePos(37);
    EXPECT_EQ(rig.Ruler.Hairline()->geometry(), QRect(37, 0, 1, 20));
    rig.Ruler.SetOrientation(TOrientation::Vertical);
    EXPECT_EQ(rig.Ruler.HairlinePos(), 0);
    rig.Ruler.resize(20, 300);
    rig.Ruler.SetHairlinePos(37);
    EXPECT_EQ(rig.Ruler.Hairline()->geometry(), QRect(0, 37, 20, 1));
    rig.Ruler.SetOrientation(TOrientation::Horizontal);
    EXPECT_EQ(rig.Ruler.Hairline()->geometry(), QRect(0, 0, 1, 300));
}
