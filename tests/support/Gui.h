#pragma once
// Driving windows the way a user does: find a component by its name, click it, type
// into it, and wait for something to happen (never by sleeping a fixed time).

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

#include "support/QtPrinters.h"

class QProgressBar;

// Waits, serving events and workers' synchronous calls, until the condition holds or
// the deadline passes. Returns the condition's last value.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

// The child of root with that object name (root itself when it has the name), or nullptr.
template <class T = QWidget> T* Find(QObject* root, const QString& name) {
    if (root->objectName() == name)
        if (T* self = qobject_cast<T*>(root))
            return self;
    return root->findChild<T*>(name);
}

// Finds the component; a missing component fails the test.
template <class T = QWidget> T* Get(QObject* root, const QString& name) {
    T* w = Find<T>(root, name);
    EXPECT_NE(w, nullptr) << "no component named " << name.toStdString();
    return w;
}

// Clicks a button (or any widget, with the mouse at its centre).
void Click(QObject* root, const QString& name);
// Replaces the text of a line edit, combo box or spin box as typing would.
void TypeInto(QObject* root, const QString& name, const QString& text);
// Triggers the menu item or action with that name.
void Trigger(QObject* root, const QString& name);

// Acts once on a window as soon as it shows, for windows shown modally by the step under
// test. The window's show event posts the action to the loop that runs while the window is
// up (a modal window's own run, or the events the step serves), so it runs inside that run
// and never while show() is still under way; a window that goes before that is not acted on.
// Stops watching when destroyed.
class TWhenShown : public QObject {
public:
    TWhenShown(QWidget* window, std::function<void()> action);
    bool Fired() const { return FFired; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Post();

    QPointer<QWidget> FWindow;
    std::function<void()> FAction;
    bool FFired = false;
};

// Acts once on the first window with that object name as soon as it shows (as TWhenShown
// does), for windows that the step under test creates itself (so they cannot be named
// beforehand). Stops watching when destroyed.
class TWhenNamedShown : public QObject {
public:
    TWhenNamedShown(const QString& objectName, std::function<void(QWidget*)> action);
    bool Fired() const { return FFired; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Post(QWidget* window);

    QString FName;
    std::function<void(QWidget*)> FAction;
    bool FFired = false;
};

// For steps that move a gauge while they serve events: calls look from the event loop after
// each move of the gauge, until it returns true (it acted). The moves are the window's own
// steps, so a state the step passes through is seen however slow the machine is. A look may
// serve events itself; moves meanwhile are not looked at.
void AtEachGaugeMove(QProgressBar* gauge, std::function<bool()> look);
