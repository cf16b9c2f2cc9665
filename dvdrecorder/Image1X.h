#pragma once
// A picture that acts as a button: it is pressed, released and clicked with the mouse,
// tells when the mouse enters and leaves it while it is enabled, and opens its popup menu
// on a right click.

#include <QLabel>
#include <functional>

class QMenu;

class TImage1X : public QLabel {
public:
    explicit TImage1X(QWidget* parent = nullptr);

    // The menu a right click opens; nullptr for none.
    QMenu* PopupMenu = nullptr;

    std::function<void()> OnClick, OnMouseDown, OnMouseUp, OnEnter, OnExit;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};
