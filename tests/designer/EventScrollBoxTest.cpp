// The page's scroll box: content that grows with its objects, scroll reports, and mouse
// moves from anywhere on the page in the coordinates of its visible area.

#include "designer/EventScrollBox.h"
#include "designer/CDLabel.h"
#include "designer/LabelObject.h"
#include "designer/ScreenMetrics.h"
#include "support/Mouse.h"

#include <QScrollBar>
#include <gtest/gtest.h>

// Drives a real scroll box with child widgets and checks what it reports. The first test resizes a
// child and watches the content size follow, then counts the scroll callbacks per direction. The
// second sends mouse moves to a nested label and to its object, and expects them at the box's own
// callback, shifted by the scroll offsets.
TEST(EventScrollBox, ContentFollowsChildrenAndScrollsAreReported) {
    TEventScrollBox box;
    box.resize(200, 150);
    box.show();
    int horz = 0, vert = 0;
    box.OnScrollHorz = [&] { ++horz; };
    box.OnScrollVert = [&] { ++vert; };
    EXPECT_EQ(box.Content()->size(), box.ClientSize());

    auto* child = new QWidget(box.Content());
    child->setGeometry(30, 40, 500, 300);
    child->show();
    // The content reaches the child's far corner: 30 + 500 by 40 + 300.
    EXPECT_EQ(box.Content()->size(), QSize(530, 340));
    child->resize(100, 50);
    // The child now ends at (130, 90), inside the view, so the content stops shrinking at the
    // client size.
    EXPECT_EQ(box.Content()->size(), box.ClientSize());

    // The child has to overflow again, since a scroll bar without range would clamp the values set
    // below to 0.
    child->resize(500, 300);
    box.horizontalScrollBar()->setValue(50);
    EXPECT_EQ(horz, 1);
    EXPECT_EQ(vert, 0);
    box.verticalScrollBar()->setValue(10);
    EXPECT_EQ(vert, 1);
    box.ScrollToOrigin();
    EXPECT_EQ(horz, 2);
    EXPECT_EQ(vert, 2);
    EXPECT_EQ(TEventScrollBox::Of(child), &box);
    EXPECT_EQ(TEventScrollBox::Of(&box), nullptr);
}

TEST(EventScrollBox, MovesOverLabelsAndObjectsReachThePage) {
    TScreenMetricsOverride screen{TScreenMetrics{}};
    TEventScrollBox box;
    box.resize(150, 150);
    auto* object = new TfrmEdit(box.Content());
    object->SetFrameShape(0, 0, 1600, 1600); // 400 × 400: the page scrolls
    object->BuildRegion();
    object->show();
    auto* label = new TCDLabel(object);
    label->SetBaseRect(QRect(100, 60, 50, 50));
    box.show();
    box.horizontalScrollBar()->setValue(20);
    box.verticalScrollBar()->setValue(30);

    QPoint seen(-1, -1);
    box.OnMouseMove = [&](int x, int y) { seen = QPoint(x, y); };
    SendMouse(label, QEvent::MouseMove, {5, 7}, Qt::NoButton, Qt::NoButton);
    // Label position plus local point minus scroll: 100 + 5 - 20 = 85 and 60 + 7 - 30 = 37.
    EXPECT_EQ(seen, QPoint(105 - 20, 67 - 30));
    SendMouse(object, QEvent::MouseMove, {3, 4}, Qt::NoButton, Qt::NoButton);
    // The object sits at the content's origin, so a point scrolled out of view gives negative
    // coordinates, here (-17, -26).
    EXPECT_EQ(seen, QPoint(3 - 20, 4 - 30));
}
