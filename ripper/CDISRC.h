#pragma once
// The window shown while the ISRC codes of a disc are read: a gauge, the track being read
// and "Cancel". Cancel and closing the window both set the cancel flag the reading loop
// looks at.

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

class TCDISRCDlg : public QWidget {
public:
    explicit TCDISRCDlg(QWidget* parent = nullptr);

    QProgressBar* Gauge1;
    QLabel* Label1;
    QPushButton* btnCancel;
    bool Cancelled = false;

    void btnCancelClick();

protected:
    void closeEvent(QCloseEvent* event) override;
};
