/*
 * Watches one control at a time through an event filter and turns drops of local files into a list
 * of paths. Register attaches the filter, eventFilter answers the hovering drag and takes the
 * drop, and OnDrop then reads Files. The enter, move and drop events end here, so the control's
 * own handlers do not see them.
 */
#include "platform/shell/DropFileTarget.h"

#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {

// The local files a drag carries, in its order.
QStringList LocalFiles(const QMimeData* data) {
    QStringList files;
    if (data && data->hasUrls())
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
    return files;
}

} // namespace

TDropFileTarget::TDropFileTarget(QObject* parent) : QObject(parent) {}

void TDropFileTarget::Register(QWidget* control) {
    Unregister();
    // A scroll area receives its drags on the viewport, so the filter must sit there.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(control))
        control = area->viewport();
    FTarget = control;
    if (!control)
        return;
    control->setAcceptDrops(true);
    control->installEventFilter(this);
}

void TDropFileTarget::Unregister() {
    if (FTarget) {
        FTarget->removeEventFilter(this);
        FTarget->setAcceptDrops(false);
    }
    FTarget = nullptr;
}

bool TDropFileTarget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != FTarget)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (LocalFiles(drag->mimeData()).isEmpty() || !(drag->possibleActions() & Qt::CopyAction)) {
            drag->ignore();
        } else {
            // Copy is set even when the source proposed a move, so that it does not take its files
            // for moved away.
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = LocalFiles(drop->mimeData());
        if (files.isEmpty() || !(drop->possibleActions() & Qt::CopyAction)) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // Only an accepted drop gets here, so a refused one leaves the earlier Files in place.
        Files = files;
        if (OnDrop)
            OnDrop();
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
