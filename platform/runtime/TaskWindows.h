#pragma once
// Long work in the GUI thread that leaves one window live: every other visible window of
// the application is disabled while it runs, and afterwards the windows are enabled again
// and the window that was active before is activated again, however the work ends.

#include <QPointer>
#include <QWidget>
#include <vector>

class TTaskWindowsDisabled {
public:
    // Disables every visible, enabled top-level window except `live`.
    explicit TTaskWindowsDisabled(QWidget* live);
    ~TTaskWindowsDisabled();
    TTaskWindowsDisabled(const TTaskWindowsDisabled&) = delete;
    TTaskWindowsDisabled& operator=(const TTaskWindowsDisabled&) = delete;

private:
    std::vector<QPointer<QWidget>> FDisabled;
    QPointer<QWidget> FActive;
};
