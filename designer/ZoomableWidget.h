#pragma once
// A child of a label object that keeps its place at zoom level 0. On screen it stands at
// that place times the object's zoom, so zooming in and out never drifts, and saving and
// printing read the zoom-0 place whatever the zoom.

#include <QRect>
#include <QWidget>

class TfrmEdit;

class TZoomableWidget : public QWidget {
    Q_OBJECT

public:
    explicit TZoomableWidget(QWidget* parent = nullptr);

    // The place at zoom level 0, in pixels of the object.
    QRect BaseRect() const { return FBase; }
    // Sets the place at zoom level 0 and shows it at the object's zoom.
    void SetBaseRect(const QRect& rect);
    // Shows the kept place at the object's zoom.
    void ApplyZoom();

    // The object the widget lies on, or nullptr.
    TfrmEdit* Object() const;
    // The zoom of that object, 1 when there is none.
    double Zoom() const;

protected:
    // Takes a place given in screen pixels at the present zoom (the result of a drag).
    void KeepScreenRect(const QRect& rect);

private:
    QRect FBase;
};
