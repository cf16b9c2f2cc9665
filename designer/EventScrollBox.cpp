/*
 * Keeps a hand-sized content widget inside a scroll area and reports scrolling and mouse moves
 * through optional callbacks. One event filter watches the content, the viewport and the content's
 * direct child widgets: changes in children refit the content, and a viewport resize also centres
 * the label objects again. Mouse positions are handed out in viewport coordinates, whichever
 * widget they came from.
 */
#include "designer/EventScrollBox.h"

#include "designer/LabelObject.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QScrollBar>

TEventScrollBox::TEventScrollBox(QWidget* parent) : QScrollArea(parent), FContent(new QWidget) {
    // Without tracking, moves would arrive only while a button is held.
    FContent->setMouseTracking(true);
    FContent->installEventFilter(this);
    viewport()->setMouseTracking(true);
    viewport()->installEventFilter(this);
    setWidget(FContent);
    // The scroll area must not resize the content itself, because FitContent decides its size.
    setWidgetResizable(false);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { Scrolled(OnScrollHorz); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { Scrolled(OnScrollVert); });
    FitContent();
}

TEventScrollBox* TEventScrollBox::Of(const QWidget* child) {
    if (!child || !child->parentWidget())
        return nullptr;
    // content → viewport → scroll box
    const QWidget* viewport = child->parentWidget()->parentWidget();
    auto* box = viewport ? qobject_cast<TEventScrollBox*>(viewport->parentWidget()) : nullptr;
    // Depth alone is not enough: the parent must be the very content widget of the box that was
    // found.
    return box && box->FContent == child->parentWidget() ? box : nullptr;
}

QSize TEventScrollBox::ClientSize() const {
    return viewport()->size();
}

void TEventScrollBox::ScrollToOrigin() {
    // The flag silences the handlers while both bars move. Each then runs exactly once, after both
    // are at 0; otherwise the horizontal handler could run while the vertical bar still had its
    // old value.
    FQuiet = true;
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    FQuiet = false;
    if (OnScrollHorz)
        OnScrollHorz();
    if (OnScrollVert)
        OnScrollVert();
}

void TEventScrollBox::ContentMouseMove(const QPoint& contentPos) {
    if (OnMouseMove) {
        // With the content scrolled 30 pixels to the right, content x 50 is reported as 20.
        const QPoint p = FContent->mapTo(viewport(), contentPos);
        OnMouseMove(p.x(), p.y());
    }
}

void TEventScrollBox::Scrolled(const std::function<void()>& handler) {
    if (!FQuiet && handler)
        handler();
}

// Events are watched but not consumed: each one goes on to the base class at the end.
bool TEventScrollBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FContent) {
        if (event->type() == QEvent::ChildAdded) {
            // Children's moves and resizes reach only the children; watch them to fit.
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                child->installEventFilter(this);
            FitContent();
        } else if (event->type() == QEvent::ChildRemoved) {
            FitContent();
        } else if (event->type() == QEvent::MouseMove) {
            ContentMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
        }
    } else if (watched == viewport()) {
        if (event->type() == QEvent::Resize)
            VisibleAreaResized();
        if (event->type() == QEvent::MouseMove && OnMouseMove) {
            // Viewport positions need no mapping, unlike those from the content.
            const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
            OnMouseMove(p.x(), p.y());
        }
    } else if (auto* child = qobject_cast<QWidget*>(watched); child && child->parentWidget() == FContent) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            FitContent();
            break;
        default:
            break;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void TEventScrollBox::VisibleAreaResized() {
    // The visible area gets its size only once the window is laid out, which may come
    // after the objects were placed: they are centred again in the area they now have.
    for (QObject* child : FContent->children())
        if (auto* object = qobject_cast<TfrmEdit*>(child))
            object->CentreInParent();
    // Still needed when no object moved, because the content has to follow the viewport's new
    // size.
    FitContent();
}

void TEventScrollBox::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    FitContent();
}

// Starts from the viewport and grows to the far edge of each child. In a 400 by 300 viewport, a
// child at (350, 20) of 100 by 50 gives 450 by 300. The + 1 is there because QRect's right() and
// bottom() name the last pixel inside.
void TEventScrollBox::FitContent() {
    QSize size = viewport()->size();
    for (QObject* object : FContent->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // isHidden() is false for a child whose window is not shown yet, so such children count
        // too.
        if (child && !child->isHidden())
            size = size.expandedTo(QSize(child->geometry().right() + 1, child->geometry().bottom() + 1));
    }
    if (FContent->size() != size)
        FContent->resize(size);
}
