#pragma once
// A label that keeps its whole text and shows what fits, with an ellipsis in the middle.

#include <QLabel>

class TEllipsisLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override;
};
