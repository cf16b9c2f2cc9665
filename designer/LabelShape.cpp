/*
 * Turns clip and cut boxes into an ordered list of steps in target pixels, then runs that list on
 * a region or a path. BuildShape settles the order and the rounding once, so both results come
 * from the same pixel rectangles.
 */
#include "designer/LabelShape.h"

#include "designer/Geometry.h"

QPoint MapTenths(int x, int y, const TShapeMapping& m) {
    // The origin is added in tenths, before scaling, and the sum is a double, so that the division
    // by 10 keeps its fraction until Round. For example, 123 at a scale of 4 gives 49.2, hence 49.
    return QPoint(Round((double(x) + m.OriginX) * m.ScaleX / 10),
                  Round((double(y) + m.OriginY) * m.ScaleY / 10));
}

namespace {

QRect Map(const TShapeBox& box, const TShapeMapping& m) {
    const QPoint bottomRight = MapTenths(box.Right, box.Bottom, m);
    // A QRect made from two points includes its second point, so one pixel is taken off. A box
    // from 0 to 100 at scale 1 covers pixels 0 to 9, which is 10 wide.
    return QRect(MapTenths(box.Left, box.Top, m), bottomRight - QPoint(1, 1));
}

} // namespace

std::vector<TShapeStep> BuildShape(const TLabelShapes& shapes, const TShapeMapping& mapping) {
    std::vector<TShapeStep> steps;
    const auto add = [&](const std::vector<TShapeBox>& boxes, bool ellipse, bool cut) {
        for (const TShapeBox& box : boxes) {
            TShapeStep step;
            step.Ellipse = ellipse;
            step.Rect = Map(box, mapping);
            // Only the very first clip shape finds the list empty and starts the shape.
            step.Operation = cut             ? TShapeStep::Subtract
                             : steps.empty() ? TShapeStep::Replace
                                             : TShapeStep::Unite;
            steps.push_back(step);
        }
    };
    add(shapes.FClipCircles, true, false);
    add(shapes.FClipRects, false, false);
    // Checked before the cuts are added: with nothing to cut from, cut shapes alone give no steps.
    if (steps.empty())
        return steps;
    add(shapes.FCutRects, false, true);
    add(shapes.FCutCircles, true, true);
    return steps;
}

namespace {

// Runs the steps on regions or paths, which unite and subtract alike.
template <class TShape, class TMake> TShape Combine(const std::vector<TShapeStep>& steps, TMake make) {
    // Starts empty, which is also the result for an empty list.
    TShape shape;
    for (const TShapeStep& step : steps) {
        const TShape part = make(step);
        switch (step.Operation) {
        case TShapeStep::Replace:
            shape = part;
            break;
        case TShapeStep::Unite:
            shape = shape.united(part);
            break;
        case TShapeStep::Subtract:
            shape = shape.subtracted(part);
            break;
        }
    }
    return shape;
}

} // namespace

QRegion ShapeRegion(const std::vector<TShapeStep>& steps) {
    return Combine<QRegion>(steps, [](const TShapeStep& step) {
        return QRegion(step.Rect, step.Ellipse ? QRegion::Ellipse : QRegion::Rectangle);
    });
}

QPainterPath ShapePath(const std::vector<TShapeStep>& steps) {
    return Combine<QPainterPath>(steps, [](const TShapeStep& step) {
        QPainterPath part;
        // The path covers the same pixels as the region: its far edges lie outside.
        const QRectF area(step.Rect.left(), step.Rect.top(), step.Rect.width(), step.Rect.height());
        if (step.Ellipse)
            part.addEllipse(area);
        else
            part.addRect(area);
        return part;
    });
}
