/*
 * Turns mouse events on a design control into selection, moving and resizing. A press clears the
 * object's selection, selects this control and stores the zone under the mouse; moves then pass
 * through Drag until a release or a context menu resets the zone. The object's Tag follows the
 * selection, holding the control's child index or -1. FDragX and FDragY are in the control's own
 * coordinates, which shift whenever its left or top edge moves.
 */
#include "designer/DesignControl.h"

#include "designer/DesignerHost.h"
#include "designer/LabelObject.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>

namespace {

constexpr int MinSize = 2;

// How much of a size change is allowed: growing always, shrinking down to 2 pixels
// (a size already below that does not shrink further).
int AllowedChange(int size, int change) {
    if (change >= 0)
        return change;
    // At size 10 a change of -20 is cut to -8, which leaves 2 pixels. At size 1 the inner min
    // gives 0, so nothing is taken away.
    return std::max(change, std::min(0, MinSize - size));
}

} // namespace

TDesignControl::TDesignControl(QWidget* parent) : TZoomableWidget(parent) {
    setMouseTracking(true);
}

void TDesignControl::SelectControl() {
    FSelected = true;
    FDragZone = NoZone;
    // raise() reorders the parent's children, so the index for Tag is asked for only afterwards.
    raise();
    if (TfrmEdit* object = Object())
        object->Tag = object->ChildIndex(this);
    update();
    Selecting();
}

void TDesignControl::DeselectControl() {
    FSelected = false;
    FDragZone = NoZone;
    if (TfrmEdit* object = Object())
        object->Tag = -1;
    update();
    Deselecting();
}

int TDesignControl::HitZone(int x, int y) const {
    const int w = width(), h = height();
    if (!FSelected)
        return NoZone;
    // Corners come before edges because a corner point also meets an edge test: (2, 2) would
    // otherwise count as the left edge. On a control too small for separate borders, the left and
    // top tests win.
    if (x < 5 && y < 5)
        return 0;
    if (x < 5 && h - y < 5)
        return 1;
    if (w - x < 5 && y < 5)
        return 3;
    if (w - x < 5 && h - y < 5)
        return 4;
    if (x < 5)
        return 2;
    if (w - x < 5)
        return 5;
    if (y < 5)
        return 6;
    if (h - y < 5)
        return 7;
    if (rect().contains(x, y))
        return 8;
    return NoZone;
}

void TDesignControl::SetZoneCursor(int zone) {
    switch (zone) {
    case 0:
    case 4:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case 1:
    case 3:
        setCursor(Qt::SizeBDiagCursor);
        break;
    case 2:
    case 5:
        setCursor(Qt::SizeHorCursor);
        break;
    case 6:
    case 7:
        setCursor(Qt::SizeVerCursor);
        break;
    case 8:
        setCursor(Qt::DragMoveCursor);
        break;
    default:
        unsetCursor();
        break;
    }
}

void TDesignControl::mousePressEvent(QMouseEvent* event) {
    if (TfrmEdit* object = Object())
        object->ClearSelection();
    SelectControl();
    const QPoint p = event->position().toPoint();
    // The zone is read after SelectControl, which resets it, and HitZone answers NoZone for an
    // unselected control. One press can therefore both select a control and start dragging it.
    FDragZone = HitZone(p.x(), p.y());
    FDragX = p.x();
    FDragY = p.y();
    SetZoneCursor(FDragZone);
    update();
}

void TDesignControl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    SetZoneCursor(HitZone(p.x(), p.y()));
    // A drag needs the left button held: a release that went to a pop-up menu, or a
    // press of another button, leaves hovering harmless.
    if (FDragZone != NoZone && (event->buttons() & Qt::LeftButton))
        Drag(p.x(), p.y());
    update();
    if (TfrmEdit* object = Object())
        object->FrameMouseMove(p.x() + x(), p.y() + y());
}

void TDesignControl::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    FDragZone = NoZone;
    FDragX = p.x();
    FDragY = p.y();
    update();
}

void TDesignControl::contextMenuEvent(QContextMenuEvent* event) {
    // The menu may swallow the button release, so the drag ends before it opens.
    FDragZone = NoZone;
    if (PopupMenu)
        PopupMenu->exec(event->globalPos());
}

void TDesignControl::Drag(int x, int y) {
    QRect g = geometry();
    // The distance is measured from the drag point, which each edge handler either leaves alone or
    // moves on by what it really applied.
    const int dx = x - FDragX, dy = y - FDragY;
    const auto left = [&] {
        // The control moves under the mouse, so the drag point stays where it is.
        const int d = -AllowedChange(g.width(), -dx);
        g.setLeft(g.left() + d);
    };
    // The control's origin stays put here, so the drag point must follow the edge. Width 50
    // dragged from x 48 to 58 becomes 60 and FDragX becomes 58; without that, the next move would
    // add the same 10 again.
    const auto right = [&] {
        const int d = AllowedChange(g.width(), dx);
        g.setWidth(g.width() + d);
        FDragX += d;
    };
    const auto top = [&] {
        const int d = -AllowedChange(g.height(), -dy);
        g.setTop(g.top() + d);
    };
    const auto bottom = [&] {
        const int d = AllowedChange(g.height(), dy);
        g.setHeight(g.height() + d);
        FDragY += d;
    };
    switch (FDragZone) {
    case 0:
        left(), top();
        break;
    case 1:
        left(), bottom();
        break;
    case 2:
        left();
        break;
    case 3:
        right(), top();
        break;
    case 4:
        right(), bottom();
        break;
    case 5:
        right();
        break;
    case 6:
        top();
        break;
    case 7:
        bottom();
        break;
    case 8:
        g.translate(dx, dy);
        break;
    default:
        return;
    }
    // A drag stopped by the minimum size changes nothing, so the design is not marked as modified.
    if (g == geometry())
        return;
    KeepScreenRect(g);
    if (FDesigner)
        FDesigner->SetModified();
}
