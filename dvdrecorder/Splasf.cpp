/*
 * Shows a frameless window over a picture painted at run time and drives it with two timers. The
 * constructor builds the widgets and starts both timers, so the time runs from construction, not
 * from showing. Timer2Timer rewrites the text at each tick until Timer1Timer closes the window.
 */
#include "dvdrecorder/Splasf.h"

#include "platform/runtime/ClockTimer.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QScreen>

int SplashTicks = 0;

namespace {
const QString LoadingText = QStringLiteral("Loading Engine");

QPixmap SplashPicture() {
    // The size has to match the window's fixed size in TSplashC. A new pixmap's pixels are
    // undefined, so the background fill must cover it all before anything else is drawn.
    QPixmap pixmap(437, 233);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient night(0, 0, 0, 233);
    night.setColorAt(0, QColor(8, 10, 28));
    night.setColorAt(1, QColor(52, 30, 86));
    painter.fillRect(pixmap.rect(), night);
    // A disc catching the light on the right.
    QRadialGradient shine(QPointF(330, 95), 80, QPointF(300, 70));
    shine.setColorAt(0, QColor(235, 240, 255));
    shine.setColorAt(0.5, QColor(150, 170, 230));
    shine.setColorAt(1, QColor(70, 60, 140));
    painter.setPen(QPen(QColor(210, 215, 240), 2));
    painter.setBrush(shine);
    painter.drawEllipse(QPoint(330, 100), 75, 75);
    // The hole repeats the background's top colour and is drawn after the disc, so that it covers
    // the middle.
    painter.setBrush(QColor(8, 10, 28));
    painter.drawEllipse(QPoint(330, 100), 12, 12);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("Sans"), 26, QFont::Bold));
    painter.drawText(QRect(24, 40, 220, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Solvane"));
    painter.setFont(QFont(QStringLiteral("Sans"), 10));
    painter.drawText(QRect(26, 92, 220, 24), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("DVD Audio Recorder"));
    return pixmap;
}
} // namespace

TSplashC::TSplashC(QWidget* owner) : QDialog(owner, Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("SplashC"));
    setFixedSize(437, 233);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(SplashPicture());
    Image1->setGeometry(rect());
    // Created after Image1, so it lies above the picture; the dialog owns and deletes both labels.
    Label1 = new QLabel(LoadingText + QStringLiteral(".."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(QFont(QStringLiteral("Sans"), 8));
    Label1->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // Room for the most dots the label shows before the window closes.
    Label1->setGeometry(24, 200, 200, QFontMetrics(Label1->font()).height() + 2);
    Timer1 = new TClockTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(7000);
    Timer2 = new TClockTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(900);
    connect(Timer1, &TClockTimer::timeout, this, &TSplashC::Timer1Timer);
    connect(Timer2, &TClockTimer::timeout, this, &TSplashC::Timer2Timer);
    // The count is global, so a second splash would otherwise begin with the dots of the one
    // before.
    SplashTicks = 0;
    Timer1->start();
    Timer2->start();
    if (QScreen* screen = this->screen())
        move(screen->geometry().center() - rect().center());
}

// A closed splash ticks no more, even when both timers fell due at once.
void TSplashC::Timer1Timer() {
    Timer1->stop();
    Timer2->stop();
    close();
}

void TSplashC::Timer2Timer() {
    // Tick 1 writes two dots, the same as the starting text, and tick 2 writes three. With ticks
    // on time, seven fit into the 7000 ms (7 * 900 = 6300), which ends at eight dots.
    ++SplashTicks;
    Label1->setText(LoadingText + QString(SplashTicks + 1, QLatin1Char('.')));
}
