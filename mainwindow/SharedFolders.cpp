/*
 * Looks up the user first because the second key's path is built from that name; an empty name
 * ends the search before that key is opened.
 */
#include "mainwindow/SharedFolders.h"

#include "platform/runtime/Registry.h"

QStringList NapsterSharedFolders() {
    TRegistry registry;
    registry.RootKey = HKEY_LOCAL_MACHINE;
    QString user;
    if (registry.OpenKey(QStringLiteral("\\Software\\Napster"), false)) {
        user = registry.ReadString(QStringLiteral("CurrentUser"));
        registry.CloseKey();
    }
    if (user.isEmpty() || !registry.OpenKey("\\Software\\Napster\\" + user + "\\Shared", false))
        return {};
    return registry.GetValueNames();
}
