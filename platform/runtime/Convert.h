#pragma once
// Numbers typed by the user: a text that is not one raises the conversion error, which
// the handler lets reach the runtime's exception box.

#include <QString>
#include <cstdint>
#include <stdexcept>

class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// The decimal integer of the text (blanks around it allowed); raises EConvertError
// "'<text>' is not a valid integer value" otherwise.
std::int64_t StrToInt(const QString& text);
