/*
 * Asks the session bus's screen saver service to hold off, and later to release, with blocking
 * calls that wait at most three seconds each. The cookie and the connection name are meaningful
 * only while gInhibited is true.
 */
#include "platform/shell/ScreenSaver.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

namespace {
const char* const Service = "org.freedesktop.ScreenSaver";
const char* const Path = "/org/freedesktop/ScreenSaver";
const char* const Interface = "org.freedesktop.ScreenSaver";
const int TimeoutMs = 3000;

bool gInhibited = false;
unsigned gCookie = 0;
QString gConnection; // the connection the cookie belongs to

QDBusMessage Call(const QDBusConnection& bus, const char* method, const QVariantList& args) {
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, method);
    call.setArguments(args);
    return bus.call(call, QDBus::Block, TimeoutMs);
}
} // namespace

void SetScreenSaverActive(bool active) {
    if (active) {
        if (!gInhibited)
            return;
        // Cleared before the call, so a release that fails is not tried again and the next hold
        // asks for a new cookie.
        gInhibited = false;
        // Looks up the connection already open under that name; it does not open one.
        QDBusConnection bus(gConnection);
        if (bus.isConnected())
            Call(bus, "UnInhibit", {gCookie});
        return;
    }
    if (gInhibited)
        return;
    // A connection of our own per bus address, so that a session bus that appears
    // later (or a test's private one) is found.
    QString name = "tarnwick-screensaver " + qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    if (!bus.isConnected()) {
        // Qt keeps a connection under its name, so the failed one is dropped to let a later call
        // connect afresh.
        QDBusConnection::disconnectFromBus(name);
        return;
    }
    QDBusMessage reply = Call(
        bus, "Inhibit", {QCoreApplication::applicationName(), QStringLiteral("Writing or reading a disc")});
    // An error or timeout leaves gInhibited false, so the next call with false asks again.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return;
    gCookie = reply.arguments().constFirst().toUInt();
    gConnection = name;
    gInhibited = true;
}
