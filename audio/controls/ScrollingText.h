#pragma once
// A line of text that runs through its box from right to left, over and over, while it is
// shown and holds text.

#include <QTimer>
#include <QWidget>

class TScrollingText : public QWidget {
public:
    explicit TScrollingText(QWidget* parent = nullptr);

    QString Text() const { return FText; }
    // A new text starts again at the right edge; an empty one stops the run.
    void SetText(const QString& value);
    // Where the text's left edge stands, in pixels from the box's left edge.
    int Offset() const { return FOffset; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Step();
    void UpdateTimer();

    QString FText;
    int FOffset = 0;
    QTimer FTimer;
};
