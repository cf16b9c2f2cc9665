/*
 * Draws the start picture and runs the splash window over it. Two timers drive the window: one
 * closes it, the other walks the label through its texts by means of the global SplashStep. The
 * picture is painted in code, with the title shrunk to fit beside the disc.
 */
#include "mainwindow/splasher.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>

int SplashStep = 0;

// Shrinks in half-point steps and stops at 6 points even if the text is still too wide. A font
// sized in pixels reports a point size of -1 and comes back unchanged.
QFont FittingFont(QFont font, const QString& text, int width) {
    while (QFontMetrics(font).horizontalAdvance(text) > width && font.pointSizeF() > 6)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    return font;
}

namespace {
// The title and its edition left of the disc, each in a font that shows it whole.
void DrawTitle(QPainter& painter, int y, const QString& text, const QFont& font) {
    // The disc is centred at x 340 with radius 70, hence its edge at 270. Text ends by 30 + 235 =
    // 265, leaving 5 pixels free.
    constexpr int Left = 30, Room = 235; // the disc begins at x 270
    painter.setFont(FittingFont(font, text, Room));
    const QFontMetrics metrics(painter.font());
    // drawText takes the baseline, so the ascent is added to make y the top of the line.
    painter.drawText(Left, y + metrics.ascent(), text);
}
} // namespace

QPixmap SplashPicture() {
    QPixmap pixmap(437, 246);
    QPainter painter(&pixmap);
    QLinearGradient sky(0, 0, 0, 246);
    sky.setColorAt(0, QColor(12, 24, 48));
    sky.setColorAt(1, QColor(40, 80, 130));
    // A new pixmap has undefined content, so the gradient must cover all of it.
    painter.fillRect(pixmap.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(200, 210, 230), 2));
    painter.setBrush(QColor(230, 235, 245, 60));
    painter.drawEllipse(QPoint(340, 110), 70, 70);
    painter.drawEllipse(QPoint(340, 110), 12, 12);
    painter.setPen(Qt::white);
    DrawTitle(painter, 60, "MP3 Tarnwick Burn", QFont("Sans", 22, QFont::Bold));
    DrawTitle(painter, 100, "3.4 ZQ Edition", QFont("Sans", 11));
    return pixmap;
}

Tsplashy::Tsplashy(QWidget* owner) : QDialog(owner, Qt::FramelessWindowHint) {
    setObjectName("splashy");
    setFixedSize(437, 246);
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setPixmap(SplashPicture());
    Image1->adjustSize();
    Label1 = new QLabel("Loading engine presets", this);
    Label1->setObjectName("Label1");
    Label1->setAttribute(Qt::WA_TranslucentBackground);
    Label1->setStyleSheet("color: white; background: transparent;");
    Label1->move(62, 203);
    Label1->adjustSize();
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(10000);
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(900);
    connect(Timer1, &QTimer::timeout, this, &Tsplashy::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &Tsplashy::Timer2Timer);
    FormCreate();
    Timer1->start();
    Timer2->start();
    // On a 1920 by 1080 screen at the origin this gives (959, 539) - (218, 122) = (741, 417) for
    // the top left corner.
    if (QScreen* screen = this->screen())
        move(screen->geometry().center() - rect().center());
}

void Tsplashy::FormCreate() {
    // The counter is global and outlives a window, so each new splash starts it over before its
    // timers run.
    SplashStep = 0;
}

void Tsplashy::Timer1Timer() {
    close();
}

void Tsplashy::Timer2Timer() {
    // Steps 0 to 11 show as many dots as the step, so the first tick shows none. Steps 12 to 14
    // show the next text, and step 15 sets the last one and stops the timer.
    if (SplashStep <= 11) {
        Label1->setText("Loading engine presets" + QString(SplashStep, '.'));
        ++SplashStep;
    } else if (SplashStep <= 14) {
        Label1->setText("Preparing for build...");
        ++SplashStep;
    } else {
        Label1->setText("Preparing for build.....");
        Timer2->stop();
    }
    Label1->adjustSize();
}
