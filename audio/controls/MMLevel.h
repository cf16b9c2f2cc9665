#pragma once
// A level meter: a row of segments lit from the left up to the level of its channel, green,
// then yellow from Point1 and red from Point2 percent of the scale, with a peak mark. Fed
// through a connector link; switched off it ignores the sound and shows nothing lit.

#include "audio/chain/MMConnector.h"
#include "audio/controls/LevelModel.h"

#include <QWidget>
#include <atomic>

class QTimer;

class TMMLevel : public QWidget, public TMMConnectorLink {
public:
    explicit TMMLevel(QWidget* parent = nullptr);

    TLevelSettings Settings() const { return FModel.Settings(); }
    void SetSettings(const TLevelSettings& value);
    TLevelModel& Model() { return FModel; }

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);

    // The chain's thread.
    void ConnectorData(const TWaveFormatEx* format, const char* data, std::uint32_t bytes) override;

    QSize sizeHint() const override { return {160, 12}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Tick();

    TLevelModel FModel;
    std::atomic<bool> FEnabled{true};
    std::atomic<bool> FFed{false};
    QTimer* FTimer;
};

// The segment colours of a meter or spectrum: green, yellow from point1 and red from
// point2 percent; dimmed when unlit.
QColor SegmentColour(double position, int point1, int point2, bool lit);
