#pragma once
// The window shown while the CDDB client talks to its server: the client's last state,
// a gauge that sweeps once a second, and "&Abort". Closing it (which "&Abort" does) tells
// the client to give the exchange up.

#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TMMCDDB;

class TCDDBProgress : public QWidget {
public:
    explicit TCDDBProgress(TMMCDDB& cddb);
    ~TCDDBProgress() override;

    QLabel* Label1;
    QProgressBar* Gauge;
    QPushButton* btnCancel;
    QTimer* Timer;

    void FormShow();
    void FormHide();
    void TimerTimer();
    void btnCancelClick();
    void FormClose();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TMMCDDB& FCDDB;
};

// The progress window of the exchange that runs; null when none does.
extern TCDDBProgress* CDDBProgress;

// Runs one exchange of the client (a lookup, the sites query) with its progress window as
// the only live window; the other windows come back, with the one that was active, and the
// progress window is freed however the exchange ends.
void RunCDDBExchange(TMMCDDB& cddb, const std::function<void()>& exchange);
