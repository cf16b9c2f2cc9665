/*
 * Stores a preview picture in a template's bytes, reads it back and draws the picture of a sheet.
 * AppendTemplatePreview runs ExtractTemplatePreview on its own result, so the two must agree on
 * the format.
 */
#include "designer/TemplatePreview.h"

#include "designer/Geometry.h"
#include "designer/LabelDocument.h"
#include "designer/LabelObject.h"
#include "designer/LabelShape.h"
#include "designer/PictureCodec.h"

#include <QPainter>

#include <stdexcept>

QByteArray ExtractTemplatePreview(const QByteArray& file) {
    const qsizetype start = file.indexOf("#I");
    if (start < 0)
        return {};
    QByteArray picture;
    // With "#I" at 100 the picture starts at 106.
    qsizetype i = start + 2 + 4;
    while (i < file.size()) {
        const char byte = file[i++];
        if (byte != '#') {
            picture.append(byte);
            continue;
        }
        // A "#" as the very last byte has no partner and is kept.
        if (i >= file.size()) {
            picture.append(byte);
            break;
        }
        // Both bytes of a pair are consumed, so in "##~" the second "#" is already used and the
        // "~" does not end the picture. A JPEG ending in an unpaired "#" would swallow the end
        // mark this way.
        const char next = file[i++];
        if (next == '~')
            break;
        picture.append(byte);
        picture.append(next);
    }
    return picture;
}

QByteArray AppendTemplatePreview(const QByteArray& templateBytes, const QImage& picture) {
    for (int quality = 90; quality >= 1; --quality) {
        const QByteArray jpeg = EncodeJpeg(picture, quality);
        if (jpeg.isEmpty())
            continue;
        const QByteArray file = templateBytes + "#Image" + jpeg + "#~";
        // Catches an end mark inside the JPEG, a "#" at its end, and an earlier "#I" in
        // templateBytes, where extraction would start too soon.
        if (ExtractTemplatePreview(file) == jpeg)
            return file;
    }
    throw std::runtime_error("The template preview cannot be stored.");
}

QImage DrawTemplatePreview(const TLabelDocument& document) {
    // At least one pixel each way, as a QImage of zero size is null and cannot be painted on.
    QImage sheet(std::max(1, TenthsToPixels(document.FSheetWidth, 1)),
                 std::max(1, TenthsToPixels(document.FSheetHeight, 1)), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(90, 90, 110));
    painter.setBrush(QColor(200, 200, 215));
    for (const TfrmEdit* object : document.FObjects)
        painter.drawPath(ShapePath(BuildShape(object->Shapes(), {1, 1, object->FSheetX, object->FSheetY})));
    return sheet;
}
