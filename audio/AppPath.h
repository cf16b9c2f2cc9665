#pragma once
// The program folder as a component: the folder the programs write into, ending with "/"
// (see platform/runtime/ProgramFolders.h for where it is).

#include "platform/runtime/ProgramFolders.h"

#include <QObject>
#include <QString>

class TAppPath : public QObject {
    Q_OBJECT
public:
    explicit TAppPath(QObject* owner = nullptr) : QObject(owner) {}
    // Computed anew at every read.
    QString Path() const { return ProgramFolder(); }
};
