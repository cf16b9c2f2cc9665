#pragma once
// The two small dialogs of the picture pop-up: "Effects" (blur, sharpen, sepia) and
// "Color Adjust" (brightness, contrast, saturation). Each shows the picture with the
// chosen amounts as they are moved; the caller applies them after OK.

#include "designer/PictureEffects.h"

#include <QWidget>
#include <vector>

class QLabel;
class QPushButton;
class QSlider;

class TfrmPictureAdjust : public QWidget {
public:
    enum TKind { Effects, ColorAdjust };

    TfrmPictureAdjust(TKind kind, const QImage& picture, QWidget* parent = nullptr);

    QLabel* imgPreview;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

    // The amounts the sliders are set to.
    TPictureAdjustment Adjustment() const;
    // The picture with those amounts.
    QImage Result() const { return AdjustPicture(FPicture, Adjustment()); }

private:
    void UpdatePreview();

    struct TRow {
        QSlider* Slider;
        int TPictureAdjustment::*Amount;
    };
    std::vector<TRow> FRows;
    QImage FPicture;
    QImage FSample; // the picture at preview size
};
