#pragma once
// The visible shape of a label object, from the clip and cut shapes of its template type.
// One builder serves the screen (the object's mask), printing and the template previews,
// so all three cut a label the same way: the first clip ellipse, the others united with
// it, then the clip rectangles (the first one starts the shape when no ellipse did), then
// every cut rectangle and every cut ellipse taken away.

#include <QPainterPath>
#include <QRect>
#include <QRegion>
#include <vector>

// One shape in tenths of a millimetre: left, top, right and bottom.
struct TShapeBox {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TShapeBox&) const = default;
};

struct TLabelShapes {
    std::vector<TShapeBox> FClipCircles;
    std::vector<TShapeBox> FClipRects;
    std::vector<TShapeBox> FCutRects;
    std::vector<TShapeBox> FCutCircles;

    bool operator==(const TLabelShapes&) const = default;
};

// One step of building the shape, in target pixels (right and bottom edges outside).
struct TShapeStep {
    enum TOperation { Replace, Unite, Subtract };
    TOperation Operation = Replace;
    bool Ellipse = false;
    QRect Rect;
};

// How tenths of a millimetre become target pixels: x' = round((x + OriginX) × ScaleX / 10),
// and the same for y. On screen the origin is 0 and the scale the screen factor times
// the zoom; on paper the origin is the object's sheet position and the scale the
// printer's pixels per millimetre.
struct TShapeMapping {
    double ScaleX = 1;
    double ScaleY = 1;
    int OriginX = 0;
    int OriginY = 0;
};

// A point in tenths of a millimetre as target pixels.
QPoint MapTenths(int x, int y, const TShapeMapping& mapping);

// The steps that build the shape; none when the lists hold no clip ellipse or rectangle.
std::vector<TShapeStep> BuildShape(const TLabelShapes& shapes, const TShapeMapping& mapping);
// The shape as a pixel region (empty when there are no steps).
QRegion ShapeRegion(const std::vector<TShapeStep>& steps);
// The shape as a path, for clipping on paper (empty when there are no steps).
QPainterPath ShapePath(const std::vector<TShapeStep>& steps);
