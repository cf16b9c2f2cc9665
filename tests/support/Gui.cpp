#include "support/Gui.h"

#include "platform/runtime/Threads.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QThread>

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (condition())
            return true;
        if (timer.elapsed() > timeoutMs)
            return condition();
        ServePendingCalls();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::yieldCurrentThread();
    }
}

void Click(QObject* root, const QString& name) {
    QWidget* w = Get<QWidget>(root, name);
    if (!w)
        return;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        EXPECT_TRUE(button->isEnabled()) << name.toStdString() << " is disabled";
        button->click();
    } else {
        QTest::mouseClick(w, Qt::LeftButton);
    }
}

void TypeInto(QObject* root, const QString& name, const QString& text) {
    QWidget* w = Get<QWidget>(root, name);
    if (!w)
        return;
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, text);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentText(text);
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
        spin->selectAll();
        QTest::keyClicks(spin, text);
        spin->interpretText();
    } else {
        QTest::keyClicks(w, text);
    }
}

void Trigger(QObject* root, const QString& name) {
    QAction* action = root->findChild<QAction*>(name);
    ASSERT_NE(action, nullptr) << "no action named " << name.toStdString();
    EXPECT_TRUE(action->isEnabled()) << name.toStdString() << " is disabled";
    action->trigger();
}

TWhenShown::TWhenShown(QWidget* window, std::function<void()> action)
    : FWindow(window), FAction(std::move(action)) {
    FTimer.setInterval(5);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
        if (!FWindow || !FWindow->isVisible())
            return;
        FTimer.stop();
        FFired = true;
        FAction();
    });
    FTimer.start();
}

TWhenNamedShown::TWhenNamedShown(const QString& objectName, std::function<void(QWidget*)> action)
    : FName(objectName), FAction(std::move(action)) {
    FTimer.setInterval(5);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == FName && window->isVisible()) {
                FTimer.stop();
                FFired = true;
                FAction(window);
                return;
            }
    });
    FTimer.start();
}
