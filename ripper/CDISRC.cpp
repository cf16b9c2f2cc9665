/*
 * Builds the window shown during the reading of ISRC codes and turns both ways of giving up into
 * one flag, which nothing here sets back to false.
 */
#include "ripper/CDISRC.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TCDISRCDlg::TCDISRCDlg(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), Gauge1(new QProgressBar(this)),
      Label1(new QLabel(this)), btnCancel(new QPushButton("Cancel", this)) {
    setObjectName("CDISRCDlg");
    setWindowTitle("Read ISRC-Codes");
    Gauge1->setObjectName("Gauge1");
    Gauge1->setRange(0, 100);
    Gauge1->setFormat("Reading...");
    Label1->setObjectName("Label1");
    btnCancel->setObjectName("btnCancel");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Gauge1);
    layout->addWidget(Label1);
    layout->addWidget(btnCancel, 0, Qt::AlignHCenter);
    connect(btnCancel, &QPushButton::clicked, this, &TCDISRCDlg::btnCancelClick);
}

void TCDISRCDlg::btnCancelClick() {
    // The window stays open after this; the flag is all that the button changes.
    Cancelled = true;
}

void TCDISRCDlg::closeEvent(QCloseEvent* event) {
    // Set before the base class handles the close.
    Cancelled = true;
    QWidget::closeEvent(event);
}
