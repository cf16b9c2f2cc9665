#pragma once
// The millimetre ruler along the top and down the left of a designer page: even
// millimetres ticked, centimetres numbered, at the screen factor times the page's zoom
// (Scale), from the page's scroll position (Offset), with a dotted hairline at the mouse.

#include <QFrame>

enum class TOrientation { Horizontal, Vertical };

class TCDRuler : public QFrame {
    Q_OBJECT

public:
    explicit TCDRuler(QWidget* parent = nullptr);

    int HairlinePos() const { return FHairlinePos; }
    void SetHairlinePos(int p);
    int Offset() const { return FOffset; }
    void SetOffset(int offset);
    double Scale() const { return FScale; }
    void SetScale(double scale);
    TOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TOrientation orientation);

    // The dotted line that marks the mouse position.
    QWidget* Hairline() const { return FHairline; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceHairline();

    int FHairlinePos = 0;
    int FOffset = 0;
    double FScale = 1.0;
    TOrientation FOrientation = TOrientation::Horizontal;
    QWidget* FHairline;
};
