/*
 * Keeps one label object's size, mask, position and children in step with its zoom factor.
 * SetFrameShape has to come first, because it sets the screen factor by which guides and the sheet
 * position are converted. Clip and cut shapes are merely collected until BuildRegion makes the
 * mask from them. A zoom step resizes everything from unzoomed base sizes, then rebuilds the mask
 * and centres the object. The print preview borrows this same widget by giving it another parent,
 * and FInPreview holds back scrolling and centring meanwhile.
 */
#include "designer/LabelObject.h"

#include "designer/CDLabel.h"
#include "designer/DesignerHost.h"
#include "designer/EventScrollBox.h"
#include "designer/Geometry.h"
#include "designer/GuideShape.h"
#include "designer/ScreenMetrics.h"

#include <QLabel>
#include <QMouseEvent>

TfrmEdit::TfrmEdit(QWidget* parent) : QWidget(parent), CDBackgroundImage(new QLabel(this)) {
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    // Without tracking, Qt reports moves only while a button is down, and FrameMouseMove would
    // miss plain hovering.
    setMouseTracking(true);
    CDBackgroundImage->setObjectName("CDBackgroundImage");
    CDBackgroundImage->setScaledContents(true);
    CDBackgroundImage->setEnabled(false);
    // The picture covers the whole object, so it must let mouse events through to the object
    // beneath it.
    CDBackgroundImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    CDBackgroundImage->hide();
    hide();
}

void TfrmEdit::SetFrameShape(int l, int t, int w, int h) {
    // The factor is stored before anything is converted: the lines below use it, as do later calls
    // of SetSheetPosition, AddGuide and BuildRegion. While it is 0, they have no usable scale.
    FScreenFactor = ScreenFactor();
    FFrame = QRect(l, t, w, h);
    FBaseSize = QSize(TenthsToPixels(w, FScreenFactor), TenthsToPixels(h, FScreenFactor));
    move(TenthsToPixels(l, FScreenFactor), TenthsToPixels(t, FScreenFactor));
    ApplyZoom();
}

void TfrmEdit::SetSheetPosition(int x, int y, int, int) {
    FSheetX = x;
    FSheetY = y;
    FPreviewLeft = TenthsToPixels(x, FScreenFactor);
    FPreviewTop = TenthsToPixels(y, FScreenFactor);
}

void TfrmEdit::AddGuide(bool ellipse, int l, int t, int w, int h) {
    auto* guide = new TGuideShape(ellipse, this);
    // The guide gets its rectangle at zoom level 0.
    guide->SetBaseRect(QRect(TenthsToPixels(l, FScreenFactor), TenthsToPixels(t, FScreenFactor),
                             TenthsToPixels(w, FScreenFactor), TenthsToPixels(h, FScreenFactor)));
    guide->show();
}

void TfrmEdit::AddGuideCircle(int l, int t, int w, int h) {
    AddGuide(true, l, t, w, h);
}

void TfrmEdit::AddGuideRect(int l, int t, int w, int h) {
    AddGuide(false, l, t, w, h);
}

void TfrmEdit::AddClipCircle(int l, int t, int r, int b) {
    // Kept in tenths of a millimetre, as are the three lists below; the visible mask changes only
    // at the next BuildRegion.
    FShapes.FClipCircles.push_back({l, t, r, b});
}

void TfrmEdit::AddClipRect(int l, int t, int r, int b) {
    FShapes.FClipRects.push_back({l, t, r, b});
}

void TfrmEdit::AddCutRect(int l, int t, int r, int b) {
    FShapes.FCutRects.push_back({l, t, r, b});
}

void TfrmEdit::AddCutCircle(int l, int t, int r, int b) {
    FShapes.FCutCircles.push_back({l, t, r, b});
}

void TfrmEdit::BuildRegion() {
    // Target pixels per millimetre. With a screen factor of 4 and a zoom of 1.25 the scale is 5,
    // so an edge at 1200 tenths falls on pixel 600. The stored shapes are never scaled themselves,
    // so rounding does not build up from one zoom to the next.
    const double scale = FScreenFactor * FZoom;
    QRegion region = ShapeRegion(BuildShape(FShapes, {scale, scale, 0, 0}));
    // An empty mask would show the whole object: a shapeless object shows one pixel.
    if (region.isEmpty())
        region = QRegion(0, 0, 1, 1);
    setMask(region);
    CentreInParent();
}

void TfrmEdit::CentreInParent() {
    if (FInPreview || !parentWidget())
        return;
    const TEventScrollBox* box = TEventScrollBox::Of(this);
    const QSize client = box ? box->ClientSize() : parentWidget()->size();
    // Each axis is decided by itself: an object 500 wide in an area 800 wide goes to 150, while
    // one as wide as the area or wider starts at 0.
    move(width() < client.width() ? (client.width() - width()) / 2 : 0,
         height() < client.height() ? (client.height() - height()) / 2 : 0);
}

void TfrmEdit::ZoomBy(int m, int d) {
    if (!FInPreview)
        if (TEventScrollBox* box = TEventScrollBox::Of(this))
            box->ScrollToOrigin();
    // FZoom is a double and is multiplied first, so 125/100 gives 1.25 without integer truncation.
    // The level is left to the caller: ResetZoom restores the factor only when FZoomLevel is not
    // 0, so a step must change both, as ZoomIn and ZoomOut do.
    FZoom = m * FZoom / d;
    ApplyZoom();
    BuildRegion();
}

