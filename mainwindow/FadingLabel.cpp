/*
 * Blends the text between the parent's text and window colours, one step per timer tick. FStep and
 * FDirection hold the place on the ramp: Start resets both, Tick moves them and ShowStep turns the
 * step into a palette colour.
 */
#include "mainwindow/FadingLabel.h"

#include <QTimer>

TFadingLabel::TFadingLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent), FTimer(new QTimer(this)) {
    connect(FTimer, &QTimer::timeout, this, &TFadingLabel::Tick);
}

void TFadingLabel::Start() {
    FStep = 0;
    FDirection = 1;
    ShowStep();
    show();
    FTimer->start(Speed * 10);
}

void TFadingLabel::Stop() {
    FTimer->stop();
    FStep = 0;
    ShowStep();
}

bool TFadingLabel::Fading() const {
    return FTimer->isActive();
}

void TFadingLabel::Tick() {
    if (Colors < 2)
        return;
    // Turns round before leaving the ramp: with 16 colours the steps run 14, 15, 14 and later 1,
    // 0, 1.
    if (FStep + FDirection < 0 || FStep + FDirection >= Colors)
        FDirection = -FDirection;
    FStep += FDirection;
    ShowStep();
}

void TFadingLabel::ShowStep() {
    // The ends come from the parent, because the label's own text colour is overwritten below.
    const QPalette base = parentWidget() ? parentWidget()->palette() : QPalette();
    const QColor from = base.color(QPalette::WindowText), to = base.color(QPalette::Window);
    const double t = Colors < 2 ? 0.0 : double(FStep) / (Colors - 1);
    const QColor colour = QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                                           float(from.greenF() + (to.greenF() - from.greenF()) * t),
                                           float(from.blueF() + (to.blueF() - from.blueF()) * t));
    QPalette own = palette();
    own.setColor(QPalette::WindowText, colour);
    setPalette(own);
}
