/*
 * Keeps a progress window up around one call into the CDDB client. RunCDDBExchange makes the
 * window, shows it and calls the exchange; the show and hide events start and stop the gauge's
 * timer, and a close sets the client's Aborted flag, the one signal that goes back to the client.
 */
#include "ripper/CDDBPro.h"

#include "platform/runtime/TaskWindows.h"
#include "ripper/MMCDDB.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

TCDDBProgress* CDDBProgress = nullptr;

TCDDBProgress::TCDDBProgress(TMMCDDB& cddb)
    : QWidget(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint), Label1(new QLabel(this)),
      Gauge(new QProgressBar(this)), btnCancel(new QPushButton("&Abort", this)), Timer(new QTimer(this)),
      FCDDB(cddb) {
    setObjectName("CDDBProgress");
    setWindowTitle("Connecting to " + cddb.Server);
    Label1->setObjectName("Label1");
    Gauge->setObjectName("Gauge");
    Gauge->setRange(0, 100);
    Gauge->setValue(0);
    Gauge->setTextVisible(false);
    btnCancel->setObjectName("btnCancel");
    Timer->setObjectName("Timer");
    Timer->setInterval(50);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Gauge);
    layout->addWidget(btnCancel, 0, Qt::AlignHCenter);
    connect(btnCancel, &QPushButton::clicked, this, &TCDDBProgress::btnCancelClick);
    connect(Timer, &QTimer::timeout, this, &TCDDBProgress::TimerTimer);
    resize(300, 110);
    CDDBProgress = this;
}

TCDDBProgress::~TCDDBProgress() {
    // A window made later may have taken the pointer over; it must not be cleared then.
    if (CDDBProgress == this)
        CDDBProgress = nullptr;
}

void TCDDBProgress::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TCDDBProgress::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    FormHide();
}

void TCDDBProgress::closeEvent(QCloseEvent* event) {
    FormClose();
    QWidget::closeEvent(event);
}

void TCDDBProgress::FormShow() {
    Timer->start();
}

void TCDDBProgress::FormHide() {
    Timer->stop();
}

void TCDDBProgress::TimerTimer() {
    // Twenty steps of 5 at 50 ms lead from 0 to 100; the tick after that starts again at 0.
    Gauge->setValue(Gauge->value() >= 100 ? 0 : Gauge->value() + 5);
}

void TCDDBProgress::btnCancelClick() {
    close();
}

void TCDDBProgress::FormClose() {
    // Nothing is stopped here: the exchange still has to return before RunCDDBExchange frees the
    // window.
    FCDDB.Aborted = true;
}

void RunCDDBExchange(TMMCDDB& cddb, const std::function<void()>& exchange) {
    const auto progress = std::make_unique<TCDDBProgress>(cddb);
    const TTaskWindowsDisabled others(progress.get());
    // Modal, so that it stays live also above a modal window that started the exchange.
    progress->setWindowModality(Qt::ApplicationModal);
    progress->show();
    // The exchange starts before control is back in the event loop, so the first paint is forced.
    progress->repaint();
    exchange();
}
