/*
 * Turns scaled lengths into whole pixels, all of them through Round.
 */
#include "designer/Geometry.h"

#include <climits>
#include <cmath>

int Round(double value) {
    if (std::isnan(value))
        return 0;
    // Casting a double beyond int's range is undefined, so infinities also stop at these two
    // checks.
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    // The default floating-point rounding mode rounds halves to even.
    return int(std::nearbyint(value));
}

int TenthsToPixels(double tenths, double factor) {
    return Round(tenths * factor / 10);
}

// Sides round separately: at factor 1.5, left 1 and width 1 both become 2.
QRect ScaleRect(const QRect& rect, double factor) {
    return QRect(Round(rect.left() * factor), Round(rect.top() * factor), Round(rect.width() * factor),
                 Round(rect.height() * factor));
}
