// The designer's files on arbitrary bytes: the first byte picks the reader (template,
// project, settings, template preview); whatever the rest holds gives a document or a
// clear error, never a crash or a hang.

#include "FuzzWindows.h"

#include "designer/DesignerSettings.h"
#include "designer/LabelDocument.h"
#include "designer/TemplatePreview.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Label objects are widgets: they need an application.
    OffscreenApplication("fuzz_label_files");
    if (size == 0)
        return 0;
    static QTemporaryDir dir;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const int reader = data[0] % 4;
    if (reader == 3) {
        const QByteArray preview = ExtractTemplatePreview(bytes);
        if (preview.size() > bytes.size())
            __builtin_trap();
        return 0;
    }
    const QString path = dir.filePath(reader == 2 ? TDesignerSettings::FileName : "f.cdt");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(bytes);
    file.close();
    try {
        if (reader == 2) {
            TDesignerSettings settings;
            settings.LoadDesignerSettings(dir.path() + "/");
            return 0;
        }
        TLabelDocument document;
        if (reader == 0)
            document.LoadTemplate(path);
        else
            document.LoadProject(path);
    } catch (const ELabelFormat&) {
        // A clear refusal is a right answer.
    }
    return 0;
}
