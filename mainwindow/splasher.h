#pragma once
// The splash window shown while the program starts: a picture and a label that counts
// up "Loading engine presets" with dots, closing itself after ten seconds.

#include <QDialog>
#include <QFont>
#include <QPixmap>

class QLabel;
class QTimer;

// The step counter of the label sequence, 0 to 15.
extern int SplashStep;

// The font, made smaller where needed, in which the text is at most width pixels wide.
QFont FittingFont(QFont font, const QString& text, int width);

// The program's picture: its title beside a disc, 437 by 246 pixels.
QPixmap SplashPicture();

class Tsplashy : public QDialog {
    Q_OBJECT
public:
    explicit Tsplashy(QWidget* owner = nullptr);

    QLabel* Image1;
    QLabel* Label1;
    QTimer* Timer1; // closes the window
    QTimer* Timer2; // advances the label

    void FormCreate();
    void Timer1Timer();
    void Timer2Timer();
};
