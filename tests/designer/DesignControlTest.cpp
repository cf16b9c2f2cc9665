// Text labels and pictures on an object: hit zones and cursors, dragging and resizing,
// selection, and what they tell the designer.

#include "designer/CDImage.h"
#include "designer/CDLabel.h"
#include "designer/LabelObject.h"
#include "designer/ScreenMetrics.h"
#include "support/FakeDesignerHost.h"
#include "support/Mouse.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// An object of 200 × 200 pixels with a 50 × 50 label at (50, 50). The mouse is moved in
// the object's coordinates, as a user's mouse stays put while the label moves under it.
struct TControlRig {
    TScreenMetricsOverride Screen{TScreenMetrics{}};
    // Declared before Object, so it is destroyed after it and outlives the label that is bound to
    // it.
    TFakeDesignerHost Host;
    TfrmEdit Object;
    TCDLabel* Label;

    TControlRig() : Label(new TCDLabel(&Object)) {
        Object.SetFrameShape(0, 0, 800, 800);
        Label->Bind(&Host);
        Label->SetBaseRect(QRect(50, 50, 50, 50));
        Object.show();
    }
    void Send(TDesignControl* control, QEvent::Type type, QPoint inObject, Qt::MouseButton button,
              Qt::MouseButtons buttons) {
        // The label's position is read for every event, because an earlier one may have moved it.
        // After the body is dragged from (75, 75) to (88, 71) the label stands at (63, 46), so the
        // release arrives at its local point (25, 25), just as the press did.
        SendMouse(control, type, inObject - control->pos(), button, buttons);
    }
    // Presses the left button at from, moves to to with it held, releases there.
    void Drag(QPoint from, QPoint to, TDesignControl* control = nullptr) {
        control = control ? control : Label;
        Send(control, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // As in Qt's own events, a move names no button as its cause and reports the held one in
        // the button state; the release below no longer lists the left button as held.
        Send(control, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        Send(control, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
};

} // namespace

TEST(DesignControl, HitZonesAndCursorsAtFiftyByFifty) {
    TControlRig rig;
    // Zones 0, 1, 3 and 4 are corners, 2, 5, 6 and 7 edges, 8 the body, and 9 means none. The
    // points probe the borders: 4 still belongs to the near edge, while (5, 5) is already body.
    const struct {
        QPoint at;
        int zone;
        Qt::CursorShape cursor;
    } table[] = {
        {{0, 0}, 0, Qt::SizeFDiagCursor},  {{4, 46}, 1, Qt::SizeBDiagCursor},
        {{46, 4}, 3, Qt::SizeBDiagCursor}, {{49, 49}, 4, Qt::SizeFDiagCursor},
        {{2, 25}, 2, Qt::SizeHorCursor},   {{46, 25}, 5, Qt::SizeHorCursor},
        {{25, 0}, 6, Qt::SizeVerCursor},   {{25, 49}, 7, Qt::SizeVerCursor},
        {{25, 25}, 8, Qt::DragMoveCursor}, {{5, 5}, 8, Qt::DragMoveCursor},
    };
    // Not selected: nothing anywhere, and the default cursor.
    for (const auto& row : table) {
        EXPECT_EQ(rig.Label->HitZone(row.at.x(), row.at.y()), 9);
        // The table holds label coordinates; adding the label's position gives the object
        // coordinates that Send expects.
        rig.Send(rig.Label, QEvent::MouseMove, row.at + QPoint(50, 50), Qt::NoButton, Qt::NoButton);
        // Qt sets this attribute once a widget has a cursor of its own, so false means that none
        // was assigned.
        EXPECT_FALSE(rig.Label->testAttribute(Qt::WA_SetCursor));
    }
    rig.Label->SelectControl();
    for (const auto& row : table) {
        EXPECT_EQ(rig.Label->HitZone(row.at.x(), row.at.y()), row.zone) << row.at.x() << "," << row.at.y();
        rig.Label->SetZoneCursor(row.zone);
        EXPECT_EQ(rig.Label->cursor().shape(), row.cursor) << row.zone;
    }
    // Neither hovering nor selecting counts as a change to the design.
    EXPECT_EQ(rig.Host.Modified, 0);
}

TEST(DesignControl, DragsMoveEdgesCornersAndBody) {
    // An edge moves by the distance the mouse travels, not to the mouse itself: from 52 to 62
    // takes the left edge from 50 to 60 while the right one stays at 100. A side stops at 2
    // pixels, so a pull of 108 leaves the left edge at 98.
    const struct {
        const char* name;
        QPoint from, to;
        QRect result;
    } cases[] = {
        {"left edge", {52, 75}, {62, 75}, {60, 50, 40, 50}},
        {"left edge past the width", {52, 75}, {160, 75}, {98, 50, 2, 50}},
        {"right edge", {98, 75}, {110, 75}, {50, 50, 62, 50}},
        {"right edge past the width", {98, 75}, {20, 75}, {50, 50, 2, 50}},
        {"top edge", {75, 51}, {75, 41}, {50, 40, 50, 60}},
        {"bottom edge past the height", {75, 98}, {75, 0}, {50, 50, 50, 2}},
        {"top-left corner", {51, 51}, {56, 58}, {55, 57, 45, 43}},
        {"bottom-left corner", {51, 98}, {41, 108}, {40, 50, 60, 60}},
        {"top-right corner", {98, 51}, {108, 61}, {50, 60, 60, 40}},
        {"bottom-right corner", {98, 98}, {108, 105}, {50, 50, 60, 57}},
        {"body", {75, 75}, {88, 71}, {63, 46, 50, 50}},
    };
    for (const auto& c : cases) {
        TControlRig rig;
        // The label is not selected beforehand, and HitZone gives 9 for an unselected one. The
        // press must therefore select first and take the zone afterwards, or no case would move
        // anything.
        rig.Drag(c.from, c.to);
        EXPECT_EQ(rig.Label->geometry(), c.result) << c.name;
        // Without zoom the stored rectangle equals the one on screen, so a drag that moved only
        // the widget would fail here.
        EXPECT_EQ(rig.Label->BaseRect(), c.result) << c.name;
        EXPECT_GE(rig.Host.Modified, 1) << c.name;
    }
}

TEST(DesignControl, AnEdgeStoppedAtTwoPixelsWaitsForTheMouseToComeBack) {
    TControlRig rig;
    rig.Send(rig.Label, QEvent::MouseButtonPress, {98, 75}, Qt::LeftButton, Qt::LeftButton);
    rig.Send(rig.Label, QEvent::MouseMove, {20, 75}, Qt::NoButton, Qt::LeftButton);
    // Taken after the first move, which did shrink the label from 50 to 2 and was reported.
    const int changes = rig.Host.Modified;
    // The width follows from the distance to the press: 50 - 58 = -8, still held at 2.
    rig.Send(rig.Label, QEvent::MouseMove, {40, 75}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(rig.Label->width(), 2);
    EXPECT_EQ(rig.Host.Modified, changes); // nothing changed, nothing reported
    // Now 50 - 38 = 12. Adding each step to the already limited width would have widened the label
    // too early.
    rig.Send(rig.Label, QEvent::MouseMove, {60, 75}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(rig.Label->width(), 12);
}

TEST(DesignControl, OnlyTheLeftButtonDragsAndAPopupEndsTheDrag) {
    TControlRig rig;
    // A click without a move changes nothing.
    rig.Drag({75, 75}, {75, 75});
    EXPECT_EQ(rig.Host.Modified, 0);

    // A right click selects; hovering afterwards moves nothing.
    rig.Send(rig.Label, QEvent::MouseButtonPress, {75, 75}, Qt::RightButton, Qt::RightButton);
    // The right button records a zone just as the left one does, which is why something has to
    // clear it again.
    EXPECT_EQ(rig.Label->DragZone(), 8);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(25, 25), rig.Label->mapToGlobal(QPoint(25, 25)));
    // No release is sent after the right press, so the menu event alone must put the zone back to
    // 9.
    QCoreApplication::sendEvent(rig.Label, &menu);
    EXPECT_EQ(rig.Label->DragZone(), 9);
    rig.Send(rig.Label, QEvent::MouseMove, {90, 90}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(rig.Label->geometry(), QRect(50, 50, 50, 50));

    // A press whose release went elsewhere: hovering without the button moves nothing.
    rig.Send(rig.Label, QEvent::MouseButtonPress, {75, 75}, Qt::LeftButton, Qt::LeftButton);
    // The zone of the press is still set here; the empty button state is what must keep the label
    // in place.
    rig.Send(rig.Label, QEvent::MouseMove, {90, 90}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(rig.Label->geometry(), QRect(50, 50, 50, 50));
    EXPECT_TRUE(rig.Label->Selected());
    EXPECT_EQ(rig.Host.Modified, 0);
}

TEST(DesignControl, OneSelectionPerObjectRaisedToTheFront) {
    TControlRig rig;
    new QTimer(&rig.Object); // not a widget: does not count
    auto* second = new TCDLabel(&rig.Object);
    second->Bind(&rig.Host);
    second->SetBaseRect(QRect(120, 120, 50, 50));
    auto* picture = new TCDImage(&rig.Object);
    picture->Bind(&rig.Host);
    picture->SetBaseRect(QRect(0, 0, 40, 40));
    // Children: the background picture, the label, the second label, the picture.
    EXPECT_EQ(rig.Object.Controls(), (QList<TDesignControl*>{rig.Label, second, picture}));

    rig.Drag({75, 75}, {75, 75});
    // Tag is the selected control's index among the child widgets, background included. Raising
    // the label puts it last of four, at index 3.
    EXPECT_EQ(rig.Object.Tag, 3);
    EXPECT_EQ(rig.Object.Controls().last(), rig.Label);
    EXPECT_EQ(rig.Host.Shown, rig.Label);

    rig.Drag({10, 10}, {10, 10}, picture);
    EXPECT_FALSE(rig.Label->Selected());
    EXPECT_TRUE(picture->Selected());
    EXPECT_EQ(rig.Object.Tag, 3);
    // Selecting a picture attaches it to the host, while selecting a label shows the label there.
    EXPECT_EQ(rig.Host.Attached, picture);
    EXPECT_EQ(rig.Object.SelectedControl(), picture);

    rig.Drag({130, 130}, {130, 130}, second);
    // Moving the selection from the picture to a label must detach the picture, exactly once.
    EXPECT_EQ(rig.Host.Attached, nullptr);
    EXPECT_EQ(rig.Host.Detached, 1);
    EXPECT_EQ(rig.Host.Shown, second);
    // Each selected control went to the end in turn, so the order now records the sequence of the
    // clicks.
    EXPECT_EQ(rig.Object.Controls(), (QList<TDesignControl*>{rig.Label, picture, second}));
    EXPECT_EQ(rig.Object.Tag, 3);

    // A control taken off below the selected one moves it down.
    delete rig.Label;
    // The label lay at index 1, below the selected control, so its removal shifts 3 to 2.
    // rig.Label dangles from here on and must not be used.
    EXPECT_EQ(rig.Object.Tag, 2);
    rig.Object.ClearSelection();
    EXPECT_EQ(rig.Object.Tag, -1);
    // Selecting, raising and deleting are not reported as modifications.
    EXPECT_EQ(rig.Host.Modified, 0);
}

TEST(DesignControl, TheTextBarActsOnTheSelectedLabelOnly) {
    TControlRig rig;
    TLabelFont bold;
    bold.Bold = true;
    // Nothing is selected yet, so the font has no label to go to and the call must leave the
    // existing one alone.
    rig.Object.ApplyFont(bold);
    EXPECT_FALSE(rig.Label->Font().Bold);
    rig.Label->SelectControl();
    // The same call now takes effect, so the selection alone decides where the text bar's settings
    // go.
    rig.Object.ApplyFont(bold);
    rig.Object.ApplyTransparent(true);
    rig.Object.ApplyColor(Qt::red);
    EXPECT_TRUE(rig.Label->Font().Bold);
    EXPECT_TRUE(rig.Label->Transparent());
    EXPECT_EQ(rig.Label->Color(), QColor(Qt::red));
}
