#pragma once
// What the designer needs to know about the screen: its width, which picks the screen
// factor (pixels per millimetre) that every label object and ruler is drawn at, its
// logical resolution for font heights, and its true pixels per millimetre. Tests put
// their own screen in place of the real one.

#include <optional>

struct TScreenMetrics {
    int Width = 800;            // logical pixels
    double LogicalDpi = 96;     // logical dots per inch, vertical
    double PixelsPerMMX = 3.78; // device pixels over physical size
    double PixelsPerMMY = 3.78;
};

// The screen in use: the injected one, else the primary screen.
TScreenMetrics ScreenMetrics();
// Puts a screen in place of the real one; an empty value returns to the real screen.
void SetScreenMetrics(std::optional<TScreenMetrics> metrics);

// Pixels per millimetre for a screen width: 640 → 2.0, 1024 → 3.2, 1152 → 3.6,
// 1280 → 4.0, 1600 → 5.0, any other width → 2.5.
double ScreenFactor(int screenWidth);
// The factor of the screen in use.
double ScreenFactor();

// Replaces the screen for the lifetime of the object (for tests).
class TScreenMetricsOverride {
public:
    explicit TScreenMetricsOverride(const TScreenMetrics& metrics);
    ~TScreenMetricsOverride();
    TScreenMetricsOverride(const TScreenMetricsOverride&) = delete;
    TScreenMetricsOverride& operator=(const TScreenMetricsOverride&) = delete;

private:
    std::optional<TScreenMetrics> FPrevious;
};
