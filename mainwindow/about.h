#pragma once
// The about box: the program's picture, its version and credits, the legal text, and Ok.
// A window of its own that stays on top, centred on the desktop, and frees itself when
// closed; it never keeps the program running.

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class Taboutx : public QWidget {
    Q_OBJECT
public:
    explicit Taboutx(QWidget* owner = nullptr);
    ~Taboutx() override;

    // Components, by their names.
    QLabel* Image1;
    QLabel* Label1;                   // the version
    QLabel *Label2, *Label3, *Label4; // credits
    QPlainTextEdit* Memo1;            // the legal text
    QPushButton* Button1;

    void Button1Click();
};

// The about box while it is open.
extern Taboutx* aboutx;
