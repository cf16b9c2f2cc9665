// The main window's meters: what capture device 0 hears passes the peak detector and the
// meter connector to two level meters and the spectrum while a disc plays; at every
// trigger the statistics of the status bar are taken from the detector.
#include "dvdrecorder/DVDXS.h"

#include "audio/chain/MMConnector.h"
#include "audio/chain/MMPeakDetect.h"
#include "audio/chain/MMWaveIn.h"
#include "audio/controls/MMFrequencyBars.h"
#include "audio/controls/MMLevel.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/Named.h"
#include "platform/runtime/Threads.h"
#include "platform/runtime/WidgetFit.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The connector's trigger: each buffer the connector passes asks the window, in the GUI
// thread, to take the statistics; buffers that come while one such call waits add none.
class TConnectorTrigger : public TMMConnectorLink {
public:
    TConnectorTrigger(QObject* context, std::function<void()> trigger)
        : FContext(context), FTrigger(std::move(trigger)) {}
    void ConnectorData(const TWaveFormatEx*, const char*, std::uint32_t) override {
        if (FPending.exchange(true))
            return;
        // The window owns this link: once the window has gone, the call finds no context
        // and touches nothing of the link.
        PostToGuiThread([context = QPointer<QObject>(FContext), this] {
            if (!context)
                return;
            FPending = false;
            FTrigger();
        });
    }

private:
    QObject* FContext;
    std::function<void()> FTrigger;
    std::atomic<bool> FPending{false};
};

constexpr int kPanelWidths[5] = {150, 140, 140, 140, 124};
constexpr int MeterHeight = 14;

} // namespace

QWidget* TSolvane::BuildMeters() {
    MMWaveIn1 = Named(new TMMWaveIn(this), QStringLiteral("MMWaveIn1"));
    MMWaveIn1->DeviceID = 0;
    MMWaveIn1->SetBufferSize(4096);
    MMPeakDetect1 = Named(new TMMPeakDetect(this), QStringLiteral("MMPeakDetect1"));
    MMPeakDetect1->SetFFTLength(1024);
    MMConnector2 = Named(new TMMConnector(this), QStringLiteral("MMConnector2"));
    MMPeakDetect1->SetInput(MMWaveIn1);
    MMConnector2->SetInput(MMPeakDetect1);

    // The two levels, left above right, beside the spectrum: each shows its bars at a height
    // that the window's 400 pixels leave room for.
    auto* panel = new QWidget;
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* layout = new QVBoxLayout;
    layout->setSpacing(2);
    row->addLayout(layout, 1);
    for (auto [level, name, channel] :
         {std::tuple{&MMLevel2, "MMLevel2", chLeft}, std::tuple{&MMLevel1, "MMLevel1", chRight}}) {
        *level = Named(new TMMLevel, QString::fromLatin1(name));
        TLevelSettings s = (*level)->Settings();
        s.Channel = channel;
        s.Samples = 250;
        s.LogAmp = false;
        s.Decay = {7, dmStepUp, s.Decay.PeakDelay, 1};
        s.ActiveDoted = true;
        (*level)->SetSettings(s);
        (*level)->setMinimumHeight(MeterHeight);
        layout->addWidget(*level);
    }
    MMSpectrum2 = Named(new TMMSpectrum, QStringLiteral("MMSpectrum2"));
    TSpectrumSettings s = MMSpectrum2->Settings();
    s.FFTLength = 256;
    s.Stereo = true;
    s.SampleRate = 44100;
    s.LogAmp = true;
    s.Gain = 9;
    s.Decay = {7, dmStepUp, 7, 7};
    s.FrequencyScale = 4;
    s.DrawGrid = true;
    MMSpectrum2->SetSettings(s);
    MMSpectrum2->setMinimumHeight(2 * MeterHeight + layout->spacing());
    row->addWidget(MMSpectrum2, 1);

    MMConnector2->SetLink(QStringLiteral("Level1"), MMLevel1);
    MMConnector2->SetLink(QStringLiteral("Level2"), MMLevel2);
    MMConnector2->SetLink(QStringLiteral("Spectrum2"), MMSpectrum2);
    // The recording shows in the spectrum too.
    MMConnector1->SetLink(QStringLiteral("Spectrum2"), MMSpectrum2);
    FConnectorTrigger =
        std::make_unique<TConnectorTrigger>(this, [this] { RunGuarded([this] { MMConnector2Trigger(); }); });
    MMConnector2->SetLink(QStringLiteral("Trigger"), FConnectorTrigger.get());

    const std::pair<QAction*, QWidget*> items[] = {
        {VStereoLMeter1, MMLevel2}, {VStereoRMeter1, MMLevel1}, {Spectrum1, MMSpectrum2}};
    for (const auto& [item, display] : items) {
        QWidget* shown = display;
        connect(item, &QAction::triggered, this, [this, shown](bool on) {
            RunGuarded([&] {
                if (shown == MMSpectrum2)
                    MMSpectrum2->SetEnabled(on);
                else
                    static_cast<TMMLevel*>(shown)->SetEnabled(on);
            });
        });
    }
    return panel;
}

QWidget* TSolvane::BuildStatusBar() {
    ElStatusBar1 = Named(new QWidget, QStringLiteral("ElStatusBar1"));
    auto* layout = new QHBoxLayout(ElStatusBar1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const TMeterStatistics::TPanels texts = TMeterStatistics::IdleTexts();
    for (int i = 0; i < 5; ++i) {
        StatusPanels[i] =
            Named(new QLabel(texts[std::size_t(i)]), QStringLiteral("ElStatusBar1Panel%1").arg(i));
        StatusPanels[i]->setFrameShape(QFrame::Panel);
        StatusPanels[i]->setFrameShadow(QFrame::Sunken);
        StatusPanels[i]->setFixedWidth(kPanelWidths[i]);
        FitLabel(StatusPanels[i], {texts[std::size_t(i)], TMeterStatistics::WidestTexts()[std::size_t(i)]});
        layout->addWidget(StatusPanels[i]);
    }
    layout->addStretch();
    return ElStatusBar1;
}

QString TSolvane::PanelText(int panel) const {
    return StatusPanels[panel]->text();
}

void TSolvane::SetMeterInput(const QString& state) {
    RunGuarded([&] {
        if (state == QLatin1String("on"))
            MMWaveIn1->Start();
        else if (state == QLatin1String("off"))
            MMWaveIn1->Stop();
    });
}

void TSolvane::MMConnector2Trigger() {
    // A buffer that was on its way when the meters stopped is no trigger.
    if (!MMWaveIn1->Started())
        return;
    const TMeterStatistics::TPanels texts = Statistics.Trigger(*MMPeakDetect1);
    for (int i = 0; i < 5; ++i)
        StatusPanels[i]->setText(texts[std::size_t(i)]);
}

// The panels show their first texts again; what was measured stays.
void TSolvane::ResetStatistics() {
    const TMeterStatistics::TPanels texts = TMeterStatistics::IdleTexts();
    for (int i = 0; i < 5; ++i)
        StatusPanels[i]->setText(texts[std::size_t(i)]);
}
