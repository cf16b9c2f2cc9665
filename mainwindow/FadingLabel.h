#pragma once
// A label whose text fades through a ramp of colours, from its own text colour to its
// background and back, while it is fading: Colors steps, one step every Speed × 10 ms.

#include <QLabel>

class QTimer;

class TFadingLabel : public QLabel {
public:
    explicit TFadingLabel(const QString& text, QWidget* parent = nullptr);

    int Colors = 16;
    int Speed = 3;

    // Shows the label and starts fading from the text colour.
    void Start();
    // Stops fading; the text keeps its own colour.
    void Stop();
    bool Fading() const;
    // The step of the ramp shown now: 0 is the text colour, Colors - 1 the background.
    int Step() const { return FStep; }

private:
    void Tick();
    void ShowStep();

    QTimer* FTimer;
    int FStep = 0;
    int FDirection = 1;
};
