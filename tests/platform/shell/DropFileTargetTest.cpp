// File drops from a file manager, sent as the window system sends them.
#include "platform/shell/DropFileTarget.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

struct TDrag {
    QList<QUrl> Urls;
    Qt::DropActions Actions = Qt::CopyAction | Qt::MoveAction;
};

// Enters the widget with the drag; true when it is taken, as a copy.
bool Enter(QWidget* w, const TDrag& d) {
    QMimeData data;
    data.setUrls(d.Urls);
    QDragEnterEvent enter(QPoint(5, 5), d.Actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    return enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
}

bool Drop(QWidget* w, const TDrag& d) {
    QMimeData data;
    data.setUrls(d.Urls);
    QDropEvent drop(QPointF(5, 5), d.Actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &drop);
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

} // namespace

TEST(DropFileTarget, LocalFilesAreTakenAsCopiesInDropOrder) {
    QTreeWidget list; // a scrolling control: drops reach its viewport
    TDropFileTarget target;
    int drops = 0;
    target.OnDrop = [&] { ++drops; };
    target.Register(&list);
    EXPECT_TRUE(list.viewport()->acceptDrops());

    const TDrag files{{QUrl::fromLocalFile("/music/b.iso"), QUrl("https://example.invalid/x.cue"),
                       QUrl::fromLocalFile("/music/a.cue"), QUrl::fromLocalFile("/music/c d.wav")}};
    EXPECT_TRUE(Enter(list.viewport(), files));
    EXPECT_TRUE(Drop(list.viewport(), files));
    EXPECT_EQ((QStringList{"/music/b.iso", "/music/a.cue", "/music/c d.wav"}), target.Files);
    EXPECT_EQ(1, drops);

    // No local file, or a drag that may not copy: refused, nothing handed on.
    const TDrag remote{{QUrl("https://example.invalid/x.cue")}};
    const TDrag moveOnly{{QUrl::fromLocalFile("/music/a.cue")}, Qt::MoveAction};
    for (const TDrag& refused : {remote, moveOnly, TDrag{}}) {
        EXPECT_FALSE(Enter(list.viewport(), refused));
        EXPECT_FALSE(Drop(list.viewport(), refused));
    }
    EXPECT_EQ(1, drops);

    // Let go: the control takes drops no more.
    target.Unregister();
    EXPECT_FALSE(list.viewport()->acceptDrops());
    EXPECT_FALSE(Drop(list.viewport(), files));
    EXPECT_EQ(1, drops);
}
