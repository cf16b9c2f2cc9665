/*
 * Forwards both calls to the launcher in use, so an installed replacement also catches the
 * programs started here.
 */
#include "platform/shell/BUExecute.h"

#include "platform/shell/Launcher.h"

bool TBUExecute::exec(const QString& FileName, const QString& Parameters, const QString& Directory) {
    return Launcher().Open(FileName, Parameters, Directory);
}

void TBUExecute::ExecuteAndWait(const QString& CommandLine, int ShowWindow) {
    Q_UNUSED(ShowWindow);
    Launcher().RunAndWait(CommandLine);
}
