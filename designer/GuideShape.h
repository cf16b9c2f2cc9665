#pragma once
// An outline guide on a label object: a thin ellipse or rectangle with a clear inside,
// drawn from the template's foreground shapes. It takes no mouse input.

#include "designer/ZoomableWidget.h"

class TGuideShape : public TZoomableWidget {
    Q_OBJECT

public:
    TGuideShape(bool ellipse, QWidget* parent = nullptr);
    bool Ellipse() const { return FEllipse; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool FEllipse;
};
