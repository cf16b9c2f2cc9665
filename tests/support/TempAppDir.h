#pragma once
// A fresh, empty program folder for one test: TARNWICK_APP_DIR points at it while the
// object lives.

#include <QString>
#include <QTemporaryDir>

class TTempAppDir {
public:
    TTempAppDir();
    ~TTempAppDir();
    // The folder, ending with "/".
    QString Path() const { return FDir.path() + "/"; }
    QString File(const QString& name) const { return Path() + name; }

private:
    QTemporaryDir FDir;
    QByteArray FPrevious;
    bool FHadPrevious;
};
