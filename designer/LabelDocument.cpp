/*
 * Builds the sheet and its label objects from a template read line by line. LoadTemplate looks for
 * opening tags and hands the reader to the matching section method, which consumes lines up to its
 * own closing tag. The header section has to come first, because it makes the objects that the
 * shape and map sections then fill in. The lines of these sections are also collected in
 * FTemplateLines, with which a saved project begins. A fault throws ELabelFormat and leaves what
 * was read so far in place until ClearDocument.
 */
#include "designer/LabelDocument.h"

#include "designer/LabelObject.h"
#include "designer/LineReader.h"
#include "platform/runtime/FileLookup.h"
#include "platform/runtime/TextCodec.h"

#include <QFile>

namespace {

[[noreturn]] void TemplateError(const QString& text) {
    throw ELabelFormat("Wrong template format.\r\n" + text);
}

bool Is(const QByteArray& trimmedLower, const char* tag) {
    return trimmedLower == tag;
}

} // namespace

// The text travels as UTF-8 inside std::runtime_error and Message() turns it back, so letters
// outside ASCII survive.
ELabelFormat::ELabelFormat(const QString& message) : std::runtime_error(message.toStdString()) {}

QString ELabelFormat::Message() const {
    return QString::fromStdString(what());
}

TLabelDocument::TLabelDocument() = default;

TLabelDocument::~TLabelDocument() {
    ClearDocument();
}

// Objects take the types in turn: with 3 types, objects 0 to 5 lie on pages 0, 1, 2, 0, 1, 2. The
// check avoids dividing by zero while no header has been read.
int TLabelDocument::PageOf(int object) const {
    return FTypeCount > 0 ? object % FTypeCount : 0;
}

void TLabelDocument::ClearDocument() {
    // The document deletes the objects itself, even when a page is their Qt parent. It must be
    // cleared while the pages still exist, since a destroyed page deletes its children and would
    // leave dangling pointers here.
    for (TfrmEdit* object : FObjects)
        delete object;
    FObjects.clear();
    FObjectCount = 0;
    FTypeCount = 0;
    FTypeNames.clear();
    FTemplateLines.clear();
    FSheetWidth = 100;
    FSheetHeight = 100;
    FPortrait = false;
    FNextPosition = 0;
    FHeaderRead = false;
}

std::vector<int> TLabelDocument::ParseRect(const QByteArray& text) {
    const auto fail = [&]() -> std::vector<int> {
        throw ELabelFormat("Wrong rectangle format at [" + DecodeText(text) + "]");
    };
    // The leading character is dropped unchecked. For "(1,2,3,4)" the rest is "1,2,3,4)": three
    // numbers end at a comma and the fourth at the bracket, and anything after the bracket is
    // ignored.
    const QByteArray rest = text.mid(1);
    std::vector<int> numbers;
    qsizetype from = 0;
    for (int i = 0; i < 4; ++i) {
        const qsizetype to = rest.indexOf(i < 3 ? ',' : ')', from);
        if (to < 0)
            return fail();
        const std::optional<int> n = ParseInteger(rest.mid(from, to - from));
        if (!n)
            return fail();
        numbers.push_back(*n);
        from = to + 1;
    }
    return numbers;
}

QByteArray TLabelDocument::ReadKeptLine(TLineReader& reader, const char* closingTag) {
    const std::optional<QByteArray> line = reader.ReadLine();
    if (!line)
        TemplateError(QString("Expected [%1] instead of EOF.").arg(closingTag));
    // Kept untrimmed, and before the caller looks at it, so blank lines and the closing tag are
    // stored too.
    FTemplateLines << *line;
    return *line;
}

void TLabelDocument::OpenFile(QFile& file, const QString& path) {
    const QString existing = ExistingFile(path);
    if (existing.isEmpty())
        throw ELabelFormat("File doesn`t exist. Can`t open [" + path + "].");
    file.setFileName(existing);
    if (!file.open(QIODevice::ReadOnly))
        throw ELabelFormat("Can`t open [" + path + "]: " + file.errorString());
}

void TLabelDocument::LoadTemplate(const QString& path) {
    QFile file;
    OpenFile(file, path);
    TLineReader reader(&file);
    while (const std::optional<QByteArray> line = reader.ReadLine()) {
        const QByteArray tag = LowerAscii(TrimLine(*line));
        // This tag is not kept, because SaveProject writes its own after the pages. Lines outside
        // a known section are skipped and not kept either.
        if (Is(tag, "#/sheet"))
            return;
        if (Is(tag, "#header")) {
            FTemplateLines << tag;
            ReadHeaderSection(reader);
        } else if (Is(tag, "#object")) {
            FTemplateLines << tag;
            ReadObjectSection(reader);
        } else if (Is(tag, "#map")) {
            FTemplateLines << tag;
            ReadMapSection(reader);
        }
    }
    TemplateError("Expected [#/Sheet] instead of EOF.");
}

