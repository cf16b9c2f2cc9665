#pragma once
// One label object of a sheet (a CD label, an inlay): a white area cut to the shape of
// its template type, carrying its background picture, the type's outline guides and the
// text labels and pictures the user places on it. It zooms in five steps of 125/100 and
// out one step of 80/100, and moves into the print preview and back.

#include "designer/LabelFont.h"
#include "designer/LabelShape.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class TCDLabel;
class TDesignControl;

class TfrmEdit : public QWidget {
    Q_OBJECT

public:
    explicit TfrmEdit(QWidget* parent = nullptr);

    // The index among the child widgets (back to front) of the selected label or picture,
    // -1 when none is selected.
    int Tag = -1;
    QString FTypeName;
    // Screen pixels per millimetre, set with the frame (0 before).
    double FScreenFactor = 0;
    // The frame in tenths of a millimetre: left, top, width, height.
    QRect FFrame;
    // Position on the printed sheet in tenths of a millimetre, and in screen pixels.
    int FSheetX = 0;
    int FSheetY = 0;
    int FPreviewLeft = 0;
    int FPreviewTop = 0;

    // The background picture, filling the object; hidden until a background is set.
    QLabel* CDBackgroundImage;

    void SetFrameShape(int l, int t, int w, int h);
    void SetSheetPosition(int x, int y, int a, int b);
    void AddGuideCircle(int l, int t, int w, int h);
    void AddGuideRect(int l, int t, int w, int h);
    void AddClipCircle(int l, int t, int r, int b);
    void AddClipRect(int l, int t, int r, int b);
    void AddCutRect(int l, int t, int r, int b);
    void AddCutCircle(int l, int t, int r, int b);
    const TLabelShapes& Shapes() const { return FShapes; }

    // Cuts the object to its shape at the present zoom (one pixel when it has no clip
    // shape) and, outside the preview, centres it in its parent.
    void BuildRegion();
    // Centres the object in the area its parent shows (at 0 where it does not fit);
    // nothing in the preview, where it keeps its sheet position.
    void CentreInParent();

    void ZoomBy(int m, int d);
    // One step in; false once the fifth step is reached (and on every call after it).
    bool ZoomIn();
    // One step out; false once the step below normal is reached.
    bool ZoomOut();
    void ResetZoom();
    int ZoomLevel() const { return FZoomLevel; }
    double Zoom() const { return FZoom; }
    // The object's size at zoom level 0.
    QSize BaseSize() const { return FBaseSize; }

    void EnterPreview(QWidget* panel);
    void LeavePreview();
    bool InPreview() const { return FInPreview; }

    // The text bar's changes, applied to the selected control when it is a text label.
    void ApplyFont(const TLabelFont& font);
    void ApplyTransparent(bool transparent);
    void ApplyColor(const QColor& color);

    // A mouse move at (x, y) of the object, passed on to the page's scroll box.
    void FrameMouseMove(int x, int y);

    // The position of a child widget among the child widgets, back to front.
    int ChildIndex(const QWidget* child) const;
    // The text labels and pictures on the object, back to front.
    QList<TDesignControl*> Controls() const;
    // The selected label or picture, or nullptr.
    TDesignControl* SelectedControl() const;
    // Deselects the selected control, if any.
    void ClearSelection();

protected:
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void AddGuide(bool ellipse, int l, int t, int w, int h);
    // Shows the object and every zoomable child at the present zoom.
    void ApplyZoom();
    // A selected text label hands its format to the designer after a zoom.
    void ShowSelectedFormat();
    TCDLabel* SelectedLabel() const;

    TLabelShapes FShapes;
    QSize FBaseSize;
    int FZoomLevel = 0;
    double FZoom = 1.0;
    bool FInPreview = false;
    QPointer<QWidget> FSavedParent;
    bool FSavedVisible = false;
};
