#pragma once
// The registry the programs read and write, kept in an INI file under the user's
// configuration folder ("tarnwick/registry.ini"). Keys are paths below a root key, as
// on Windows: "\Software\Napster" under HKEY_LOCAL_MACHINE.

#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

enum class HKEY { HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS };
using enum HKEY;

class TRegistry {
public:
    TRegistry();
    ~TRegistry();

    HKEY RootKey = HKEY_CURRENT_USER;

    // Opens a key, relative to the open key unless it starts with "\"; creates it when
    // allowed. False when it does not exist and may not be created.
    bool OpenKey(const QString& key, bool canCreate);
    void CloseKey();
    QString CurrentPath() const { return FPath; }
    bool KeyExists(const QString& key) const;

    bool ValueExists(const QString& name) const;
    QStringList GetValueNames() const;
    QStringList GetKeyNames() const;
    bool DeleteValue(const QString& name);

    QString ReadString(const QString& name) const;
    void WriteString(const QString& name, const QString& value);
    int ReadInteger(const QString& name) const; // 0 when missing
    void WriteInteger(const QString& name, int value);
    bool ReadBool(const QString& name) const;
    void WriteBool(const QString& name, bool value);
    // Binary values; empty when missing.
    QByteArray ReadBinaryData(const QString& name) const;
    void WriteBinaryData(const QString& name, const QByteArray& value);

    // The file behind every key (tests point it elsewhere through QStandardPaths' test mode).
    static QString FileName();
    // Keeps the keys in another file (empty: the user's own again), for tests that run
    // side by side.
    static void SetFileName(const QString& fileName);

private:
    QString Group(const QString& key) const;
    std::unique_ptr<QSettings> FSettings;
    QString FPath; // the open key, without its root; empty when none is open
    bool FOpen = false;
};
