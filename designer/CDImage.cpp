/*
 * Paints a picture stretched to the control's rectangle and, from the selection hooks that
 * TDesignControl calls, attaches itself to the designer's picture processor or detaches it;
 * unbound controls skip that.
 */
#include "designer/CDImage.h"

#include "designer/DesignerHost.h"

#include <QPainter>

TCDImage::TCDImage(QWidget* parent) : TDesignControl(parent) {}

void TCDImage::SetPicture(const QImage& picture) {
    FPicture = picture;
    update();
}

void TCDImage::Selecting() {
    if (FDesigner)
        FDesigner->AttachPictureProcessor(this);
}

void TCDImage::Deselecting() {
    if (FDesigner)
        FDesigner->DetachPictureProcessor();
}

void TCDImage::paintEvent(QPaintEvent*) {
    if (FPicture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), FPicture);
}
