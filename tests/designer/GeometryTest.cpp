// Rounding, the screen factor, font heights and the shape builder that screen, paper and
// previews share.

#include "designer/Geometry.h"
#include "designer/LabelFont.h"
#include "designer/LabelObject.h"
#include "designer/LabelShape.h"
#include "designer/ScreenMetrics.h"

#include <climits>
#include <gtest/gtest.h>

// Checks the arithmetic that turns label measures into pixels. Measures are tenths of a
// millimetre, a factor gives pixels per millimetre, and results are rounded with halves going to
// the even neighbour. The first tests cover rounding, the factor chosen from the screen width and
// font heights. The last two turn lists of clips and cuts into ordered steps and check that a
// region and a painter path built from the same steps agree.
TEST(DesignerGeometry, RoundsHalvesToEven) {
    // Both 162.5 and 163.5 go to their even neighbour, and 1e12 is held at INT_MAX where a plain
    // conversion would overflow.
    const struct {
        double value;
        int rounded;
    } cases[] = {{162.5, 162}, {163.5, 164}, {31.25, 31}, {2.5, 2},
                 {-0.5, 0},    {-1.5, -2},   {0.49, 0},   {1e12, INT_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(Round(c.value), c.rounded) << c.value;
    // 650 tenths are 65 mm, times 2.5 gives 162.5, which rounds to 162.
    EXPECT_EQ(TenthsToPixels(650, 2.5), 162);
    // Position and size are rounded separately: 12.5 to 12, 25, 37.5 to 38 and 51.25 to 51.
    EXPECT_EQ(ScaleRect(QRect(10, 20, 30, 41), 1.25), QRect(12, 25, 38, 51));
}

TEST(DesignerGeometry, ScreenWidthPicksTheFactor) {
    // The first five widths give width / 320. Others fall back to 2.5, so 1920 does not give 6.
    const struct {
        int width;
        double factor;
    } table[] = {{640, 2.0}, {1024, 3.2}, {1152, 3.6}, {1280, 4.0}, {1600, 5.0}, {800, 2.5}, {1920, 2.5}};
    for (const auto& row : table)
        EXPECT_EQ(ScreenFactor(row.width), row.factor) << row.width;

    // The offscreen screen is 800 wide; a test may put another in its place.
    EXPECT_EQ(ScreenFactor(), 2.5);
    {
        // The override ends with this block, which is why the factor is read again after it.
        TScreenMetrics wide;
        wide.Width = 1024;
        TScreenMetricsOverride screen(wide);
        TfrmEdit object;
        object.SetFrameShape(0, 0, 1000, 500);
        EXPECT_EQ(object.FScreenFactor, 3.2);
        EXPECT_EQ(object.size(), QSize(320, 160));
    }
    EXPECT_EQ(ScreenFactor(), 2.5);
}

TEST(DesignerGeometry, FontHeightFollowsTheLogicalResolution) {
    TScreenMetrics screen;
    screen.LogicalDpi = 96;
    TScreenMetricsOverride at96(screen);
    TLabelFont font;
    // The default size gives 10 × 96 / 72 = 13.3, rounded to 13; size 12 gives exactly 16. The
    // height is negative, as Windows fonts do for character height.
    EXPECT_EQ(font.Height(), -13);
    font.Size = 12;
    EXPECT_EQ(font.Height(), -16);
    // The face keeps the name it was given, whatever face draws it.
    EXPECT_EQ(TLabelFont().ToFont(13).family(), "Arial");
}

TEST(LabelShape, StepsFollowTheOrderOfTheLists) {
    TLabelShapes shapes;
    shapes.FClipRects = {{0, 0, 100, 100}, {200, 0, 300, 100}};
    shapes.FCutCircles = {{10, 10, 50, 50}};
    shapes.FClipCircles = {{0, 0, 400, 400}};
    const auto steps = BuildShape(shapes, {2.5, 2.5, 0, 0});
    // The ellipse comes first although its list was filled last; then the two rectangles are
    // united and the cut is taken away at the end.
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_TRUE(steps[0].Ellipse);
    EXPECT_EQ(steps[0].Operation, TShapeStep::Replace);
    EXPECT_EQ(steps[1].Operation, TShapeStep::Unite);
    EXPECT_EQ(steps[3].Operation, TShapeStep::Subtract);
    // 400 tenths at 2.5 pixels per millimetre are 100 pixels.
    EXPECT_EQ(steps[0].Rect, QRect(0, 0, 100, 100));

    // Without an ellipse the first rectangle starts the shape.
    shapes.FClipCircles.clear();
    EXPECT_EQ(BuildShape(shapes, {2.5, 2.5, 0, 0})[0].Operation, TShapeStep::Replace);
    // Cuts alone make no shape.
    shapes.FClipRects.clear();
    EXPECT_TRUE(BuildShape(shapes, {2.5, 2.5, 0, 0}).empty());
}

TEST(LabelShape, PaperMappingAddsTheSheetPositionBeforeScaling) {
    TLabelShapes ring;
    ring.FClipCircles = {{0, 0, 400, 400}};
    ring.FCutCircles = {{100, 100, 300, 300}};
    // 10 and 20 pixels per millimetre, object at (10 mm, 5 mm) on the sheet.
    const auto steps = BuildShape(ring, {10, 20, 100, 50});
    // Across, (0 + 100) / 10 × 10 = 100 up to 500; down, (0 + 50) / 10 × 20 = 100 up to 900. QRect
    // corners are inclusive, hence 499 and 899.
    EXPECT_EQ(steps[0].Rect, QRect(QPoint(100, 100), QPoint(499, 899)));

    const QRegion region = ShapeRegion(steps);
    const QPainterPath path = ShapePath(steps);
    // The hole spans 200 to 400 across and 300 to 700 down. The probes are its centre, the ring's
    // left and top, a corner outside the ellipse and a point left of it.
    const struct {
        QPoint point;
        bool inside;
    } probes[] = {
        {{300, 500}, false}, {{120, 500}, true}, {{300, 150}, true}, {{105, 110}, false}, {{90, 500}, false}};
    for (const auto& probe : probes) {
        EXPECT_EQ(region.contains(probe.point), probe.inside) << probe.point.x() << "," << probe.point.y();
        // The region holds whole pixels and the path is continuous, so the path is asked about the
        // pixel's centre.
        EXPECT_EQ(path.contains(QPointF(probe.point) + QPointF(0.5, 0.5)), probe.inside)
            << probe.point.x() << "," << probe.point.y();
    }
}
