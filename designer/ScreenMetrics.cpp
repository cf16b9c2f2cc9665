/*
 * Supplies the screen's measurements and the pixels per millimetre that follow from its width.
 * ScreenMetrics prefers the value in Injected, which SetScreenMetrics and TScreenMetricsOverride
 * both write, so one call can replace what the other set.
 */
#include "designer/ScreenMetrics.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
std::optional<TScreenMetrics> Injected;
}

TScreenMetrics ScreenMetrics() {
    if (Injected)
        return *Injected;
    TScreenMetrics metrics;
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the defaults stand, and their width of 800 gives factor 2.5.
    if (!screen)
        return metrics;
    metrics.Width = screen->geometry().width();
    metrics.LogicalDpi = screen->logicalDotsPerInchY();
    const QSizeF mm = screen->physicalSize();
    // A screen that reports no physical size keeps the default densities, which also avoids
    // dividing by zero.
    if (mm.width() > 0 && mm.height() > 0) {
        metrics.PixelsPerMMX = screen->geometry().width() / mm.width();
        metrics.PixelsPerMMY = screen->geometry().height() / mm.height();
    }
    return metrics;
}

void SetScreenMetrics(std::optional<TScreenMetrics> metrics) {
    Injected = metrics;
}

double ScreenFactor(int screenWidth) {
    // Only exact widths match: 1920 gets 2.5, not the factor of 1600.
    switch (screenWidth) {
    case 640:
        return 2.0;
    case 1024:
        return 3.2;
    case 1152:
        return 3.6;
    case 1280:
        return 4.0;
    case 1600:
        return 5.0;
    default:
        return 2.5;
    }
}

double ScreenFactor() {
    return ScreenFactor(ScreenMetrics().Width);
}

// FPrevious is saved before Injected is overwritten, so nested overrides unwind correctly when
// destroyed in reverse order.
TScreenMetricsOverride::TScreenMetricsOverride(const TScreenMetrics& metrics) : FPrevious(Injected) {
    Injected = metrics;
}

TScreenMetricsOverride::~TScreenMetricsOverride() {
    Injected = FPrevious;
}
