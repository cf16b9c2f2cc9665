#include "dvdrecorder/BigScreen.h"

#include "dvdrecorder/DVDXS.h"
#include "platform/runtime/Application.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

TFormX* FormX = nullptr;

TFormX::TFormX(TSolvane& main, QWidget* parent) : QWidget(parent, Qt::Window), FMain(main) {
    FormX = this;
    setObjectName(QStringLiteral("FormX"));
    setWindowTitle(QStringLiteral("Solvane - VideoX Screen"));
    // Closing it never ends the program: the main window does.
    setAttribute(Qt::WA_QuitOnClose, false);
    setStyleSheet(QStringLiteral("background-color: black;"));
    videowindow = new QWidget(this);
    videowindow->setObjectName(QStringLiteral("videowindow"));
    for (QWidget* w : {static_cast<QWidget*>(this), videowindow}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    FMain.ShareShortcuts(this);
    resize(696, 480);
}

// A video still here belongs to the navigator, which deletes it itself.
TFormX::~TFormX() {
    if (QWidget* video = Video())
        video->setParent(nullptr);
    if (FormX == this)
        FormX = nullptr;
}

QWidget* TFormX::Video() const {
    const auto children = videowindow->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    return children.isEmpty() ? nullptr : children.first();
}

void TFormX::AttachVideo(QWidget* video) {
    video->setParent(videowindow);
    video->setGeometry(videowindow->rect());
    video->installEventFilter(this);
    video->show();
}

// The video follows the window's size while the window holds it.
void TFormX::FormResize() {
    videowindow->setGeometry(rect());
    if (QWidget* video = Video())
        video->setGeometry(videowindow->rect());
}

void TFormX::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    RunGuarded([this] { FormResize(); });
}

void TFormX::closeEvent(QCloseEvent* event) {
    RunGuarded([this] { FMain.LeaveFullScreen(); });
    event->accept();
}

// The main window's popup menu; nothing else happens.
void TFormX::contextMenuEvent(QContextMenuEvent* event) {
    FMain.PopupMenu20002->popup(event->globalPos());
}

void TFormX::MouseOnVideo(QEvent::Type type, QPoint at) {
    if (!FMain.DVDGraph.HasNavigator())
        return;
    TDVDNavigator& nav = FMain.DVDGraph.Navigator();
    if (type == QEvent::MouseMove)
        nav.SelectAtPosition(at);
    else
        nav.ActivateAtPosition(at);
}

// The mouse anywhere on the window, its video area or the video in it. The point goes to
// the navigator in the video's own coordinates; its refusals are of no interest.
bool TFormX::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress)
        return QWidget::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != this && widget != videowindow && widget->parentWidget() != videowindow)
        return QWidget::eventFilter(watched, event); // the video has gone back to the main window
    const QPoint global = widget->mapToGlobal(static_cast<QMouseEvent*>(event)->position().toPoint());
    QWidget* video = Video();
    const QPoint at = video ? video->mapFromGlobal(global) : mapFromGlobal(global);
    RunGuarded([&] { MouseOnVideo(type, at); });
    return true;
}
