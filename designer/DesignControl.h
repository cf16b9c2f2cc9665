#pragma once
// What text labels and pictures share on a label object: selection (one control per
// object, raised to the front), the ten hit zones with their cursors, and dragging and
// resizing with the left button (no size below 2 pixels). Every change tells the
// designer, and every mouse move goes on up to the page's rulers.

#include "designer/ZoomableWidget.h"

class QMenu;
class TDesignerHost;

class TDesignControl : public TZoomableWidget {
    Q_OBJECT

public:
    // Zone 9: nothing (the control is not selected, or the point lies outside it).
    static constexpr int NoZone = 9;

    explicit TDesignControl(QWidget* parent = nullptr);

    // Binds the control to the designer window that holds it (may stay unbound).
    void Bind(TDesignerHost* designer) { FDesigner = designer; }
    TDesignerHost* Designer() const { return FDesigner; }
    // The pop-up menu a right click opens on the control.
    QMenu* PopupMenu = nullptr;

    void SelectControl();
    void DeselectControl();
    bool Selected() const { return FSelected; }
    int DragZone() const { return FDragZone; }

    // 0 top-left, 1 bottom-left, 3 top-right, 4 bottom-right corner, 2 left, 5 right,
    // 6 top, 7 bottom edge, 8 body, 9 nothing; always 9 while not selected.
    int HitZone(int x, int y) const;
    void SetZoneCursor(int zone);

protected:
    // What a label or a picture adds to being selected and deselected.
    virtual void Selecting() {}
    virtual void Deselecting() {}

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    bool FSelected = false;
    TDesignerHost* FDesigner = nullptr;

private:
    // Moves the dragged edges or the body to follow the mouse at (x, y).
    void Drag(int x, int y);

    int FDragZone = NoZone;
    int FDragX = 0;
    int FDragY = 0;
};
