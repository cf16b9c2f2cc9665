#pragma once
// Starts one program by its path without waiting for it, with the program's own folder
// as its working folder.

#include <QObject>
#include <QString>

class TAHMAppStarter : public QObject {
    Q_OBJECT
public:
    explicit TAHMAppStarter(QObject* owner = nullptr) : QObject(owner) {}
    // The program the next Start runs.
    QString ProgramPath;
    // True when the program started.
    bool Start();
};
