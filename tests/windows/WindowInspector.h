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

    // Looks at the window now (it must be visible), under its name or the one given (for a
    // window whose pages show one at a time).
    void Inspect(QWidget* window);
    void Inspect(QWidget* window, const QString& name);
    // Shows each hidden window the program made, looks at it and hides it again.
    void ShowEachHidden(const QSet<QString>& passOver = {});

    // From now on each window that shows is closed once looked at (ending the modal run of a
    // step that showed it), except those named.
    void CloseEachShown(const QSet<QString>& keep) {
        FClose = true;
        FKeep = keep;
    }

    // "window: what is wrong", one line per fault, for every window looked at.
    QStringList Faults() const { return FFaults; }
    // The windows looked at, by name.
    QStringList Seen() const { return FSeen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStringList FFaults, FSeen;
    QString FFolder;
    bool FClose = false;
    QSet<QString> FKeep;
};

// The name a window goes by in the faults and pictures: its object name, else its class.
QString WindowName(const QWidget* window);
