/*
 * Turns a label's mouse, hover and context-menu events into calls of optional handlers. The mouse
 * and hover overrides let QLabel handle the event first, then pass the matching handler to Fire,
 * which runs it through RunGuarded.
 */
#include "dvdrecorder/Image1X.h"

#include "platform/runtime/Application.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

namespace {
void Fire(const std::function<void()>& handler) {
    // Calling an empty std::function throws, so a handler nobody assigned is skipped.
    if (handler)
        RunGuarded(handler);
}
} // namespace

TImage1X::TImage1X(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
}

void TImage1X::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        Fire(OnMouseDown);
}

void TImage1X::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // The release is reported before the click, and also when the pointer has left the picture and
    // no click follows.
    Fire(OnMouseUp);
    // A click is a release over the picture.
    if (rect().contains(event->position().toPoint()))
        Fire(OnClick);
}

// Qt tells a disabled widget of the mouse too; a disabled picture stays quiet.
void TImage1X::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    if (isEnabled())
        Fire(OnEnter);
}

void TImage1X::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    if (isEnabled())
        Fire(OnExit);
}

void TImage1X::contextMenuEvent(QContextMenuEvent* event) {
    if (PopupMenu)
        PopupMenu->popup(event->globalPos());
    else
        QLabel::contextMenuEvent(event);
}
