#pragma once
// The errors of file streams: a file that cannot be opened or created, and reads or
// writes that fall short. Their texts name the file and the system's reason.

#include <QString>
#include <stdexcept>

class EStreamError : public std::runtime_error {
public:
    explicit EStreamError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

class EFOpenError : public EStreamError {
public:
    EFOpenError(const QString& path, const QString& reason)
        : EStreamError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason)) {}
};

class EFCreateError : public EStreamError {
public:
    EFCreateError(const QString& path, const QString& reason)
        : EStreamError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason)) {}
};

// A read that found fewer bytes than it needed.
class EReadError : public EStreamError {
public:
    EReadError() : EStreamError(QStringLiteral("Stream read error")) {}
};