void TLabelDocument::ReadHeaderSection(TLineReader& reader) {
    if (FHeaderRead)
        TemplateError("A second [#Header] section.");
    bool counted = false;
    for (;;) {
        const QByteArray raw = ReadKeptLine(reader, "#/Header");
        const QByteArray line = TrimLine(raw);
        if (Is(LowerAscii(line), "#/header"))
            break;
        if (line.isEmpty())
            continue;
        // The first line that is not blank is the object count; each later one names a type.
        if (!counted) {
            const std::optional<int> count = ParseInteger(line);
            if (!count)
                throw ELabelFormat("Wrong format of objects amoun [" + DecodeText(line) +
                                   "]. It should be digit.");
            if (*count < 1 || *count > MaxObjects)
                TemplateError(
                    QString("Objects amount [%1] should be from 1 to %2.").arg(*count).arg(MaxObjects));
            FObjectCount = *count;
            counted = true;
            continue;
        }
        if (FTypeNames.size() == MaxTypes)
            TemplateError(QString("More than %1 object types in [#Header].").arg(MaxTypes));
        FTypeNames << DecodeText(line);
    }
    if (!counted || FTypeNames.isEmpty())
        TemplateError("No object type in [#Header].");
    // With fewer objects than types, some type's page would have no object.
    if (FObjectCount < FTypeNames.size())
        TemplateError("Fewer objects than object types in [#Header].");
    // Must be set before the loop, because PageOf divides by it.
    FTypeCount = int(FTypeNames.size());
    // Object j has type (j mod the type count) + 1 and lies on that type's page.
    for (int j = 0; j < FObjectCount; ++j) {
        auto* object = new TfrmEdit(PageParent ? PageParent(PageOf(j)) : nullptr);
        object->FTypeName = FTypeNames[PageOf(j)];
        FObjects.push_back(object);
    }
    FHeaderRead = true;
}

// The latest plain line is the current type name, and a shape block applies to the name above it.
// One section can therefore describe several types in turn.
void TLabelDocument::ReadObjectSection(TLineReader& reader) {
    QString name;
    for (;;) {
        const QByteArray line = TrimLine(ReadKeptLine(reader, "#/Object"));
        const QByteArray tag = LowerAscii(line);
        if (Is(tag, "#/object"))
            return;
        if (line.isEmpty())
            continue;
        if (Is(tag, "#backgroundshape"))
            ReadBackgroundShapes(reader, name);
        else if (Is(tag, "#foregroundshape"))
            ReadForegroundShapes(reader, name);
        else
            name = DecodeText(line);
    }
}

void TLabelDocument::ReadBackgroundShapes(TLineReader& reader, const QString& name) {
    for (;;) {
        const QByteArray line = TrimLine(ReadKeptLine(reader, "#/BackgroundShape"));
        const QByteArray lower = LowerAscii(line);
        if (Is(lower, "#/backgroundshape"))
            return;
        using TAdd = void (TfrmEdit::*)(int, int, int, int);
        const struct {
            const char* keyword;
            TAdd add;
        } shapes[] = {{"frame", &TfrmEdit::SetFrameShape},
                      {"circle", &TfrmEdit::AddClipCircle},
                      {"rect", &TfrmEdit::AddClipRect},
                      {"diffrect", &TfrmEdit::AddCutRect},
                      {"diffcircle", &TfrmEdit::AddCutCircle}};
        // Keywords match by prefix, and none of them begins another, so the order of the table
        // does not matter. A line that matches none is skipped.
        for (const auto& shape : shapes) {
            if (!lower.startsWith(shape.keyword))
                continue;
            // The keyword is cut off by its length, so "Rect(1,2,3,4)" leaves "(1,2,3,4)" for
            // ParseRect.
            const std::vector<int> n = ParseRect(line.mid(qstrlen(shape.keyword)));
            // The shape goes to each object of the type, on exact spelling: tags ignore case, type
            // names do not.
            for (TfrmEdit* object : FObjects)
                if (object->FTypeName == name)
                    (object->*shape.add)(n[0], n[1], n[2], n[3]);
            break;
        }
    }
}

void TLabelDocument::ReadForegroundShapes(TLineReader& reader, const QString& name) {
    for (;;) {
        const QByteArray line = TrimLine(ReadKeptLine(reader, "#/ForegroundShape"));
        const QByteArray lower = LowerAscii(line);
        if (Is(lower, "#/foregroundshape"))
            return;
        const bool circle = lower.startsWith("circle");
        if (!circle && !lower.startsWith("rect"))
            continue;
        const std::vector<int> n = ParseRect(line.mid(circle ? 6 : 4));
        for (TfrmEdit* object : FObjects)
            if (object->FTypeName == name) {
                if (circle)
                    object->AddGuideCircle(n[0], n[1], n[2], n[3]);
                else
                    object->AddGuideRect(n[0], n[1], n[2], n[3]);
            }
    }
}

// Positions are dealt out to the objects in index order. FNextPosition is a member, so a second
// map section carries on where the first stopped.
void TLabelDocument::ReadMapSection(TLineReader& reader) {
    if (!FHeaderRead)
        TemplateError("[#Map] before [#Header].");
    for (;;) {
        const QByteArray line = TrimLine(ReadKeptLine(reader, "#/Map"));
        const QByteArray lower = LowerAscii(line);
        if (Is(lower, "#/map"))
            return;
        if (line.isEmpty())
            continue;
        if (lower.startsWith("page")) {
            // "PageVert" gives portrait; another ending gives landscape.
            FPortrait = lower.mid(4) == "vert";
        } else if (lower.startsWith("frame")) {
            const std::vector<int> n = ParseRect(line.mid(5));
            // Only the first two numbers are used, but ParseRect still demands all four.
            FSheetWidth = n[0];
            FSheetHeight = n[1];
        } else {
            const std::vector<int> n = ParseRect(line);
            // Keeps the index below within FObjects, which holds FObjectCount entries once the
            // header is read.
            if (FNextPosition >= FObjectCount)
                TemplateError("More positions in [#Map] than objects.");
            FObjects[FNextPosition++]->SetSheetPosition(n[0], n[1], n[2], n[3]);
        }
    }
}
