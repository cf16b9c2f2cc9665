// Projects: the template's lines, then per object its background picture and its labels
// and pictures back to front, pictures as raw JPEG bytes between text lines.

#include "designer/CDImage.h"
#include "designer/CDLabel.h"
#include "designer/LabelColor.h"
#include "designer/LabelDocument.h"
#include "designer/LabelObject.h"
#include "designer/LineReader.h"
#include "designer/PictureCodec.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/TextCodec.h"

#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <algorithm>

namespace {

[[noreturn]] void ProjectError(const QString& text) {
    throw ELabelFormat("Wrong project format.\r\n" + text);
}

// Callers wrap literals in QByteArray, because a bare literal would fit both text overloads and be
// ambiguous.
QByteArray Line(const QByteArray& text) {
    return text + "\r\n";
}
QByteArray Line(const QString& text) {
    return text.toUtf8() + "\r\n";
}
QByteArray Line(qint64 number) {
    return QByteArray::number(number) + "\r\n";
}

QByteArray Picture(const QImage& image) {
    const QByteArray bytes = ProjectPictureBytes(image);
    if (bytes.isEmpty())
        throw std::runtime_error("A picture could not be stored as JPEG.");
    // No line break is added between the picture's last byte and the closing tag.
    return bytes + Line(QByteArray("#/Image"));
}

// A size read from a file, within what a widget can have.
int SizeFrom(int value) {
    return std::clamp(value, 2, QWIDGETSIZE_MAX);
}
// Places may be negative, unlike sizes, which become at least 2: a stored width of 0 loads as 2.
int PlaceFrom(int value) {
    return std::clamp(value, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

} // namespace

// The whole file is put together in memory first, so a picture or caption that cannot be stored
// throws before the target is touched. Pages follow FObjects order, and LoadProject matches them
// to objects by that order alone.
void TLabelDocument::SaveProject(const QString& path) const {
    QByteArray bytes;
    for (const QByteArray& line : FTemplateLines)
        bytes += Line(line);
    for (const TfrmEdit* object : FObjects) {
        bytes += Line(QByteArray("#Page")) + Line(QByteArray("#Background"));
        const QPixmap background = object->CDBackgroundImage->pixmap();
        // isHidden tells whether the picture itself was hidden; isVisible would also be false on a
        // page that is not on screen, and the background would be lost.
        if (!object->CDBackgroundImage->isHidden() && !background.isNull())
            bytes += Line(QByteArray("#Image")) + Picture(background.toImage());
        bytes += Line(QByteArray("#/Background"));
        // File order is stacking order: loading makes the controls one by one, and Qt places a new
        // child above its siblings.
        for (const TDesignControl* control : object->Controls()) {
            const QRect r = control->BaseRect();
            if (const auto* label = qobject_cast<const TCDLabel*>(control)) {
                const QString caption = label->Caption();
                // ReadCaption stops at a line that is exactly this tag, so such a text line would
                // cut the caption short and shift the fields after it.
                if (caption.split("\r\n").contains("#/Caption"))
                    throw std::runtime_error("A text line [#/Caption] cannot be stored.");
                const TLabelFont font = label->Font();
                // The fields carry no names, so their order is the format and has to stay the same
                // as the order in ReadLabel. A style that is off is written as an empty line.
                bytes += Line(QByteArray("#Label")) + Line(QByteArray("#Caption")) + Line(caption) +
                         Line(QByteArray("#/Caption")) + Line(r.left()) + Line(r.top()) + Line(r.width()) +
                         Line(r.height()) + Line(font.Name) + Line(font.Size) + Line(ColorValue(font.Color)) +
                         Line(ColorValue(label->Color())) + Line(QByteArray(font.Bold ? "Bold" : "")) +
                         Line(QByteArray(font.Italic ? "Italic" : "")) +
                         Line(QByteArray(font.Underline ? "Underline" : "")) +
                         Line(QByteArray(label->Transparent() ? "Transparent" : "")) + Line(label->Angle()) +
                         Line(QByteArray("#/Label"));
            } else if (const auto* image = qobject_cast<const TCDImage*>(control)) {
                bytes +=
                    Line(QByteArray("#Image")) +
                    Line(QString("(%1,%2,%3,%4)").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height())) +
                    Picture(image->Picture());
            }
        }
        bytes += Line(QByteArray("#/Page"));
    }
    bytes += Line(QByteArray("#/Sheet"));
    QString error;
    if (!WriteFileAtomically(path, bytes, &error))
        throw std::runtime_error(error.toStdString());
}

// The template sections go through the same readers as in LoadTemplate, which makes the objects
// and refills FTemplateLines, so a loaded project can be saved again without its template.
void TLabelDocument::LoadProject(const QString& path) {
    QFile file;
    OpenFile(file, path);
    TLineReader reader(&file);
    FPageIndex = 0;
    while (const std::optional<QByteArray> line = reader.ReadLine()) {
        const QByteArray tag = LowerAscii(TrimLine(*line));
        if (tag == "#/sheet")
            return;
        // The section readers keep only the lines after the opening tag, so the tag is stored
        // here; without it the next save would write a section that cannot be found.
        if (tag == "#header" || tag == "#object" || tag == "#map")
            FTemplateLines << *line;
        if (tag == "#header")
            ReadHeaderSection(reader);
        else if (tag == "#object")
            ReadObjectSection(reader);
        else if (tag == "#map")
            ReadMapSection(reader);
        else if (tag == "#page")
            ReadPage(reader);
    }
    ProjectError("Expected [#/Sheet] instead of EOF.");
}

void TLabelDocument::ReadPage(TLineReader& reader) {
    // This check makes FObjects[FPageIndex] valid in the methods called below. A page before the
    // header fails too, since the count is still 0. Fewer pages than objects are accepted, and the
    // remaining objects stay without content.
    if (FPageIndex >= FObjectCount)
        ProjectError("Pages counter exceed max pages value.");
    for (;;) {
        const std::optional<QByteArray> line = reader.ReadLine();
        if (!line)
            ProjectError("Expected [#/Page] instead of EOF.");
        const QByteArray tag = LowerAscii(TrimLine(*line));
        if (tag == "#/page")
            break;
        if (tag == "#background")
            ReadBackground(reader);
        else if (tag == "#label")
            ReadLabel(reader);
        else if (tag == "#image")
            ReadImage(reader);
    }
    // Moves on only after the closing tag, so everything within one page goes to the same object.
    ++FPageIndex;
}

// Consumes the whole block, so that an image tag inside it is not taken by ReadPage for a picture
// control.
void TLabelDocument::ReadBackground(TLineReader& reader) {
    for (;;) {
        const std::optional<QByteArray> line = reader.ReadLine();
        if (!line)
            ProjectError("Expected [#/Background] instead of EOF.");
        const QByteArray tag = LowerAscii(TrimLine(*line));
        if (tag == "#/background")
            return;
        if (tag == "#image")
            ReadBackgroundImage(reader);
    }
}

namespace {
// Used for backgrounds and picture controls alike; a picture that does not decode ends the load
// instead of being left out.
QImage ReadPictureBytes(TLineReader& reader) {
    const std::optional<QByteArray> bytes = reader.ReadPicture();
    if (!bytes)
        ProjectError("Expected [#/Image] instead of EOF.");
    const QImage picture = DecodePicture(*bytes);
    if (picture.isNull())
        ProjectError("A picture in the project can`t be read.");
    return picture;
}
} // namespace

void TLabelDocument::ReadBackgroundImage(TLineReader& reader) {
    TfrmEdit* object = FObjects[FPageIndex];
    object->CDBackgroundImage->setPixmap(QPixmap::fromImage(ReadPictureBytes(reader)));
    // SaveProject skips a hidden background, so it has to be shown to be stored again.
    object->CDBackgroundImage->show();
}

void TLabelDocument::ReadImage(TLineReader& reader) {
    const std::optional<QByteArray> line = reader.ReadLine();
    if (!line)
        ProjectError("Expected [#/Image] instead of EOF.");
    const std::vector<int> n = ParseRect(*line);
    // Read before the control is made, so a fault in the picture leaves no half-built control on
    // the object.
    const QImage picture = ReadPictureBytes(reader);
    TfrmEdit* object = FObjects[FPageIndex];
    object->ClearSelection();
    auto* image = new TCDImage(object);
    image->SetPicture(picture);
    image->SetBaseRect(QRect(PlaceFrom(n[0]), PlaceFrom(n[1]), SizeFrom(n[2]), SizeFrom(n[3])));
    image->Bind(Designer);
    image->show();
    image->SelectControl();
}

// Gathers the lines up to the closing tag, matched exactly here, without trimming or ignoring
// case. If the first line is not the opening tag, it counts as text.
QString TLabelDocument::ReadCaption(TLineReader& reader) {
    QByteArray caption;
    bool opening = true;
    for (;;) {
        const std::optional<QByteArray> line = reader.ReadLine();
        if (!line)
            ProjectError("Expected [#/Caption] instead of EOF.");
        if (*line == "#/Caption")
            break;
        // Only the opening line is the tag: a user's own line "#Caption" is text.
        if (opening && *line == "#Caption") {
            opening = false;
            continue;
        }
        opening = false;
        caption += *line + "\r\n";
    }
    // Removes the break added after the last line: lines "a" and "b" gather as "a\r\nb\r\n" and
    // give "a\r\nb". Without any lines there is nothing to cut, and the caption is empty.
    caption.chop(2);
    return DecodeText(caption);
}

// Reads all the fields in the order SaveProject writes them and only then makes the label, so a
// missing line or bad number leaves no unfinished label behind.
void TLabelDocument::ReadLabel(TLineReader& reader) {
    TfrmEdit* object = FObjects[FPageIndex];
    object->ClearSelection();
    const QString caption = ReadCaption(reader);
    // The field name serves only the error message; what a line means depends on its position.
    const auto next = [&](const char* field) {
        const std::optional<QByteArray> line = reader.ReadLine();
        if (!line)
            ProjectError(QString("Expected [%1] instead of EOF.").arg(field));
        return *line;
    };
    const auto number = [&](const char* field) {
        const QByteArray line = next(field);
        const std::optional<int> value = ParseInteger(line);
        if (!value)
            ProjectError(QString("Expected [%1] instead of [%2].").arg(field, DecodeText(line)));
        return *value;
    };
    // Declarators are initialised from left to right, so left is read before top and width before
    // height.
    const int left = number("Label Left Position"), top = number("Label Top Position");
    const int width = number("Label Width"), height = number("Label Height");
    TLabelFont font;
    font.Name = DecodeText(next("Label Font Name"));
    font.Size = std::clamp(number("Label Size"), 1, 999);
    font.Color = ColorFromValue(number("Label Font Color"));
    const QColor color = ColorFromValue(number("Label Color"));
    // Any text on the line switches the style on; only an empty line means off.
    font.Bold = !next("Label Bold").isEmpty();
    font.Italic = !next("Label Italic").isEmpty();
    font.Underline = !next("Label Underline").isEmpty();
    const bool transparent = !next("Label Transparent").isEmpty();
    // The closing label tag is left unread, and ReadPage skips it as a line it does not know.
    const int angle = number("Label Angle");

    auto* label = new TCDLabel(object);
    label->SetCaption(caption);
    // Clamped like a picture's rectangle, so odd numbers in a file still give a size a widget can
    // take.
    label->SetBaseRect(QRect(PlaceFrom(left), PlaceFrom(top), SizeFrom(width), SizeFrom(height)));
    label->SetFont(font);
    label->SetColor(color);
    label->SetTransparent(transparent);
    label->SetAngle(angle);
    label->Bind(Designer);
    label->show();
    label->SelectControl();
}
