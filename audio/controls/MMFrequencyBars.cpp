/*
 * Shows the spectrum model with two threads at work. ConnectorData feeds the model from the
 * chain's thread and raises FFed; the timer's Tick, in the GUI thread, lets the model fall when no
 * sound came, adds a column to the scrolling picture if that kind is chosen, and asks for a
 * repaint. paintEvent then draws from the model's current bars, or from FScroll, which only the
 * GUI thread touches. FEnabled and FFed are atomic because both threads use them.
 */
#include "audio/controls/MMFrequencyBars.h"

#include "audio/controls/MMLevel.h"

#include <QPainter>
#include <QTimer>
#include <cmath>

namespace {
constexpr int TickMs = 50;
} // namespace

TMMSpectrum::TMMSpectrum(QWidget* parent) : QWidget(parent), FTimer(new QTimer(this)) {
    FTimer->setInterval(TickMs);
    connect(FTimer, &QTimer::timeout, this, &TMMSpectrum::Tick);
    FTimer->start();
}

void TMMSpectrum::SetSettings(const TSpectrumSettings& value) {
    FModel.SetSettings(value);
    // A null picture differs in size from the widget, so the next Tick in scroll mode starts a
    // black one.
    FScroll = QImage();
    update();
}

void TMMSpectrum::SetEnabled(bool value) {
    FEnabled = value;
    FModel.Reset();
    setEnabled(value);
    update();
}

void TMMSpectrum::ConnectorData(const TWaveFormatEx* format, const char* data, std::uint32_t bytes) {
    if (!FEnabled)
        return;
    FModel.Feed(format, data, bytes);
    FFed = true;
}

void TMMSpectrum::Tick() {
    // Reading and clearing in one step keeps a block that arrives meanwhile counted for the next
    // tick.
    if (!FFed.exchange(false))
        FModel.Idle(TickMs);
    const TSpectrumSettings s = FModel.Settings();
    if (s.Kind == skScroll && FEnabled && width() > 0 && height() > 0) {
        // One new column at the right edge: the bars from the bottom up, by brightness.
        if (FScroll.size() != size()) {
            FScroll = QImage(size(), QImage::Format_RGB32);
            FScroll.fill(Qt::black);
        }
        // The copied area starts one pixel to the right, which shifts the picture left and frees
        // the last column for the new bars.
        FScroll = FScroll.copy(1, 0, width(), height());
        const std::vector<double> bars = FModel.Bars();
        for (int y = 0; y < height(); ++y) {
            // Maps the bottom row to bar 0 and stays below the bar count at the top: with 30 bars
            // and 60 rows, y = 59 gives 0 and y = 0 gives 30 * 59 / 60 = 29.
            const int bar = int(bars.size()) * (height() - 1 - y) / height();
            const double p = FModel.Position(bars[std::size_t(bar)]);
            FScroll.setPixelColor(width() - 1, y, SegmentColour(p, s.Point1, s.Point2, p > 0));
        }
    }
    update();
}

std::pair<double, double> TMMSpectrum::BarSpan(int bar, int count, bool logFreq) const {
    if (!logFreq)
        return {double(bar) / count, double(bar + 1) / count};
    // Bar 0 (the lowest bin) starts the scale; the others by the logarithm of their bin.
    const double top = std::log(count + 1.0);
    // Adding 1 avoids the logarithm of zero and makes neighbours share an edge. With three bars
    // the spans are 0 to 0.5, 0.5 to 0.79 and 0.79 to 1.
    return {std::log(bar + 1.0) / top, std::log(bar + 2.0) / top};
}

