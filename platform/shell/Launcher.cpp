/*
 * Routes requests to open, run or show a file to the installed launcher, or to the desktop's when
 * none is installed. Open looks for the name on the disk, starts a program, opens anything else
 * with its application, and tries a name it cannot find as an address. Properties go to the file
 * manager over D-Bus, with a window of the program's own as the fallback.
 */
#include "platform/shell/Launcher.h"

#include "platform/runtime/Dialogs.h"
#include "platform/shell/FileProperties.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <atomic>

namespace {

class TDesktopLauncher : public TLauncher {
public:
    bool Open(const QString& file, const QString& parameters, const QString& directory) override {
        if (file.isEmpty())
            return false;
        QString path = ResolveProgram(file, directory);
        QFileInfo info(path);
        if (info.exists()) {
            // Folders carry the execute bit as well, hence the test for a plain file.
            if (info.isFile() && info.isExecutable())
                return QProcess::startDetached(info.absoluteFilePath(), QProcess::splitCommand(parameters),
                                               directory.isEmpty() ? info.absolutePath() : directory);
            return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
        }
        // Tests the name as given, because path may hold the address joined to the directory.
        if (file.contains("://") || file.startsWith("www.", Qt::CaseInsensitive) ||
            file.startsWith("mailto:", Qt::CaseInsensitive))
            return QDesktopServices::openUrl(QUrl::fromUserInput(file));
        return false;
    }

    int RunAndWait(const QString& commandLine) override {
        QStringList args = QProcess::splitCommand(commandLine);
        if (args.isEmpty())
            return -1;
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        // start takes the list by reference, so it sees the arguments without the program's name.
        process.start(args.takeFirst(), args);
        if (!process.waitForStarted())
            return -1;
        // -1 waits without limit; the default gives up after 30 seconds.
        process.waitForFinished(-1);
        return process.exitCode();
    }

    bool ShowProperties(const QString& path) override {
        QFileInfo info(path);
        if (!info.exists())
            return false;
        if (!ShowInFileManager(info.absoluteFilePath())) {
            // Without a parent the window frees itself on closing, and it does not count among the
            // windows that keep the application running.
            auto* window = new TFilePropertiesDialog(info.absoluteFilePath());
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->setAttribute(Qt::WA_QuitOnClose, false);
            window->show();
        }
        return true;
    }

private:
    // The desktop's file manager shows its own properties window when it offers one.
    static bool ShowInFileManager(const QString& path) {
        const QString service = QStringLiteral("org.freedesktop.FileManager1");
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface())
            return false;
        // An activatable service counts too: it is not running yet, but the call starts it.
        if (!bus.interface()->isServiceRegistered(service).value() &&
            !bus.interface()->activatableServiceNames().value().contains(service))
            return false;
        QDBusMessage call = QDBusMessage::createMethodCall(service, "/org/freedesktop/FileManager1", service,
                                                           "ShowItemProperties");
        call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
        // Blocks for at most five seconds; an error or a timeout brings up the fallback window.
        return bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    }
};

TDesktopLauncher gDesktop;
// Null stands for gDesktop; only the pointer is kept, so an installed launcher must outlive its
// use.
std::atomic<TLauncher*> gLauncher{nullptr};

} // namespace

TLauncher& Launcher() {
    TLauncher* l = gLauncher.load();
    return l ? *l : gDesktop;
}

void SetLauncher(TLauncher* launcher) {
    gLauncher = launcher;
}

bool OpenForUser(const QString& file, const QString& directory) {
    if (Launcher().Open(file, QString(), directory))
        return true;
    MessageDlg("Unable to open " + file + ".  No web browser or file manager could be started for it.",
               mtError, mbOK);
    return false;
}

QString ResolveProgram(const QString& file, const QString& directory) {
    QString path = QDir::isRelativePath(file) && !directory.isEmpty() ? QDir(directory).filePath(file) : file;
    // "Tool.exe" in "/opt/demo" gives "/opt/demo/Tool" when only that exists; when neither does,
    // the name keeps its ending.
    if (!QFileInfo::exists(path) && path.endsWith(".exe", Qt::CaseInsensitive)) {
        QString bare = path.left(path.size() - 4);
        if (QFileInfo::exists(bare))
            return bare;
    }
    return path;
}
