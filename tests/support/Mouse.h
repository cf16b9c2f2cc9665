#pragma once
// Mouse events with the buttons held stated outright, for drags that a test drives step
// by step (the position is in the widget's coordinates).

#include <QEvent>
#include <QPoint>

class QWidget;

void SendMouse(QWidget* widget, QEvent::Type type, QPoint position, Qt::MouseButton button,
               Qt::MouseButtons buttons);
