#pragma once
// A printout that goes to a file (a PDF chosen in the print dialog) is written whole or not
// at all: the printer writes beside the chosen name, which the file takes only once the
// printout is whole, so that a disk that fills up leaves neither a cut PDF nor a spoilt
// older file of that name. A printout to a printer passes as it is.

#include <QString>
#include <memory>

class QPainter;
class QPrinter;
class TSideFile;

class TPrintedFile {
public:
    explicit TPrintedFile(QPrinter& printer);
    ~TPrintedFile(); // the printer's file name as it was; a file not kept is gone
    TPrintedFile(const TPrintedFile&) = delete;
    TPrintedFile& operator=(const TPrintedFile&) = delete;

    // Ends the painter's printout: true when it was printed and a file it went to is whole
    // under its name. Otherwise Failure says what became of a file.
    bool End(QPainter& painter);
    QString Failure() const { return FFailure; }

private:
    QPrinter& FPrinter;
    QString FTarget;
    std::unique_ptr<TSideFile> FSide;
    QString FFailure;
};
