/*
 * Hands the chosen program to the launcher in use, refusing an empty path.
 */
#include "platform/shell/AHMAppStarter.h"

#include "platform/shell/Launcher.h"

#include <QFileInfo>

bool TAHMAppStarter::Start() {
    if (ProgramPath.isEmpty())
        return false;
    return Launcher().Open(ProgramPath, QString(), QFileInfo(ProgramPath).absolutePath() + "/");
}
