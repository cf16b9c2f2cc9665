/*
 * Converts pictures to JPEG and back, with a replaceable encoder in front of the built-in one.
 */
#include "designer/PictureCodec.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace {
std::function<QByteArray(const QImage&, int)> Encoder;
}

QByteArray EncodeJpeg(const QImage& picture, int quality) {
    if (Encoder)
        return Encoder(picture, quality);
    QImage flat(picture.size(), QImage::Format_RGB32);
    // JPEG has no transparency, so transparent parts are laid on white.
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, picture);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(flat))
        return {};
    return bytes;
}

QImage DecodePicture(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.read();
}

QByteArray ProjectPictureBytes(const QImage& picture) {
    // "#/Image" ends a picture in the file, so data containing it would be cut short by
    // ReadPicture. Another quality gives other bytes; if 90 down to 1 all fail, the result is
    // empty.
    for (int quality = 90; quality >= 1; --quality) {
        const QByteArray bytes = EncodeJpeg(picture, quality);
        if (!bytes.isEmpty() && !bytes.contains("#/Image"))
            return bytes;
    }
    return {};
}

void SetJpegEncoder(std::function<QByteArray(const QImage&, int)> encoder) {
    // An empty function brings back the built-in encoder.
    Encoder = std::move(encoder);
}
