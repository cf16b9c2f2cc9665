#pragma once
// A window's settings kept in a text file: every registered property has a key
// ("component.property"), a getter, a setter and the designed value it had when it was
// registered. The file is UTF-8 INI text: the window's section, then the sections of
// components that keep their own (a recent-files list); it is written whole or not at
// all. Loading never fails half-way: a missing or unusable value (one far longer than any
// the programs write among them) gives the property its designed value, and the caller
// learns whether the file was damaged.

#include <QString>
#include <functional>
#include <vector>

class TPropertySaver {
public:
    // The file (full path) and the section that holds the properties.
    TPropertySaver(const QString& fileName, const QString& section);

    // Registers a property. The setter answers false for a value it cannot take.
    void Register(const QString& key, std::function<QString()> get, std::function<bool(const QString&)> set);
    // Registers a property kept in a section of its own.
    void Register(const QString& section, const QString& key, std::function<QString()> get,
                  std::function<bool(const QString&)> set);

    enum TLoadResult { lrMissing, lrLoaded, lrDamaged };
    // Gives every registered property its stored value, or its designed value when the
    // file, the key or the value is missing or unusable. Unknown keys are ignored.
    TLoadResult Load();
    // Writes every registered property. Does nothing (and answers true) while inactive.
    bool Save(QString* error = nullptr);
    // Gives every registered property its designed value.
    void RestoreDesigned();

    // Off after a reset: nothing is written at the next save.
    bool Active = true;
    QString FileName() const { return FFileName; }

private:
    struct TProperty {
        QString Section;
        QString Key;
        std::function<QString()> Get;
        std::function<bool(const QString&)> Set;
        QString Designed;
    };
    QString FFileName;
    QString FSection;
    std::vector<TProperty> FProperties;
};

// Setters for registered properties: an integer within a range, or "True" / "False"
// (the text BooleanText writes); other texts are refused.
std::function<bool(const QString&)> IntegerSetter(std::function<void(int)> set, int lowest, int highest);
std::function<bool(const QString&)> BooleanSetter(std::function<void(bool)> set);
QString BooleanText(bool value);

// The INI escaping of values: backslash, line breaks and tabs as \\, \n, \r, \t.
QString EscapeIniValue(const QString& value);
// The reverse; false for a dangling or unknown escape.
bool UnescapeIniValue(const QString& text, QString& value);