bool TfrmEdit::ZoomIn() {
    // Level 4 still takes a step and ends at 5, a factor of 1.25 to the fifth power, about 3.05.
    if (FZoomLevel < 5) {
        ZoomBy(125, 100);
        ++FZoomLevel;
    }
    ShowSelectedFormat();
    return FZoomLevel != 5;
}

bool TfrmEdit::ZoomOut() {
    // Level 0 still takes a step, to -1 and a factor of 0.8. From a higher level this undoes one
    // ZoomIn, as 1.25 × 0.8 = 1.
    if (FZoomLevel >= 0) {
        ZoomBy(80, 100);
        --FZoomLevel;
    }
    ShowSelectedFormat();
    return FZoomLevel != -1;
}

void TfrmEdit::ResetZoom() {
    if (FZoomLevel != 0) {
        if (!FInPreview)
            if (TEventScrollBox* box = TEventScrollBox::Of(this))
                box->ScrollToOrigin();
        // Every place is kept at level 0, so going back is exact, not a chain of steps.
        FZoomLevel = 0;
        FZoom = 1.0;
        ApplyZoom();
    }
    // Done at level 0 too, because the preview calls rely on it for the mask and, on the way back,
    // for centring in the restored parent.
    BuildRegion();
    ShowSelectedFormat();
}

void TfrmEdit::ApplyZoom() {
    // Starts from FBaseSize, not from the present size, so repeated zooming adds no rounding
    // drift.
    resize(ScaleRect(QRect(QPoint(0, 0), FBaseSize), FZoom).size());
    for (QObject* child : children())
        if (auto* zoomable = qobject_cast<TZoomableWidget*>(child))
            zoomable->ApplyZoom();
}

void TfrmEdit::EnterPreview(QWidget* panel) {
    FSavedParent = parentWidget();
    // Read before setParent, which hides the widget. isHidden tells whether the object itself was
    // hidden, whatever the state of its parents.
    FSavedVisible = !isHidden();
    setParent(panel);
    // Set before ResetZoom, so that the reset neither scrolls a box nor centres the object; the
    // move below then puts it at its sheet position.
    FInPreview = true;
    ResetZoom();
    move(FPreviewLeft, FPreviewTop);
    show();
}

void TfrmEdit::LeavePreview() {
    setParent(FSavedParent);
    setVisible(FSavedVisible);
    // Cleared before ResetZoom, so that BuildRegion centres the object in its old parent again.
    FInPreview = false;
    ResetZoom();
}

TCDLabel* TfrmEdit::SelectedLabel() const {
    return qobject_cast<TCDLabel*>(SelectedControl());
}

void TfrmEdit::ApplyFont(const TLabelFont& font) {
    if (TCDLabel* label = SelectedLabel())
        label->SetFont(font);
}

void TfrmEdit::ApplyTransparent(bool transparent) {
    if (TCDLabel* label = SelectedLabel())
        label->SetTransparent(transparent);
}

void TfrmEdit::ApplyColor(const QColor& color) {
    if (TCDLabel* label = SelectedLabel())
        label->SetColor(color);
}

void TfrmEdit::ShowSelectedFormat() {
    TCDLabel* label = SelectedLabel();
    if (label && label->Designer())
        label->Designer()->ShowLabelFormat(label);
}

void TfrmEdit::FrameMouseMove(int x, int y) {
    // Adding the object's own position turns its coordinates into those of its parent.
    if (TEventScrollBox* box = TEventScrollBox::Of(this))
        box->ContentMouseMove(QPoint(x + this->x(), y + this->y()));
}

int TfrmEdit::ChildIndex(const QWidget* child) const {
    int index = 0;
    for (const QObject* object : children()) {
        // Objects that are not widgets take no index. A label with the background picture and two
        // guides behind it has index 3.
        if (!object->isWidgetType())
            continue;
        if (object == child)
            return index;
        ++index;
    }
    return -1;
}

QList<TDesignControl*> TfrmEdit::Controls() const {
    QList<TDesignControl*> controls;
    for (QObject* object : children())
        if (auto* control = qobject_cast<TDesignControl*>(object))
            controls << control;
    return controls;
}

TDesignControl* TfrmEdit::SelectedControl() const {
    for (TDesignControl* control : Controls())
        if (control->Selected())
            return control;
    return nullptr;
}

void TfrmEdit::ClearSelection() {
    if (TDesignControl* control = SelectedControl())
        control->DeselectControl();
}

bool TfrmEdit::event(QEvent* event) {
    // The base class handles the event first. By the time ChildRemoved arrives the child has left
    // children(), so the index found below is already the new one.
    const bool handled = QWidget::event(event);
    // A control taken off the object moves the selected one down the stacking order.
    if (event->type() == QEvent::ChildRemoved) {
        const TDesignControl* selected = SelectedControl();
        Tag = selected ? ChildIndex(selected) : -1;
    }
    return handled;
}

void TfrmEdit::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    FrameMouseMove(p.x(), p.y());
}

void TfrmEdit::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The picture follows every resize, and so every zoom, without being a zoomable child.
    CDBackgroundImage->setGeometry(rect());
}
