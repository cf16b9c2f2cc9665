// Label objects: frame and sheet position, the visible shape on grabbed pixels, zoom,
// and the trip into the print preview and back.

#include "designer/LabelObject.h"
#include "designer/CDLabel.h"
#include "designer/EventScrollBox.h"
#include "designer/GuideShape.h"
#include "designer/ScreenMetrics.h"
#include "support/FakeDesignerHost.h"
#include "support/Mouse.h"
#include "support/Pixels.h"

#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

// Builds label objects on real widgets and checks their geometry and grabbed pixels. TShapeRig
// puts one object on a blue parent, so white shows the object's shape and blue shows where the
// parent comes through. TZoomRig puts an object with a label and a guide in a scroll box too small
// for it, for the zoom, scroll, drag and preview tests. Both rigs fix the screen metrics before
// the object exists, because pixel sizes depend on the factor of 2.5.
const QColor Backdrop(0, 0, 255);

// A blue parent holding one object of 100 × 100 pixels (40 mm at 2.5 px/mm).
struct TShapeRig {
    // Members are built in declaration order, so the metrics are in force before the object is
    // made and last until it is gone.
    TScreenMetricsOverride Screen{TScreenMetrics{}};
    QWidget Parent;
    TfrmEdit* Object;

    TShapeRig() : Object(new TfrmEdit(&Parent)) {
        QPalette blue;
        blue.setColor(QPalette::Window, Backdrop);
        Parent.setPalette(blue);
        Parent.setAutoFillBackground(true);
        Parent.resize(100, 100);
        Object->SetFrameShape(0, 0, 400, 400);
        Object->show();
    }
    QImage Build() {
        // The visible shape is applied only here, so clips and cuts have to be added before Build.
        Object->BuildRegion();
        return GrabPixels(&Parent);
    }
    bool White(const QImage& image, int x, int y) { return image.pixelColor(x, y) == QColor(Qt::white); }
};

} // namespace

TEST(LabelObject, FrameAndSheetPositionAtTheScreenFactor) {
    TScreenMetricsOverride screen{TScreenMetrics{}};
    TfrmEdit object;
    EXPECT_EQ(object.Tag, -1);
    EXPECT_TRUE(object.isHidden());
    object.SetFrameShape(0, 0, 1200, 1200);
    EXPECT_EQ(object.FScreenFactor, 2.5);
    EXPECT_EQ(object.size(), QSize(300, 300));
    object.SetSheetPosition(0, 650, 7, 9);
    EXPECT_EQ(object.FSheetY, 650);
    EXPECT_EQ(object.FPreviewLeft, 0);
    EXPECT_EQ(object.FPreviewTop, 162); // round(162.5), halves to even

    // A guide made before the frame has no size; after it, the frame's factor.
    TfrmEdit early;
    early.AddGuideRect(0, 0, 200, 200);
    early.SetFrameShape(0, 0, 400, 400);
    early.AddGuideCircle(40, 40, 200, 100);
    // findChildren returns the guides in the order they were added, so index 0 is the one made
    // before the frame.
    const auto guides = early.findChildren<TGuideShape*>();
    ASSERT_EQ(guides.size(), 2);
    EXPECT_EQ(guides[0]->size(), QSize(0, 0));
    // Tenths become pixels by dividing by 4: 40 to 10, 200 to 50 and 100 to 25.
    EXPECT_EQ(guides[1]->geometry(), QRect(10, 10, 50, 25));
    EXPECT_TRUE(guides[1]->Ellipse());
}

TEST(LabelObject, RegionsShowTheShapeAndLetTheParentThroughTheHoles) {
    // The shape is given in tenths of a millimetre but the probe points in pixels, so 400 in a
    // lambda is 100 in a point. Far edges are exclusive: a rectangle from 40 to 200 covers pixels
    // 10 to 49, so (49, 99) is white and (50, 50) shows the parent.
    struct TCase {
        const char* name;
        std::function<void(TfrmEdit*)> shape;
        std::vector<QPoint> white, through;
    };
    const TCase cases[] = {
        {"circle",
         [](TfrmEdit* o) { o->AddClipCircle(0, 0, 400, 400); },
         {{50, 50}, {2, 50}, {50, 97}},
         {{2, 2}, {97, 97}}},
        {"rectangle",
         [](TfrmEdit* o) { o->AddClipRect(40, 40, 200, 400); },
         {{10, 10}, {49, 99}},
         {{9, 50}, {50, 50}}},
        {"circle and rectangle",
         [](TfrmEdit* o) {
             o->AddClipCircle(0, 0, 200, 200);
             o->AddClipRect(200, 200, 400, 400);
         },
         {{25, 25}, {75, 75}},
         {{75, 25}, {25, 75}, {1, 1}}},
        {"ring",
         [](TfrmEdit* o) {
             o->AddClipCircle(0, 0, 400, 400);
             o->AddCutCircle(100, 100, 300, 300);
         },
         {{10, 50}, {50, 10}},
         {{50, 50}, {40, 60}, {1, 1}}},
        {"cut rectangle",
         [](TfrmEdit* o) {
             o->AddClipRect(0, 0, 400, 400);
             o->AddCutRect(0, 0, 200, 200);
         },
         {{75, 75}, {75, 25}, {25, 75}},
         {{25, 25}, {49, 49}}},
    };
    for (const TCase& c : cases) {
        // A new rig for every case keeps clips and cuts from adding up across cases.
        TShapeRig rig;
        c.shape(rig.Object);
        const QImage image = rig.Build();
        for (const QPoint& p : c.white)
            EXPECT_TRUE(rig.White(image, p.x(), p.y())) << c.name << " at " << p.x() << "," << p.y();
        for (const QPoint& p : c.through)
            EXPECT_EQ(image.pixelColor(p), Backdrop) << c.name << " at " << p.x() << "," << p.y();
    }
}

