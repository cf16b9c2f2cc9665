/*
 * Finds the folder the program runs from: the TARNWICK_APP_DIR environment variable wins when it
 * is not empty, otherwise the path of the running executable is cut after its last slash.
 */
#include "audio/AppPath.h"

#include <QCoreApplication>
#include <QFileInfo>

QString ProgramFolder() {
    QString dir = qEnvironmentVariable("TARNWICK_APP_DIR");
    if (dir.isEmpty()) {
        QString exe = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                   : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        // The executable's path up to and including its last separator.
        dir = exe.left(exe.lastIndexOf('/') + 1);
    }
    // A folder taken from the environment may come without the slash.
    if (!dir.endsWith('/'))
        dir += '/';
    return dir;
}

QString TAppPath::Path() const { return ProgramFolder(); }
