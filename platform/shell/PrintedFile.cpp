#include "platform/shell/PrintedFile.h"

#include "platform/runtime/AtomicFile.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>

TPrintedFile::TPrintedFile(QPrinter& printer) : FPrinter(printer), FTarget(printer.outputFileName()) {
    if (FTarget.isEmpty())
        return;
    FSide = std::make_unique<TSideFile>(FTarget);
    if (FSide->Open(false))
        FPrinter.setOutputFileName(FSide->TempPath());
    else
        FSide.reset(); // the printer meets the folder's refusal itself
}

TPrintedFile::~TPrintedFile() {
    if (FSide)
        FPrinter.setOutputFileName(FTarget);
}

bool TPrintedFile::End(QPainter& painter) {
    const bool printed = painter.end();
    if (!FSide)
        return printed;
    FPrinter.setOutputFileName(FTarget);
    // A PDF the disk took whole ends with its end-of-file marker; the printer's writes tell
    // no failure of their own.
    QFile written(FSide->TempPath());
    const bool whole = printed && written.open(QIODevice::ReadOnly) && written.size() > 16 &&
                       written.seek(written.size() - 16) && written.read(16).trimmed().endsWith("%%EOF");
    written.close();
    if (whole && FSide->Commit()) {
        FSide.reset();
        return true;
    }
    FSide.reset();
    FFailure = NotWrittenText(FTarget);
    return false;
}