TEST(LabelObject, AShapelessObjectShowsOnePixel) {
    TShapeRig rig;
    rig.Object->AddCutCircle(0, 0, 400, 400); // cuts alone shape nothing
    const QImage image = rig.Build();
    // A cut needs something to cut from. With no clip the object shrinks to its top left pixel.
    EXPECT_EQ(CountPixels(image, Qt::white), 1);
    EXPECT_TRUE(rig.White(image, 0, 0));
}

TEST(LabelObject, CentredInAWiderParentAtZeroInANarrowerOne) {
    TScreenMetricsOverride screen{TScreenMetrics{}};
    QWidget parent;
    parent.resize(300, 60);
    auto* object = new TfrmEdit(&parent);
    object->SetFrameShape(400, 400, 400, 400); // 100 × 100, placed at (100, 100) by the frame
    object->BuildRegion();
    // Across, (300 - 100) / 2 = 100. Down, the parent is 40 pixels too short and the position
    // stops at 0 instead of going to -20, so the object's top stays reachable.
    EXPECT_EQ(object->pos(), QPoint(100, 0));

    // In a scroll box it is the visible area that counts.
    TEventScrollBox box;
    box.resize(250, 400);
    auto* inside = new TfrmEdit(box.Content());
    inside->SetFrameShape(0, 0, 400, 400);
    inside->BuildRegion();
    // The client size is read from the box, since frame and scroll bars may take part of the 250 ×
    // 400.
    const QSize client = box.ClientSize();
    EXPECT_EQ(inside->pos(), QPoint((client.width() - 100) / 2, (client.height() - 100) / 2));
}

namespace {

// A page: an object of 200 × 120 pixels in a small scroll box, with a label and a guide.
struct TZoomRig {
    TScreenMetricsOverride Screen{TScreenMetrics{}};
    TEventScrollBox Box;
    TfrmEdit* Object;
    TCDLabel* Label;
    TGuideShape* Guide;
    TFakeDesignerHost Host;
    int Horz = 0, Vert = 0;

    TZoomRig() : Object(new TfrmEdit(Box.Content())) {
        Box.resize(150, 100);
        Box.OnScrollHorz = [this] { ++Horz; };
        Box.OnScrollVert = [this] { ++Vert; };
        Object->SetFrameShape(0, 0, 800, 480);
        Object->AddClipRect(0, 0, 800, 480);
        Object->AddGuideRect(40, 40, 200, 120);
        Guide = Object->findChild<TGuideShape*>();
        Label = new TCDLabel(Object);
        Label->Bind(&Host);
        // Sizes that do not divide evenly reveal rounding drift: 13 × 1.25 is already 16.25.
        Label->SetBaseRect(QRect(13, 17, 37, 23));
        Object->ResetZoom();
        Object->show();
        Box.show();
    }
};

} // namespace

TEST(LabelObject, ZoomInFiveStepsOutOneAndResetExactly) {
    TZoomRig rig;
    const QRect label = rig.Label->geometry(), guide = rig.Guide->geometry();
    const QSize size = rig.Object->size();

    // The result tells whether a further step is possible, not whether this one was made: the
    // fifth call returns false and still reaches level 5.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(rig.Object->ZoomIn()) << "step " << i + 1;
    EXPECT_FALSE(rig.Object->ZoomIn());
    EXPECT_EQ(rig.Object->ZoomLevel(), 5);
    const QRect top = rig.Label->geometry();
    // 1.25^5 is about 3.0518, so 13 becomes 39.67 and then 40, and 37 becomes 112.9 and then 113.
    // Scaling starts from the base rectangle and not from the last rounded one.
    EXPECT_EQ(top, QRect(40, 52, 113, 70)); // round(base × 1.25^5)
    EXPECT_EQ(rig.Object->size(), QSize(610, 366));
    EXPECT_FALSE(rig.Object->ZoomIn()); // the sixth changes nothing
    EXPECT_EQ(rig.Label->geometry(), top);
    EXPECT_EQ(rig.Object->ZoomLevel(), 5);

    rig.Object->ResetZoom();
    EXPECT_EQ(rig.Object->size(), size);
    // The exact return is possible because the base rectangles are never overwritten by zooming.
    EXPECT_EQ(rig.Label->geometry(), label);
    EXPECT_EQ(rig.Guide->geometry(), guide);
    // The text keeps its size; the label hands its format on after every zoom.
    EXPECT_EQ(rig.Label->Font().Size, 10);

    // Zooming out has one level, so the first call returns false although it takes effect; 200 /
    // 1.25 = 160 and 120 / 1.25 = 96.
    EXPECT_FALSE(rig.Object->ZoomOut());
    EXPECT_EQ(rig.Object->ZoomLevel(), -1);
    EXPECT_FALSE(rig.Object->ZoomOut());
    EXPECT_EQ(rig.Object->ZoomLevel(), -1);
    EXPECT_EQ(rig.Object->size(), QSize(160, 96));
}

