/*
 * Keeps a widget's unzoomed place in FBase and derives its screen geometry from that, except after
 * a drag, when KeepScreenRect works the other way round.
 */
#include "designer/ZoomableWidget.h"

#include "designer/Geometry.h"
#include "designer/LabelObject.h"

TZoomableWidget::TZoomableWidget(QWidget* parent) : QWidget(parent) {}

void TZoomableWidget::SetBaseRect(const QRect& rect) {
    FBase = rect;
    ApplyZoom();
}

void TZoomableWidget::ApplyZoom() {
    setGeometry(ScaleRect(FBase, Zoom()));
}

TfrmEdit* TZoomableWidget::Object() const {
    // Gives nullptr for a missing parent as well as for one of another type.
    return qobject_cast<TfrmEdit*>(parentWidget());
}

double TZoomableWidget::Zoom() const {
    const TfrmEdit* object = Object();
    return object ? object->Zoom() : 1.0;
}

void TZoomableWidget::KeepScreenRect(const QRect& rect) {
    setGeometry(rect);
    const double zoom = Zoom();
    // At zoom 2 a width of 100 is kept as 50; at zoom 1 the rectangle is taken over without
    // scaling.
    FBase = zoom == 1.0 ? rect : ScaleRect(rect, 1.0 / zoom);
}
