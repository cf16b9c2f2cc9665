/*
 * Logs window steps into the scripted navigator's own call list, so a test can check how steps and
 * navigator calls interleave.
 */
#include "RecorderRig.h"

#include <stdexcept>

TRecorderWindow::TRecorderWindow()
    : TSolvane([this] {
          auto navigator = std::make_unique<TFakeDVDNavigator>();
          Fake = navigator.get();
          ++Made;
          return navigator;
      }) {}

void TRecorderWindow::Step(const QString& step) {
    (Fake ? Fake->Calls : Early) << step;
    // The step is logged before it throws, and ThrowIn matches as a prefix: "TitleCheck" also
    // stops "TitleCheck 3".
    if (!ThrowIn.isEmpty() && step.startsWith(ThrowIn))
        throw std::runtime_error("failed step");
}

QStringList TRecorderWindow::Timeline() const {
    QStringList out = Early;
    if (Fake)
        for (const QString& call : Fake->Calls)
            if (!call.startsWith(QLatin1String("Get")))
                out << call;
    return out;
}

void TRecorderWindow::ClearTimeline() {
    Early.clear();
    if (Fake)
        Fake->Calls.clear();
}
