/*
 * Builds either dialog from a table of slider rows, where each row names the TPictureAdjustment
 * field it sets. Moving a slider collects all amounts through Adjustment and applies them to a
 * small sample of the picture, which keeps the full picture out of the preview. Result applies the
 * same amounts to the full picture.
 */
#include "designer/PictureAdjust.h"

#include "platform/runtime/Modal.h"
#include "platform/runtime/Named.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

constexpr int PreviewSize = 160;

struct TRowKind {
    const char* Name;
    const char* Caption;
    int Min, Max;
    // A pointer to the member this row sets, so one loop can serve every amount.
    int TPictureAdjustment::*Amount;
};

const TRowKind EffectRows[] = {{"tbBlur", "Blur", 0, 10, &TPictureAdjustment::Blur},
                               {"tbSharpen", "Sharpen", 0, 100, &TPictureAdjustment::Sharpen},
                               {"tbSepia", "Sepia", 0, 100, &TPictureAdjustment::Sepia}};
const TRowKind ColorRows[] = {{"tbBrightness", "Brightness", -100, 100, &TPictureAdjustment::Brightness},
                              {"tbContrast", "Contrast", -100, 100, &TPictureAdjustment::Contrast},
                              {"tbSaturation", "Saturation", -100, 100, &TPictureAdjustment::Saturation}};

} // namespace

TfrmPictureAdjust::TfrmPictureAdjust(TKind kind, const QImage& picture, QWidget* parent)
    : QWidget(parent, Qt::Dialog), imgPreview(Named(new QLabel(this), "imgPreview")),
      cmdOk(Named(new QPushButton("OK", this), "cmdOk")),
      cmdCancel(Named(new QPushButton("Cancel", this), "cmdCancel")), FPicture(picture) {
    setObjectName(kind == Effects ? "frmEffects" : "frmColorAdjust");
    setWindowTitle(kind == Effects ? "Effects" : "Color Adjust");
    // The sample fits the preview square with its proportions kept: 800 by 400 becomes 160 by 80,
    // and a smaller picture is enlarged. A null picture is passed on unscaled.
    FSample = picture.isNull()
                  ? picture
                  : picture.scaled(PreviewSize, PreviewSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    imgPreview->setFixedSize(PreviewSize, PreviewSize);
    imgPreview->setAlignment(Qt::AlignCenter);

    auto* rows = new QFormLayout;
    // Both tables must have the same number of rows: the conditional picks between two arrays,
    // which works only while their types, length included, agree.
    for (const TRowKind& row : kind == Effects ? EffectRows : ColorRows) {
        auto* slider = Named(new QSlider(Qt::Horizontal, this), row.Name);
        slider->setRange(row.Min, row.Max);
        slider->setValue(0);
        // Connected after the range and value are set, so that building the rows triggers no
        // preview; the first one is drawn at the end of the constructor.
        connect(slider, &QSlider::valueChanged, this, [this] { UpdatePreview(); });
        rows->addRow(row.Caption, slider);
        FRows.push_back({slider, row.Amount});
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto* top = new QHBoxLayout;
    top->addWidget(imgPreview);
    top->addLayout(rows, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    connect(cmdOk, &QPushButton::clicked, this, [this] { SetModalResult(this, mrOk); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { SetModalResult(this, mrCancel); });
    UpdatePreview();
}

TPictureAdjustment TfrmPictureAdjust::Adjustment() const {
    // Fields without a row in this dialog keep their default values.
    TPictureAdjustment adjustment;
    for (const TRow& row : FRows)
        adjustment.*row.Amount = row.Slider->value();
    return adjustment;
}

void TfrmPictureAdjust::UpdatePreview() {
    // Starts from the untouched sample each time, so moving a slider back takes its effect away
    // again instead of adding to it.
    imgPreview->setPixmap(QPixmap::fromImage(AdjustPicture(FSample, Adjustment())));
}
