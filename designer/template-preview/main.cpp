// Build tool: a shipped template with its preview appended, drawn from the template's own
// shapes, so that no picture is kept beside the template text.
// Usage: tarnwick-template-preview <template> <output>

#include "designer/LabelDocument.h"
#include "designer/TemplatePreview.h"

#include <QApplication>
#include <QFile>
#include <QSaveFile>
#include <cstdio>
#include <stdexcept>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: tarnwick-template-preview <template> <output>\n");
        return 2;
    }
    try {
        TLabelDocument document;
        document.LoadTemplate(args[1]);
        QFile in(args[1]);
        if (!in.open(QIODevice::ReadOnly))
            throw std::runtime_error(in.errorString().toStdString());
        const QByteArray bytes = AppendTemplatePreview(in.readAll(), DrawTemplatePreview(document));
        QSaveFile out(args[2]);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            throw std::runtime_error(out.errorString().toStdString());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[1]), error.what());
        return 1;
    }
    return 0;
}
