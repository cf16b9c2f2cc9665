/*
 * Separates the user's changes from the program's: FSetting is raised around setRange and setValue
 * because both can emit valueChanged before they return, which would call OnChange.
 */
#include "audio/controls/MMBitmapSlider.h"

TMMBitmapSlider::TMMBitmapSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent) {
    setPageStep(1);
    connect(this, &QSlider::valueChanged, this, [this] {
        if (!FSetting && OnChange)
            OnChange(this);
    });
}

void TMMBitmapSlider::SetRange(int min, int max) {
    FSetting = true;
    setRange(min, max);
    FSetting = false;
}

void TMMBitmapSlider::SetPosition(int value) {
    FSetting = true;
    setValue(value);
    FSetting = false;
}
