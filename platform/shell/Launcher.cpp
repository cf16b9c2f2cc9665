#include "platform/shell/Launcher.h"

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
            if (info.isFile() && info.isExecutable())
                return QProcess::startDetached(info.absoluteFilePath(), QProcess::splitCommand(parameters),
                                               directory.isEmpty() ? info.absolutePath() : directory);
            return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
        }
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
        process.start(args.takeFirst(), args);
        if (!process.waitForStarted())
            return -1;
        process.waitForFinished(-1);
        return process.exitCode();
    }
};

TDesktopLauncher gDesktop;
std::atomic<TLauncher*> gLauncher{nullptr};

} // namespace

TLauncher& Launcher() {
    TLauncher* l = gLauncher.load();
    return l ? *l : gDesktop;
}

void SetLauncher(TLauncher* launcher) { gLauncher = launcher; }

QString ResolveProgram(const QString& file, const QString& directory) {
    QString path = QDir::isRelativePath(file) && !directory.isEmpty() ? QDir(directory).filePath(file) : file;
    if (!QFileInfo::exists(path) && path.endsWith(".exe", Qt::CaseInsensitive)) {
        QString bare = path.left(path.size() - 4);
        if (QFileInfo::exists(bare))
            return bare;
    }
    return path;
}
