/*
 * Builds a single mouse event without modifier keys and delivers it directly, so the widget has
 * handled it when SendMouse returns.
 */
#include "support/Mouse.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

void SendMouse(QWidget* widget, QEvent::Type type, QPoint position, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(position), widget->mapToGlobal(QPointF(position)), button, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}
