#pragma once
// Pictures as label projects hold them: JPEG bytes encoded in memory (quality 90, any
// transparency flattened onto white) and decoded within the image reader's memory limit.

#include <QByteArray>
#include <QImage>
#include <functional>

// The JPEG bytes of the picture at a quality from 1 to 100.
QByteArray EncodeJpeg(const QImage& picture, int quality);
// The picture in the bytes, or a null image when they do not decode.
QImage DecodePicture(const QByteArray& bytes);

// The bytes a project stores for the picture: JPEG bytes that never hold "#/Image" (which
// would end the picture early when read back), re-encoded at lower qualities until they
// do not. Empty when no quality gives such bytes.
QByteArray ProjectPictureBytes(const QImage& picture);

// Tests: an encoder in place of the JPEG one; an empty function restores it.
void SetJpegEncoder(std::function<QByteArray(const QImage&, int quality)> encoder);
