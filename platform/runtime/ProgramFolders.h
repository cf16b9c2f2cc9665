#pragma once
// Where the three programs keep what they write and where they find what they ship.
// The install folder holds the programs and their shipped data (the executable's own
// folder). The program folder holds what they write: settings, lists, work files. Both
// are the install folder when it can be written (a build tree, a folder of the user's);
// a system install (one that cannot be written, or any below /usr, whoever runs it) writes
// into a folder of the user's
// ($XDG_DATA_HOME/MP3TarnwickBurn/) under the same file names. TARNWICK_APP_DIR, when
// set, names the one folder for both. Every folder returned ends with "/".

#include <QString>

struct TProgramFolders {
    QString Install;
    QString Program;
};

// The decision itself: the executable's folder, the TARNWICK_APP_DIR value (empty when
// unset) and the user's data folder ($XDG_DATA_HOME or its default). A folder counts as
// writable when its permission bits let this user write it, so that a folder made
// read-only stays so for the super-user too.
TProgramFolders DecideProgramFolders(const QString& executableFolder, const QString& appDir,
                                     const QString& userDataFolder);

// The running program's folders; the per-user program folder is made when missing.
TProgramFolders RunningProgramFolders();
QString ProgramFolder();
QString InstallFolder();

// A shipped file or folder, by its path below the program folder: the program folder's
// own when it has one (the user's copy wins), else the install folder's. A name neither
// holds names the program folder's, where it would be written.
QString ShippedFile(const QString& name);
