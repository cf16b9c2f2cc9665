#pragma once
// The folder of the running program, ending with "/". The programs keep their settings
// and work files there. TARNWICK_APP_DIR, when set, names another folder (for installs
// whose program folder is not writable, and for tests).

#include <QObject>
#include <QString>

class TAppPath : public QObject {
    Q_OBJECT
public:
    explicit TAppPath(QObject* owner = nullptr) : QObject(owner) {}
    // Computed anew at every read.
    QString Path() const;
};

// The same folder, for code that has no component at hand.
QString ProgramFolder();
