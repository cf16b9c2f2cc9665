#include "designer/TemplatePreview.h"

#include "designer/PictureCodec.h"

#include <stdexcept>

QByteArray ExtractTemplatePreview(const QByteArray& file) {
    const qsizetype start = file.indexOf("#I");
    if (start < 0)
        return {};
    QByteArray picture;
    qsizetype i = start + 2 + 4;
    while (i < file.size()) {
        const char byte = file[i++];
        if (byte != '#') {
            picture.append(byte);
            continue;
        }
        if (i >= file.size()) {
            picture.append(byte);
            break;
        }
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
        if (ExtractTemplatePreview(file) == jpeg)
            return file;
    }
    throw std::runtime_error("The template preview cannot be stored.");
}
