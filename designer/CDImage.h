#pragma once
// A picture on a label object, stretched over the control. Its selection is not drawn;
// selecting it points the designer's picture processor at it.

#include "designer/DesignControl.h"

#include <QImage>

class TCDImage : public TDesignControl {
    Q_OBJECT

public:
    explicit TCDImage(QWidget* parent = nullptr);

    QImage Picture() const { return FPicture; }
    void SetPicture(const QImage& picture);

protected:
    void Selecting() override;
    void Deselecting() override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage FPicture;
};
