#pragma once
// The preview picture a template carries after its sections for the template picker:
// "#Image", the JPEG bytes, "#~". Readers find it by the first "#I" anywhere in the file,
// skip four bytes and copy up to "#~", reading the bytes in pairs after each "#", so a "#"
// followed by anything but "~" belongs to the picture.

#include <QByteArray>
#include <QImage>

class TLabelDocument;

// The preview bytes of the template file's bytes; empty when it holds no "#I".
QByteArray ExtractTemplatePreview(const QByteArray& file);

// The template's bytes with the picture's preview block appended, its JPEG re-encoded at
// lower qualities until the extractor gives back exactly those bytes. Throws
// std::runtime_error when no quality does.
QByteArray AppendTemplatePreview(const QByteArray& templateBytes, const QImage& picture);

// The sheet of a loaded template as its preview shows it: white paper, each object's
// shape filled in grey and outlined, at one pixel per millimetre.
QImage DrawTemplatePreview(const TLabelDocument& document);
