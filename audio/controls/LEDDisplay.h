#pragma once
// A text display drawn like a row of LED digits: a fixed number of character cells, light
// characters on a dark face. OnMouseDown fires when it is pressed.

#include <QFrame>
#include <functional>

class TLEDDisplay : public QFrame {
public:
    explicit TLEDDisplay(int digits, const QString& text = {}, QWidget* parent = nullptr);

    QString Text() const { return FText; }
    void SetText(const QString& value);
    int Digits() const { return FDigits; }

    std::function<void()> OnMouseDown;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int FDigits;
    QString FText;
};
