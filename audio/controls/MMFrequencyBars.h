#pragma once
// The spectrum display: the model's bars drawn as bars, dots, lines, vertical lines,
// peaks only or a scrolling picture, with an optional grid and the reference frequency
// marked. Fed through a connector link; switched off it ignores the sound.

#include "audio/chain/MMConnector.h"
#include "audio/controls/FrequencyBarsModel.h"

#include <QImage>
#include <QWidget>
#include <atomic>

class QPainter;
class QTimer;

class TMMSpectrum : public QWidget, public TMMConnectorLink {
public:
    explicit TMMSpectrum(QWidget* parent = nullptr);

    TSpectrumSettings Settings() const { return FModel.Settings(); }
    void SetSettings(const TSpectrumSettings& value);
    TSpectrumModel& Model() { return FModel; }

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);

    // The chain's thread.
    void ConnectorData(const TWaveFormatEx* format, const char* data, std::uint32_t bytes) override;

    QSize sizeHint() const override { return {180, 60}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Tick();
    void DrawScales(QPainter& painter, const TSpectrumSettings& s) const;
    // The horizontal span of a bar, 0 to 1, on a linear or logarithmic frequency scale.
    std::pair<double, double> BarSpan(int bar, int count, bool logFreq) const;

    TSpectrumModel FModel;
    std::atomic<bool> FEnabled{true};
    std::atomic<bool> FFed{false};
    QTimer* FTimer;
    QImage FScroll; // the scrolling picture, one column per tick
};
