/*
 * Checks on a private D-Bus session bus that SetScreenSaverActive holds the screen saver off with
 * one Inhibit and lets it go with the cookie it was given. A test starts dbus-daemon, points
 * DBUS_SESSION_BUS_ADDRESS at it and may then register a double of the service, whose record of
 * calls is compared at the end. The bus must be up before the service can connect to its address.
 */
#include "platform/shell/ScreenSaver.h"
#include "support/Gui.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <mutex>

namespace {
// The desktop's screen saver service, as a test double on a private bus. It runs in a
// thread of its own, since the calls it answers block the GUI thread.
class TFakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList Calls() const {
        std::lock_guard lock(FMutex);
        return FCalls;
    }
public slots:
    // The fixed cookie must come back in UnInhibit, which shows that the caller kept the reply; a
    // missing reason changes the recorded text and fails the comparison.
    uint Inhibit(const QString& application, const QString& reason) {
        std::lock_guard lock(FMutex);
        FCalls << "Inhibit " + application + (reason.isEmpty() ? " (no reason)" : "");
        return 4711;
    }
    void UnInhibit(uint cookie) {
        std::lock_guard lock(FMutex);
        FCalls << "UnInhibit " + QString::number(cookie);
    }

private:
    // The slots append on FThread while the test reads from its own thread.
    mutable std::mutex FMutex;
    QStringList FCalls;
};

class ScreenSaver : public ::testing::Test {
protected:
    // The saver is switched on first, while bus and service still answer, so that a hold left by a
    // failed test does not reach the next one.
    void TearDown() override {
        SetScreenSaverActive(true);
        if (FThread.isRunning()) {
            FThread.quit();
            FThread.wait();
        }
        if (FDaemon.state() != QProcess::NotRunning) {
            FDaemon.kill();
            FDaemon.waitForFinished();
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", FOldAddress);
    }
    // Starts a private session bus and points the program at it.
    bool StartBus() {
        FDaemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        // The daemon prints its address as one line, so a readable line also means there is an
        // address to use.
        if (!FDaemon.waitForStarted() || !WaitUntil([&] { return FDaemon.canReadLine(); }))
            return false;
        FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", FAddress.toUtf8());
        return true;
    }
    bool StartService() {
        FFake.moveToThread(&FThread);
        FThread.start();
        QDBusConnection bus = QDBusConnection::connectToBus(FAddress, "fake-screensaver");
        return bus.registerObject("/org/freedesktop/ScreenSaver", &FFake, QDBusConnection::ExportAllSlots) &&
               bus.registerService("org.freedesktop.ScreenSaver");
    }

    QByteArray FOldAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    QProcess FDaemon;
    QString FAddress;
    QThread FThread;
    TFakeScreenSaver FFake;
};
} // namespace

TEST_F(ScreenSaver, IsHeldOffOnceAndReleasedWithItsCookie) {
    ASSERT_TRUE(StartBus());
    ASSERT_TRUE(StartService());
    SetScreenSaverActive(false);
    // The repeated calls must add nothing to the record.
    SetScreenSaverActive(false);
    SetScreenSaverActive(true);
    SetScreenSaverActive(true);
    QString app = QCoreApplication::applicationName();
    EXPECT_EQ(FFake.Calls(), (QStringList{"Inhibit " + app, "UnInhibit 4711"}));
    FThread.quit();
    FThread.wait();
    FFake.moveToThread(QThread::currentThread());
}

TEST_F(ScreenSaver, WithoutTheServiceOrABusNothingHappens) {
    ASSERT_TRUE(StartBus()); // a bus without a screen saver service
    SetScreenSaverActive(false);
    SetScreenSaverActive(true);
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    SetScreenSaverActive(false);
    SetScreenSaverActive(true);
}

#include "ScreenSaverTest.moc"
