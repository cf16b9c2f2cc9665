#include "platform/runtime/Title.h"

#include "platform/runtime/Threads.h"

#include <QCoreApplication>
#include <mutex>

namespace {
std::mutex gTitleMutex;
QString gTitle;
std::function<void(const QString&)> gListener;
} // namespace

QString ApplicationTitle() {
    std::lock_guard lock(gTitleMutex);
    return gTitle;
}

void SetApplicationTitle(const QString& title) {
    {
        std::lock_guard lock(gTitleMutex);
        if (gTitle == title)
            return;
        gTitle = title;
    }
    if (!QCoreApplication::instance())
        return;
    // Shown asynchronously: a worker must not wait for the window system to set a title.
    // It is not Qt's display name, which the window system would append to the caption of
    // every window.
    PostToGuiThread([] {
        QString t = ApplicationTitle();
        std::function<void(const QString&)> listener;
        {
            std::lock_guard lock(gTitleMutex);
            listener = gListener;
        }
        if (listener)
            listener(t);
    });
}

void SetApplicationTitleListener(std::function<void(const QString&)> listener) {
    std::lock_guard lock(gTitleMutex);
    gListener = std::move(listener);
}
