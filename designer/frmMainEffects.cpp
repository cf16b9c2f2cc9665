// The picture pop-up's effects on the selected picture. The picture keeps its control's
// bounds: it is stretched over them whatever its own size becomes.

#include "designer/frmMain.h"

#include "designer/CDImage.h"
#include "designer/PictureAdjust.h"
#include "platform/runtime/Modal.h"

// Sets the control that the effects below work on. ChangePicture and AdjustSelectedPicture do
// nothing while ImageEnProc is null.
void TfrmMain::AttachPictureProcessor(TCDImage* image) {
    ImageEnProc = image;
    UpdateEditCommands();
}

void TfrmMain::DetachPictureProcessor() {
    ImageEnProc = nullptr;
    UpdateEditCommands();
}

// Replaces the picture by what fn makes of it. The parameter is a plain function pointer, so a
// lambda passed here may capture nothing; that is why the two rotations write their angle inside
// the lambda.
void TfrmMain::ChangePicture(QImage (*fn)(const QImage&)) {
    if (!ImageEnProc)
        return;
    ImageEnProc->SetPicture(fn(ImageEnProc->Picture()));
    SetModified();
}

void TfrmMain::mnuFlipVerticalClick() {
    ChangePicture(FlipVertical);
}

void TfrmMain::mnuFlipHorizontalClick() {
    ChangePicture(FlipHorizontal);
}

void TfrmMain::mnuRotatePlus90Click() {
    ChangePicture([](const QImage& p) { return RotatePicture(p, 90); });
}

void TfrmMain::mnuRotateMinus90Click() {
    ChangePicture([](const QImage& p) { return RotatePicture(p, -90); });
}

void TfrmMain::mnuNegativeClick() {
    ChangePicture(Negative);
}

void TfrmMain::mnuGrayScaleClick() {
    ChangePicture(GrayScale);
}

void TfrmMain::AdjustSelectedPicture(int kind) {
    if (!ImageEnProc)
        return;
    TfrmPictureAdjust dialog(TfrmPictureAdjust::TKind(kind), ImageEnProc->Picture(), this);
    // ImageEnProc is tested again because events still run while the dialog is open and
    // DetachPictureProcessor may have cleared it by then. Without OK the picture stays as it was.
    if (ShowModal(&dialog) != mrOk || !ImageEnProc)
        return;
    ImageEnProc->SetPicture(dialog.Result());
    SetModified();
}

void TfrmMain::mnuEffectsClick() {
    AdjustSelectedPicture(TfrmPictureAdjust::Effects);
}

void TfrmMain::mnuColorAdjustClick() {
    AdjustSelectedPicture(TfrmPictureAdjust::ColorAdjust);
}