void TMMSpectrum::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const TSpectrumSettings s = FModel.Settings();
    const int w = width(), h = height();
    if (s.DrawGrid) {
        painter.setPen(QColor(40, 60, 40));
        for (int i = 1; i < 4; ++i)
            painter.drawLine(0, h * i / 4, w, h * i / 4);
        const int count = FModel.BarCount();
        const double top = FModel.BarFrequency(count);
        if (top > 0 && s.RefFrequency < top) {
            const double bars = s.RefFrequency / top * count;
            // The same logarithm as in BarSpan, so that the line agrees with the bars. For 1000 Hz
            // under a top of 20000 with 20 bars, bars is 1 and the line stands at log 2 / log 21,
            // about 0.23 of the width.
            const int x = int((s.LogFreq ? std::log(bars + 1) / std::log(count + 1.0) : bars / count) * w);
            painter.setPen(QColor(60, 90, 60));
            painter.drawLine(x, 0, x, h);
        }
    }
    DrawScales(painter, s);
    if (!FEnabled)
        return;
    if (s.Kind == skScroll) {
        if (!FScroll.isNull())
            painter.drawImage(0, 0, FScroll);
        return;
    }
    const std::vector<double> bars = FModel.Bars();
    const std::vector<double> peaks = FModel.Peaks();
    const int count = int(bars.size());
    QPointF previous;
    for (int bar = 0; bar < count; ++bar) {
        const auto [from, to] = BarSpan(bar, count, s.LogFreq);
        const double left = from * w, right = to * w;
        const double level = FModel.Position(bars[std::size_t(bar)]);
        const double top = h - level * h;
        const QColor colour = SegmentColour(level, s.Point1, s.Point2, true);
        switch (s.Kind) {
        case skBars:
        case skDots: {
            // Bars in segments of four pixels; dots leave gaps between them.
            const bool doted = s.Kind == skDots || s.ActiveDoted;
            for (int y = h; y > 0; y -= 4) {
                const double position = double(h - y) / h;
                // At a height of 60 and a level of 0.5, top is 30, so the cells from y = 60 down
                // to 32 are lit, eight in all.
                const bool lit = y > top;
                // Cells are visited from the bottom up, so nothing above the first unlit one can
                // be lit.
                if (!lit && !s.DrawInactive)
                    break;
                QRectF cell(left, y - 4, std::max(right - left - 1, 1.0), 4);
                if (doted || (!lit && s.InactiveDoted))
                    cell.adjust(0, 1, 0, 0);
                // Each cell takes the colour of its own height, so a tall bar passes through all
                // three; the line kinds use one colour for the whole level.
                painter.fillRect(cell, SegmentColour(position, s.Point1, s.Point2, lit));
            }
            break;
        }
        case skLines: {
            const QPointF point((left + right) / 2, top);
            painter.setPen(colour);
            // The first bar has no predecessor and only leaves its point for the next.
            if (bar > 0)
                painter.drawLine(previous, point);
            previous = point;
            break;
        }
        case skVLines:
            painter.setPen(colour);
            painter.drawLine(QPointF((left + right) / 2, h), QPointF((left + right) / 2, top));
            break;
        // skPeaks comes here and draws no bar, only the mark below, which it shows whatever
        // DisplayPeak says.
        default:
            break;
        }
        const double peak = FModel.Position(peaks[std::size_t(bar)]);
        if (peak > 0 &&
            (s.Kind == skPeaks || (s.DisplayPeak && (s.Decay.PeakSpeed > 0 || s.Decay.PeakDelay > 0)))) {
            painter.setPen(Qt::white);
            painter.drawLine(QPointF(left, h - peak * h), QPointF(std::max(right - 1, left), h - peak * h));
        }
    }
}

void TMMSpectrum::DrawScales(QPainter& painter, const TSpectrumSettings& s) const {
    QFont font = painter.font();
    font.setPixelSize(8);
    painter.setFont(font);
    painter.setPen(QColor(120, 160, 120));
    const int w = width(), h = height();
    if (s.DrawAmpScale)
        for (int i = 1; i < 4; ++i) {
            // Counted from the top: i = 1 is three quarters of the scale, so 75% or a quarter of
            // the way down to Floor.
            const double fraction = 1 - i / 4.0;
            const double db = s.LogAmp ? TSpectrumModel::Floor * (1 - fraction) : fraction * 100;
            painter.drawText(2, h * i / 4 - 1, QString::number(int(db)) + (s.LogAmp ? "dB" : "%"));
        }
    if (s.DrawFreqScale) {
        const int count = FModel.BarCount();
        for (int i = 1; i < 4 && count > 0; ++i) {
            // Labels are in thousands with one decimal: 5512.5 Hz reads "5.5k".
            const double hz = FModel.BarFrequency(count * i / 4);
            painter.drawText(w * i / 4 + 2, h - 2, QString::number(hz / 1000, 'f', 1) + "k");
        }
    }
}
