#pragma once
// A drop target for files dragged from a file manager: registered on a control, it takes
// drags that carry local files (text/uri-list) as copies and hands the files' paths on in
// the order they were dropped. Other drags are refused.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class TDropFileTarget : public QObject {
public:
    explicit TDropFileTarget(QObject* parent = nullptr);

    // Makes the control (or, for a scrolling control, its viewport) take file drops; a
    // control registered before is let go.
    void Register(QWidget* control);
    void Unregister();

    // The paths of the last drop, in drop order.
    QStringList Files;
    // Runs after each drop, with Files set.
    std::function<void()> OnDrop;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> FTarget;
};
