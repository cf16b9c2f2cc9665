/*
 * Copies the ini file first and then each template, and stops at the first failure, leaving behind
 * what was already copied.
 */
#include "support/ShippedDesignerFiles.h"

#include <QDir>
#include <QFile>

bool CopyShippedDesignerFiles(const QString& folder) {
    const QDir bin(qEnvironmentVariable("TARNWICK_TEST_BIN"));
    const QDir to(folder);
    // QFile::copy does not overwrite, so a folder that already holds the file gives false.
    if (!to.mkpath("Templates") || !QFile::copy(bin.filePath("CDLabel.ini"), to.filePath("CDLabel.ini")))
        return false;
    const QStringList templates = QDir(bin.filePath("Templates")).entryList({"*.cdt"}, QDir::Files);
    for (const QString& name : templates)
        if (!QFile::copy(bin.filePath("Templates/" + name), to.filePath("Templates/" + name)))
            return false;
    // Finding no templates counts as a failure too.
    return !templates.isEmpty();
}
