/*
 * Maps registry keys and values onto a QSettings INI file: root name, key path and value name are
 * joined with "/" into one settings key. OpenKey sets the path that the value methods work on;
 * without an open key, reads give empty or zero results and writes are dropped. RootKey is
 * consulted at each access, so changing it while a key is open moves the same path under the other
 * root. Changes are synced to the file when a key is created or closed and when the object is
 * destroyed.
 */
#include "platform/runtime/Registry.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString RootName(HKEY root) {
    switch (root) {
    case HKEY_CLASSES_ROOT:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_CURRENT_USER:
        return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY_LOCAL_MACHINE:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    case HKEY_USERS:
        return QStringLiteral("HKEY_USERS");
    }
    return {};
}

// Value names may hold "/" and "\" (folder names are value names); the INI file keeps
// them escaped so they are not taken as groups.
QString EncodeName(QString name) {
    // "%" goes first, or the percent signs added by the other two would be escaped again.
    // "C:\Music" becomes "C:%5CMusic".
    return name.replace('%', "%25").replace('/', "%2F").replace('\\', "%5C");
}

QString DecodeName(QString name) {
    // The reverse order, "%25" last: a name that really holds "%2F" is stored as "%252F" and must
    // come back as "%2F", not "/".
    return name.replace("%2F", "/").replace("%5C", "\\").replace("%25", "%");
}

// Gives each key one spelling, without leading, trailing or doubled separators:
// "\Software\Napster\" becomes "Software/Napster". Letter case is kept.
QString Normalise(QString key) {
    key.replace('\\', '/');
    QStringList parts = key.split('/', Qt::SkipEmptyParts);
    return parts.join('/');
}
} // namespace

namespace {
QString gFileName;
} // namespace

// The name is read when a TRegistry is constructed, so objects that already exist stay with their
// file.
void TRegistry::SetFileName(const QString& fileName) {
    gFileName = fileName;
}

QString TRegistry::FileName() {
    if (!gFileName.isEmpty())
        return gFileName;
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/tarnwick";
    QDir().mkpath(dir);
    return dir + "/registry.ini";
}

TRegistry::TRegistry() : FSettings(std::make_unique<QSettings>(FileName(), QSettings::IniFormat)) {}

TRegistry::~TRegistry() {
    FSettings->sync();
}

QString TRegistry::Group(const QString& key) const {
    QString path = Normalise(key);
    return RootName(RootKey) + (path.isEmpty() ? QString() : "/" + path);
}

bool TRegistry::KeyExists(const QString& key) const {
    QString full =
        key.startsWith('\\') || key.startsWith('/') || !FOpen ? Normalise(key) : Normalise(FPath + "/" + key);
    QString group = Group(full);
    const QStringList keys = FSettings->allKeys();
    // The added "/" keeps "Software/Nap" from matching "Software/Napster". A key exists as soon as
    // anything is stored below it, be it a value, a subkey or the marker.
    for (const QString& k : keys)
        if (k.startsWith(group + "/"))
            return true;
    return FSettings->value(group + "/.key").isValid();
}

bool TRegistry::OpenKey(const QString& key, bool canCreate) {
    QString full =
        key.startsWith('\\') || key.startsWith('/') || !FOpen ? Normalise(key) : Normalise(FPath + "/" + key);
    // The leading backslash marks the path as complete; without it KeyExists would append it to
    // the open key once more. An empty path is the root, which always exists.
    bool exists = full.isEmpty() || KeyExists("\\" + full);
    // A failed open leaves the key that was open before as it is.
    if (!exists && !canCreate)
        return false;
    if (!exists) {
        // An INI file has no empty groups, so a marker value named ".key" makes a new key exist
        // before it has values.
        FSettings->setValue(Group(full) + "/.key", true);
        FSettings->sync();
    }
    FPath = full;
    FOpen = true;
    return true;
}

void TRegistry::CloseKey() {
    FSettings->sync();
    FPath.clear();
    FOpen = false;
}

bool TRegistry::ValueExists(const QString& name) const {
    return FOpen && FSettings->contains(Group(FPath) + "/" + EncodeName(name));
}

QStringList TRegistry::GetValueNames() const {
    QStringList names;
    if (!FOpen)
        return names;
    // The group prefixes every later access to the settings, so it must be ended before other
    // methods use their full paths.
    FSettings->beginGroup(Group(FPath));
    // Direct values only, with the marker left out and the names turned back from their escaped
    // form.
    for (const QString& k : FSettings->childKeys())
        if (k != ".key")
            names << DecodeName(k);
    FSettings->endGroup();
    return names;
}

QStringList TRegistry::GetKeyNames() const {
    QStringList names;
    if (!FOpen)
        return names;
    FSettings->beginGroup(Group(FPath));
    names = FSettings->childGroups();
    FSettings->endGroup();
    return names;
}

bool TRegistry::DeleteValue(const QString& name) {
    if (!ValueExists(name))
        return false;
    FSettings->remove(Group(FPath) + "/" + EncodeName(name));
    return true;
}

QString TRegistry::ReadString(const QString& name) const {
    return FOpen ? FSettings->value(Group(FPath) + "/" + EncodeName(name)).toString() : QString();
}

void TRegistry::WriteString(const QString& name, const QString& value) {
    if (FOpen)
        FSettings->setValue(Group(FPath) + "/" + EncodeName(name), value);
}

int TRegistry::ReadInteger(const QString& name) const {
    // A value that is missing or not a number gives 0, so ReadBool answers false for it.
    return FOpen ? FSettings->value(Group(FPath) + "/" + EncodeName(name)).toInt() : 0;
}

void TRegistry::WriteInteger(const QString& name, int value) {
    if (FOpen)
        FSettings->setValue(Group(FPath) + "/" + EncodeName(name), value);
}

bool TRegistry::ReadBool(const QString& name) const {
    return ReadInteger(name) != 0;
}

void TRegistry::WriteBool(const QString& name, bool value) {
    WriteInteger(name, value ? 1 : 0);
}

QByteArray TRegistry::ReadBinaryData(const QString& name) const {
    return FOpen ? FSettings->value(Group(FPath) + "/" + EncodeName(name)).toByteArray() : QByteArray();
}

void TRegistry::WriteBinaryData(const QString& name, const QByteArray& value) {
    if (FOpen)
        FSettings->setValue(Group(FPath) + "/" + EncodeName(name), value);
}
