/*
 * Reads and writes a small text file of key, separator and value lines, and resolves stored paths
 * against the base folder. LoadDesignerSettings has to run first, because it sets the base folder
 * on which both PathOf and SaveDesignerSettings build. A read failure goes to the error handler,
 * whereas a write failure is thrown to the caller.
 */
#include "designer/DesignerSettings.h"

#include "designer/LineReader.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/FileLookup.h"
#include "platform/runtime/ProgramFolders.h"
#include "platform/runtime/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

void TDesignerSettings::LoadDesignerSettings(const QString& baseFolder) {
    *this = TDesignerSettings();
    // The base folder is set before PathOf is called, which joins by plain concatenation and so
    // relies on the closing slash.
    FBaseFolder = baseFolder.endsWith('/') ? baseFolder : baseFolder + '/';
    QFile file(PathOf(FileName));
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        HandleException(std::make_exception_ptr(std::runtime_error(
            QString("Can`t read [%1]: %2").arg(file.fileName(), file.errorString()).toStdString())));
        return;
    }
    // Matched in this order, so that "Backgrounds" is not taken for the end of another key.
    const struct {
        const char* key;
        QString TDesignerSettings::*field;
    } keys[] = {{"DefaultBackground", &TDesignerSettings::FDefaultBackground},
                {"DefaultMode", &TDesignerSettings::FDefaultMode},
                {"CDBackgrounds", &TDesignerSettings::FCDBackgroundsFolder},
                {"Backgrounds", &TDesignerSettings::FBackgroundsFolder},
                {"Templates", &TDesignerSettings::FTemplatesFolder},
                {"Images", &TDesignerSettings::FImagesFolder},
                {"Projects", &TDesignerSettings::FProjectsFolder}};
    // Lines that start with no known key are skipped, and when a key occurs twice the later line
    // wins.
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QByteArray line = TrimLine(raw);
        for (const auto& key : keys) {
            if (!line.startsWith(key.key))
                continue;
            // The key, one separator of any kind, then the value.
            this->*key.field = DecodeText(line.mid(qstrlen(key.key) + 1)).replace('\\', '/');
            // One line fills at most one field.
            break;
        }
    }
}

void TDesignerSettings::SaveDesignerSettings() const {
    // Each key here must match one in the load table. An empty value is written as "Images|" and
    // reads back as empty, since the loader skips the key and one more character.
    const QString text = "DefaultBackground|" + FDefaultBackground + "\r\nDefaultMode|" + FDefaultMode +
                         "\r\nCDBackgrounds|" + FCDBackgroundsFolder + "\r\nBackgrounds|" +
                         FBackgroundsFolder + "\r\nTemplates|" + FTemplatesFolder + "\r\nProjects|" +
                         FProjectsFolder + "\r\nImages|" + FImagesFolder + "\r\n";
    QString error;
    if (!WriteFileAtomically(FBaseFolder + FileName, text.toUtf8(), &error))
        throw std::runtime_error(
            QString("Can`t write [%1%2]: %3").arg(FBaseFolder, FileName, error).toStdString());
}

// With base "/p/", the value "Images\CD" is looked up as "/p/Images/CD".
QString TDesignerSettings::PathOf(const QString& value) const {
    const QString relative = QString(value).replace('\\', '/');
    const QString path = FBaseFolder + relative;
    QString existing = ExistingFile(path);
    // A system install's per-user program folder lacks what the install ships.
    if (existing.isEmpty() && !QFileInfo::exists(path) && FBaseFolder == ProgramFolder()) {
        const QString shipped = InstallFolder() + relative;
        existing = QFileInfo::exists(shipped) ? shipped : ExistingFile(shipped);
    }
    // When no match is found the joined path is returned all the same, so a caller must still test
    // that it exists, as LoadDesignerSettings does.
    return existing.isEmpty() ? path : existing;
}
