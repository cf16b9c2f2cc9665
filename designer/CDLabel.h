#pragma once
// A text label on a label object: multi-line text turned by 0, 90, 180 or 270 degrees,
// drawn in its font on its own colour or on whatever lies beneath it. A selected label
// shows its outline by inverting the pixels under it.

#include "designer/DesignControl.h"
#include "designer/LabelFont.h"

#include <QStringList>

class TCDLabel : public TDesignControl {
    Q_OBJECT

public:
    // Bounds (0, 0, 90, 90), opaque, angle 0, "Arial" 10 points in black.
    explicit TCDLabel(QWidget* parent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption);
    // 0, 90, 180 or 270 degrees, counter-clockwise.
    int Angle() const { return FAngle; }
    void SetAngle(int angle);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool transparent);
    TLabelFont Font() const { return FFont; }
    void SetFont(const TLabelFont& font);
    // The colour an opaque label is filled with.
    QColor Color() const { return FColor; }
    void SetColor(const QColor& color);

    // The lines that are drawn: the text cut at every CR (which drops the character after
    // it), the piece after the last CR only when it is not empty.
    static QStringList Lines(const QString& text);
    // Where the first line starts in a label of the given size: angle 90 at the bottom
    // left, 180 at the bottom right, 270 at the top right, any other at the top left.
    static QPointF StartPoint(int angle, double width, double height);
    // How far the next line lies from the one before, for font height h (negative).
    static QPointF LineStep(int angle, int h);

protected:
    void Selecting() override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString FCaption;
    int FAngle = 0;
    bool FTransparent = false;
    TLabelFont FFont;
    QColor FColor = Qt::white;
};
