#pragma once
// Looks at every top-level window of the program as it shows, the way a user would on the
// screen the test runs with: is it wholly on the screen, does a window that stays on top
// hide it, does a dialog open on its owner, and does every label, button, group and
// column title, and its own title, show its text whole. A picture of each window goes to
// the folder TARNWICK_ARTEFACTS names, when set.

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

class QWidget;

class TWindowInspector : public QObject {
public:
    TWindowInspector();
    ~TWindowInspector() override;

    // Looks at the window now (it must be visible).
    void Inspect(QWidget* window);
    // Shows each hidden window the program made, looks at it and hides it again.
    void ShowEachHidden(const QSet<QString>& passOver = {});

    // "window: what is wrong", one line per fault, for every window looked at.
    QStringList Faults() const { return FFaults; }
    // The windows looked at, by name.
    QStringList Seen() const { return FSeen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStringList FFaults, FSeen;
    QString FFolder;
};

// The name a window goes by in the faults and pictures: its object name, else its class.
QString WindowName(const QWidget* window);
