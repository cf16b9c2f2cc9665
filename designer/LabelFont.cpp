/*
 * Turns a label's stored font into pixel terms: points by way of the screen's DPI, and a QFont at
 * least one pixel high.
 */
#include "designer/LabelFont.h"

#include "designer/Geometry.h"
#include "designer/ScreenMetrics.h"

#include <algorithm>

int TLabelFont::Height() const {
    return -Round(Size * ScreenMetrics().LogicalDpi / 72);
}

QFont TLabelFont::ToFont(int pixels) const {
    QFont font(Name);
    font.setPixelSize(std::max(1, pixels));
    font.setBold(Bold);
    font.setItalic(Italic);
    font.setUnderline(Underline);
    return font;
}
