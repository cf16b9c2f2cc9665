/*
 * Draws the level model as a row of segments. ConnectorData feeds the model from the chain's
 * thread and raises FFed; each timer tick clears that flag, makes the meter fall if it was not
 * set, and repaints. SegmentColour holds the colour rule, which the spectrum display uses as well.
 */
#include "audio/controls/MMLevel.h"

#include <QPainter>
#include <QTimer>

namespace {
constexpr int LevelTickMs = 50;
constexpr int Segments = 32;
} // namespace

QColor SegmentColour(double position, int point1, int point2, bool lit) {
    // The higher threshold is tested first: with 50 and 85, 0.9 is red, 0.6 yellow and 0.3 green.
    QColor colour = position * 100 >= point2   ? QColor(230, 40, 30)
                    : position * 100 >= point1 ? QColor(240, 210, 40)
                                               : QColor(40, 210, 60);
    return lit ? colour : colour.darker(400);
}

TMMLevel::TMMLevel(QWidget* parent) : QWidget(parent), FTimer(new QTimer(this)) {
    FTimer->setInterval(LevelTickMs);
    connect(FTimer, &QTimer::timeout, this, &TMMLevel::Tick);
    FTimer->start();
}

void TMMLevel::SetSettings(const TLevelSettings& value) {
    FModel.SetSettings(value);
    update();
}

void TMMLevel::SetEnabled(bool value) {
    FEnabled = value;
    FModel.Reset();
    setEnabled(value);
    update();
}

void TMMLevel::ConnectorData(const TWaveFormatEx* format, const char* data, std::uint32_t bytes) {
    if (!FEnabled)
        return;
    FModel.Feed(format, data, bytes);
    FFed = true;
}

void TMMLevel::Tick() {
    if (!FFed.exchange(false))
        FModel.Idle(LevelTickMs);
    update();
}

void TMMLevel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const TLevelSettings s = FModel.Settings();
    const double level = FEnabled ? FModel.Position(FModel.Level()) : 0;
    const double peak = FEnabled ? FModel.Position(FModel.Peak()) : 0;
    const double width = double(this->width()) / Segments;
    for (int i = 0; i < Segments; ++i) {
        const double position = (i + 0.5) / Segments;
        // A segment lights once the level reaches its middle. At 0.5, segments 0 to 15 are lit,
        // since 15.5 / 32 is 0.484 and the next is 0.516; at 0 none is.
        const bool lit = position <= level;
        const bool doted = lit ? s.ActiveDoted : s.InactiveDoted;
        QRectF segment(i * width, 1, width, height() - 2);
        if (doted)
            segment.adjust(1, 1, -1, -1);
        painter.fillRect(segment, SegmentColour(position, s.Point1, s.Point2, lit));
    }
    if (peak > 0) {
        painter.setPen(Qt::white);
        // A full peak of 1 would otherwise fall one pixel past the right edge.
        const int x = std::min(int(peak * this->width()), this->width() - 1);
        painter.drawLine(x, 0, x, height());
    }
}