TEST(LabelObject, ZoomingScrollsToTheOriginAndReportsBothDirections) {
    TZoomRig rig;
    rig.Box.horizontalScrollBar()->setValue(30);
    rig.Box.verticalScrollBar()->setValue(20);
    // A count of 1 also shows that building and showing the rig reported no scrolling.
    EXPECT_EQ(rig.Horz, 1);
    EXPECT_EQ(rig.Vert, 1);
    rig.Object->ZoomIn();
    EXPECT_EQ(rig.Box.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(rig.Box.verticalScrollBar()->value(), 0);
    // The jump back to the origin moves both bars, and each direction is reported once more.
    EXPECT_EQ(rig.Horz, 2);
    EXPECT_EQ(rig.Vert, 2);
    // The content grew with the object, so the page scrolls over all of it.
    EXPECT_GE(rig.Box.Content()->width(), 250);
}

TEST(LabelObject, ADragWhileZoomedMovesTheZoomZeroPlace) {
    TZoomRig rig;
    rig.Object->ZoomIn();
    rig.Label->SelectControl();
    // Mouse positions are in the label's own coordinates, so its place in the object is subtracted
    // from the centre.
    const QPoint start = rig.Label->geometry().center() - rig.Label->pos();
    SendMouse(rig.Label, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // A move names no button of its own but reports the left one as held, which makes it a drag.
    SendMouse(rig.Label, QEvent::MouseMove, start + QPoint(10, 5), Qt::NoButton, Qt::LeftButton);
    SendMouse(rig.Label, QEvent::MouseButtonRelease, start + QPoint(10, 5), Qt::LeftButton, Qt::NoButton);
    // Pixels dragged on screen are divided by the zoom before they reach the base: 13 + 8 = 21 and
    // 17 + 4 = 21. The size stays as it was.
    EXPECT_EQ(rig.Label->BaseRect(), QRect(21, 21, 37, 23)); // 10 / 1.25 and 5 / 1.25 further
    rig.Object->ResetZoom();
    EXPECT_EQ(rig.Label->geometry(), QRect(21, 21, 37, 23));
}

TEST(LabelObject, PreviewAndBackRestoreParentVisibilityAndCentring) {
    TZoomRig rig;
    rig.Object->SetSheetPosition(100, 200, 0, 0);
    // This object is never shown on the page, so its visibility has to be remembered separately
    // from the visible one's.
    auto* hidden = new TfrmEdit(rig.Box.Content());
    hidden->SetFrameShape(0, 0, 400, 400);
    hidden->SetSheetPosition(900, 40, 0, 0);
    rig.Object->ZoomIn();
    rig.Object->ResetZoom();
    // The centred place is noted at zoom zero. The object is then zoomed again so that entering
    // the preview has a zoom to undo.
    const QPoint centred = rig.Object->pos();
    rig.Object->ZoomIn();

    QWidget panel;
    panel.resize(800, 800);
    rig.Object->EnterPreview(&panel);
    hidden->EnterPreview(&panel);
    EXPECT_EQ(rig.Object->parentWidget(), &panel);
    EXPECT_EQ(rig.Object->ZoomLevel(), 0);
    // The sheet position sets the place on the panel: 100 and 200 tenths are 25 and 50 pixels, and
    // 900 and 40 are 225 and 10.
    EXPECT_EQ(rig.Object->pos(), QPoint(25, 50));
    EXPECT_EQ(hidden->pos(), QPoint(225, 10));
    EXPECT_FALSE(hidden->isHidden());
    EXPECT_TRUE(rig.Object->InPreview());

    // Leaving also matters for ownership: the panel is destroyed before the rig, and Qt deletes a
    // widget's children with it.
    rig.Object->LeavePreview();
    hidden->LeavePreview();
    EXPECT_EQ(rig.Object->parentWidget(), rig.Box.Content());
    EXPECT_FALSE(rig.Object->isHidden());
    EXPECT_TRUE(hidden->isHidden());
    EXPECT_FALSE(rig.Object->InPreview());
    // The object comes back at zoom zero and centred, not at the zoomed place it had before the
    // preview.
    EXPECT_EQ(rig.Object->pos(), centred);
}
