/*
 * Watches the application's show events and, once a window is on the screen, measures its place,
 * layout and texts and records what is wrong as lines of text. The event filter puts the look off
 * until the event loop runs again; Inspect takes each name once, grabs a picture so that pending
 * layout is applied, and has TChecks append to the inspector's fault list. TChecks judges the
 * window as a whole, then overlaps, then each visible widget by its kind. An application object
 * must exist for as long as the inspector does, since the filter sits on qApp.
 */
#include "WindowInspector.h"

#include "audio/controls/EllipsisLabel.h"
#include "audio/controls/LEDDisplay.h"
#include "audio/controls/MMFrequencyBars.h"
#include "audio/controls/MMLevel.h"
#include "support/TextFit.h"
#include "support/WindowStack.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedLayout>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace {

// What the user reads of a caption: "&Abort" shows "Abort", "&&" one "&".
QString Shown(const QString& caption) {
    QString out;
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            // The second "&" of a pair is stepped over here, so "A&&B" gives "A&B"; a lone "&" at
            // the end gives nothing.
            if (i + 1 < caption.size() && caption[i + 1] == '&')
                out += '&', ++i;
            continue;
        }
        out += caption[i];
    }
    return out;
}

QString Rect(const QRect& r) {
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Qt counts popups, tool tips and the desktop as windows too; they have no title or owner to
// judge, so they are left out.
bool Inspectable(const QWidget* w) {
    const Qt::WindowType type = w->windowType();
    return w->isWindow() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop;
}

// The part of the window the widget may show itself in: its ancestors' rectangles, in the
// window's coordinates. Empty for a widget in a scrolled area, whose cut is scrolled to.
std::optional<QRect> VisibleArea(const QWidget* widget, const QWidget* window) {
    QRect area = window->rect();
    for (const QWidget* p = widget->parentWidget(); p && p != window; p = p->parentWidget()) {
        // The test is for the viewport, not for the scroll area: a header or scroll bar beside the
        // viewport does not scroll with it and is still checked.
        if (qobject_cast<const QAbstractScrollArea*>(p->parentWidget()) &&
            p == static_cast<const QAbstractScrollArea*>(p->parentWidget())->viewport())
            return std::nullopt;
        // Each ancestor can only narrow the area: a panel 200 px wide in a window of 500 px leaves
        // at most 200 px.
        area &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    }
    return area;
}

// Runs the checks on one window. Faults go straight into the caller's list, held by reference, so
// the list must outlive this object; a fault does not stop the checks after it.
class TChecks {
public:
    TChecks(QWidget* window, QStringList& faults) : W(window), Faults(faults) {}

    void Fault(const QWidget* w, const QString& what) {
        // The line must open with WindowName(W), because Inspect replaces exactly that many
        // characters when it looks under another name. A fault of the window itself names no
        // widget.
        const QString who = w == W ? QString()
                                   : " " + (w->objectName().isEmpty() ? QString(w->metaObject()->className())
                                                                      : w->objectName());
        Faults << WindowName(W) + who + ": " + what;
    }

    // The text, in the widget's font, fits the room; and the room lies where the window
    // shows it.
    void Text(const QWidget* w, const QString& text, int room, const QRect& textRect) {
        // The two checks are independent, so one text can give two faults: too little room, and a
        // room cut by an ancestor.
        const int needed = TextWidth(w, text);
        if (needed > room)
            Fault(w, QString("\"%1\" needs %2 px, has %3").arg(text).arg(needed).arg(room));
        Shows(w, textRect, text);
    }

    void Shows(const QWidget* w, const QRect& local, const QString& what) {
        const std::optional<QRect> area = VisibleArea(w, W);
        if (!area)
            return;
        const QRect r(w->mapTo(W, local.topLeft()), local.size());
        // Only a rectangle partly inside the area is a fault. In an area 200 px wide, a text 80 px
        // wide that starts at 150 is cut, while one that starts at 300 is not reported.
        if (r.intersects(*area) && !area->contains(r))
            Fault(w, QString("\"%1\" is cut by the window at %2 (shown %3)").arg(what, Rect(r), Rect(*area)));
    }

    void Label(QLabel* l) {
        if (l->text().isEmpty() || dynamic_cast<TEllipsisLabel*>(l))
            return;
        const QFontMetrics fm = l->fontMetrics();
        // Follows QLabel's own rule: a negative indent means half the width of an "x" on a label
        // with a frame, and nothing on one without.
        const int indent =
            l->indent() >= 0 ? l->indent() : (l->frameWidth() > 0 ? fm.horizontalAdvance('x') / 2 : 0);
        const QRect contents =
            l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        // A label with a buddy shows its "&" as the mnemonic's underline.
        QString text = l->buddy() ? Shown(l->text()) : l->text();
        QSize needed;
        // Rich text has to be laid out as a document, since its markup takes no room on the screen
        // and its fonts may vary. The plain text of it then serves for the messages.
        if (l->textFormat() == Qt::RichText ||
            (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            QTextDocument doc;
            doc.setDefaultFont(l->font());
            doc.setDocumentMargin(0);
            doc.setHtml(text);
            text = doc.toPlainText();
            // The extra pixel makes up for the fraction that int() drops: an ideal width of 80.4
            // gives 81.
            needed = QSize(int(doc.idealWidth()) + 1, int(doc.size().height()));
            if (l->wordWrap()) {
                // Wrapped text is laid out at the width it has, and the height its lines then take
                // is what gets measured.
                doc.setTextWidth(contents.width());
                needed = QSize(contents.width(), int(doc.size().height()));
            }
        } else if (l->wordWrap()) {
            // heightForWidth counts the label's margin above and below, which contents has already
            // lost, so it is taken off here.
            needed = QSize(contents.width(), l->heightForWidth(l->width()) - 2 * l->margin());
        } else {
            int width = 0;
            // Without wrapping, plain text breaks only at its newlines: "Artist\nTitle" needs the
            // width of the wider line and the height of two.
            const QStringList lines = text.split('\n');
            for (const QString& line : lines)
                width = std::max(width, fm.horizontalAdvance(line));
            needed = QSize(width, fm.height() * int(lines.size()));
        }
        if (needed.width() > contents.width() - indent)
            Fault(l, QString("\"%1\" needs %2 px, has %3")
                         .arg(text)
                         .arg(needed.width())
                         .arg(contents.width() - indent));
        // One missing pixel of height passes: 17 px needed in 16 is no fault, 18 is.
        if (needed.height() > contents.height() + 1)
            Fault(l, QString("\"%1\" needs %2 px of height, has %3")
                         .arg(text)
                         .arg(needed.height())
                         .arg(contents.height()));
        // What must be visible is the place the alignment gives the text, not the whole label, so
        // an empty part of a label may be cut.
        Shows(l,
              QStyle::alignedRect(l->layoutDirection(),
                                  QStyle::visualAlignment(l->layoutDirection(), l->alignment()),
                                  needed.boundedTo(contents.size()), contents),
              text);
    }

    void Button(QAbstractButton* b) {
        const QString text = Shown(b->text());
        if (text.isEmpty())
            return;
        // The style works out the room from this option, so the text and icon are copied into it;
        // initFrom fills in only what every widget has, such as its rectangle and state.
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        option.icon = b->icon();
        option.iconSize = b->iconSize();
        QRect room;
        if (qobject_cast<QCheckBox*>(b)) {
            room = b->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, b);
        } else if (qobject_cast<QRadioButton*>(b)) {
            room = b->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, b);
        } else if (auto* push = qobject_cast<QPushButton*>(b)) {
            // The style may leave other margins on a flat button, so it has to be told.
            if (push->isFlat())
                option.features |= QStyleOptionButton::Flat;
            room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
            // The icon and a gap of 4 px come off the room: an icon 16 px wide leaves 20 px less.
            if (!b->icon().isNull())
                room.setLeft(room.left() + b->iconSize().width() + 4);
            // The label is centred in its room.
            const int needed = TextWidth(b, text);
            // A text that fits has its room narrowed to itself, so that only the pixels it covers
            // must be visible: 40 px in a room from 0 to 99 starts at 29. A text that does not fit
            // keeps the whole room, which the fault then reports.
            if (needed < room.width())
                room = QRect(room.center().x() - needed / 2, room.y(), needed, room.height());
        } else if (auto* tool = qobject_cast<QToolButton*>(b)) {
            // A tool button set to show its icon alone draws no text, unless it has no icon.
            if (!b->icon().isNull() && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
                return;
            room = b->rect().adjusted(3, 0, -3, 0);
            if (!b->icon().isNull() && tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
                room.setLeft(room.left() + b->iconSize().width() + 4);
        } else {
            // The room of other kinds of button is not worked out here, so they are passed over.
            return;
        }
        Text(b, text, room.width(), room);
    }

    void Group(QGroupBox* g) {
        const QString text = Shown(g->title());
        if (text.isEmpty())
            return;
        QStyleOptionGroupBox option;
        option.initFrom(g);
        option.text = g->title();
        option.textAlignment = g->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        // The style moves the title aside for a check box only when the option asks for one.
        if (g->isCheckable())
            option.subControls |= QStyle::SC_GroupBoxCheckBox;
        // The style makes the title's room as wide as the title; the box must hold it.
        const QRect label =
            g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, g);
        if (!g->rect().contains(label))
            Fault(g, QString("title \"%1\" is cut by its box at %2").arg(text, Rect(label)));
        Shows(g, label, text);
    }

    void Header(QHeaderView* h) {
        if (h->orientation() != Qt::Horizontal || !h->model() || !h->isVisible())
            return;
        for (int visual = 0; visual < h->count(); ++visual) {
            // Visual places run as the columns stand on the screen, sections as the model numbers
            // them. They differ once a column is moved, and the title, size and hidden flag all go
            // by section.
            const int section = h->logicalIndex(visual);
            if (h->isSectionHidden(section))
                continue;
            const QString text = h->model()->headerData(section, Qt::Horizontal).toString();
            if (text.isEmpty())
                continue;
            const int room = HeaderTextRoom(h, section);
            const int needed = TextWidth(h, text);
            if (needed > room)
                Fault(h, QString("column \"%1\" needs %2 px, has %3").arg(text).arg(needed).arg(room));
            // A last section that stretches needs only the room of its title.
            const bool stretched = h->stretchLastSection() && visual == h->count() - 1;
            // Where the column has to end. A stretched last column counts as its title and the
            // space around it: at 200 px wide, with 190 px for text and a title of 50 px, it
            // counts as 60.
            const int right = h->sectionPosition(section) +
                              (stretched ? needed + h->sectionSize(section) - room : h->sectionSize(section));
            // Section positions count from the start of the whole header, so the scrolled offset
            // is added to the visible width before they are compared. One pixel over passes.
            if (right > h->viewport()->width() + h->offset() + 1)
                Fault(h, QString("column \"%1\" is seen only by scrolling (ends at %2 of %3)")
                             .arg(text)
                             .arg(right)
                             .arg(h->viewport()->width()));
        }
    }

    void Combo(QComboBox* c) {
        if (c->currentText().isEmpty())
            return;
        // An editable box's field shows the text the program put there.
        if (c->isEditable()) {
            // Field is called directly, as Edit would turn away a field that belongs to a combo
            // box.
            Field(c->lineEdit());
            return;
        }
        // The whole box is passed as the text's place, so a box cut by the window is a fault even
        // where its text would still show.
        const int room = ComboTextRoom(c);
        Text(c, c->currentText(), room, c->rect());
    }

    // A read-only field shows what the program filled in, which nobody scrolls to.
    void Edit(QLineEdit* e) {
        // A combo box's field is left to Combo, which measures it whether read-only or not; taking
        // it here too could report it twice.
        if (e->isReadOnly() && !qobject_cast<QComboBox*>(e->parentWidget()))
            Field(e);
    }

    void Field(QLineEdit* e) {
        // In the other echo modes the field does not simply show its text, so the text's width
        // says nothing of what is seen.
        if (e->text().isEmpty() || e->echoMode() != QLineEdit::Normal)
            return;
        QStyleOptionFrame option;
        option.initFrom(e);
        // The style takes the frame off the contents by this width, so a field without a frame
        // must give 0.
        option.lineWidth =
            e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e) : 0;
        const QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e);
        const QMargins margins = e->textMargins();
        // QLineEdit keeps 2 px free on either side within its contents: 100 px with text margins
        // of 3 and 3 leave 90.
        const int room = contents.width() - margins.left() - margins.right() - 2 * 2;
        Text(e, e->text(), room, e->rect());
    }

    void Window() {
        QScreen* screen = W->screen();
        // Without a screen the area is an invalid rectangle, and the checks of place and centring
        // are left out.
        const QRect area = screen ? screen->availableGeometry() : QRect();
        const QRect frame = W->frameGeometry();
        if (area.isValid() && !area.contains(frame))
            Fault(W, "not wholly on the screen " + Rect(area) + ": its frame is " + Rect(frame));
        // Frameless windows and splash screens have no title bar, so their titles are not
        // measured.
        const bool framed =
            !(W->windowFlags() & Qt::FramelessWindowHint) && W->windowType() != Qt::SplashScreen;
        if (framed && !W->windowTitle().isEmpty()) {
            // The window manager draws the title in a font this code does not ask for, so the
            // width is an estimate from the application's font in bold.
            QFont bold = QApplication::font();
            bold.setBold(true);
            // The window's icon and three buttons beside the title, about 24 px each.
            const int needed = QFontMetrics(bold).horizontalAdvance(W->windowTitle()) + 4 * 24 + 16;
            // The icon, buttons and spare room come to 112 px, so a title of 200 px needs a frame
            // 312 px wide.
            if (needed > frame.width())
                Fault(W, QString("title \"%1\" needs %2 px, the window is %3")
                             .arg(W->windowTitle())
                             .arg(needed)
                             .arg(frame.width()));
        }
        // A window that stays on top is a fault only where it overlaps this one, and not when this
        // one stays on top too or belongs to it.
        for (QWidget* other : QApplication::topLevelWidgets())
            if (other != W && Inspectable(other) && other->isVisible() &&
                (other->windowFlags() & Qt::WindowStaysOnTopHint) &&
                other->frameGeometry().intersects(frame) && !OpensAbove(W, other))
                Fault(W, "opens under \"" + other->windowTitle() + "\", which stays on top");
        const Qt::WindowType type = W->windowType();
        // Only these kinds are expected to have an owner; other windows may stand alone. A tool
        // window needs one but need not be centred on it.
        if (type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool) {
            const QWidget* owner = OwnerOf(W);
            bool others = false;
            for (const QWidget* other : QApplication::topLevelWidgets())
                others |= other != W && Inspectable(other) && other->isVisible();
            if (!owner) {
                // A window that opens while no other shows (a splash) has none to have.
                if (others)
                    Fault(W, "has no owner");

            } else if (type != Qt::Tool && owner->isVisible() && area.isValid()) {
                // The offsets across and down are added: 2 and 2 pass, 3 and 2 do not. A window
                // that touches an edge of the screen is let off, as it may have been moved there
                // to stay on the screen.
                const QPoint off = frame.center() - owner->frameGeometry().center();
                const bool atEdge = frame.left() <= area.left() || frame.top() <= area.top() ||
                                    frame.right() >= area.right() || frame.bottom() >= area.bottom();
                if (off.manhattanLength() > 4 && !atEdge)
                    Fault(W, QString("not centred on its owner \"%1\" (%2, %3 off)")
                                 .arg(owner->windowTitle())
                                 .arg(off.x())
                                 .arg(off.y()));
            }
        }
    }

    // Widgets that one layout lays out side by side never lie over each other; they do when
    // the window is too small for what they need.
    void Overlaps(QWidget* parent) {
        QLayout* layout = parent->layout();
        // The pages of a stacked layout share one place by design.
        if (!layout || qobject_cast<QStackedLayout*>(layout))
            return;
        auto* grid = qobject_cast<QGridLayout*>(layout);
        QList<QWidget*> laid;
        // Direct children are enough, because All calls this again for each visible widget inside
        // the window. Children the layout does not manage are placed by hand and may overlap.
        for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->isWindow() && w->isVisibleTo(W) && Laid(layout, w))
                laid << w;
        for (int i = 0; i < laid.size(); ++i)
            for (int j = i + 1; j < laid.size(); ++j) {
                // Widgets that start in the same grid cell were put there to share it, so they are
                // not compared.
                if (grid && Cell(grid, laid[i]) == Cell(grid, laid[j]))
                    continue;
                const QRect overlap = laid[i]->geometry() & laid[j]->geometry();
                // Borders may touch: an overlap of 1x30 passes, one of 2x30 does not.
                if (overlap.width() > 1 && overlap.height() > 1)
                    Fault(laid[i], "lies over " + Name(laid[j]) + " at " + Rect(overlap));
            }
    }

    // Goes into nested layouts as well, since a widget in one has the same parent widget as those
    // laid out directly.
    static bool Laid(QLayout* layout, QWidget* w) {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (item->widget() == w || (item->layout() && Laid(item->layout(), w)))
                return true;
        }
        return false;
    }

    // One number for the cell a widget starts in, whatever it spans: row 2, column 3 gives 2003,
    // which is unambiguous below 1000 columns. A widget in a nested layout has no cell here and
    // gets a negative number from its address, which never equals that of a real cell.
    static int Cell(QGridLayout* grid, QWidget* w) {
        const int index = grid->indexOf(w);
        if (index < 0)
            return -1 - int(reinterpret_cast<quintptr>(w) & 0xffff);
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        return row * 1000 + column;
    }

    static QString Name(const QWidget* w) {
        return w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
    }

    // The displays draw in the room they get: an LED display needs all of its digits' room, a
    // level meter its bar's height, a spectrum at least half its designed height.
    void Display(QWidget* w) {
        // All sends every widget of no other kind here, so containers and the like must return
        // without a check.
        QSize least;
        if (dynamic_cast<TLEDDisplay*>(w))
            least = w->sizeHint();
        else if (dynamic_cast<TMMLevel*>(w))
            least = QSize(1, w->sizeHint().height());
        else if (dynamic_cast<TMMSpectrum*>(w))
            least = QSize(1, w->sizeHint().height() / 2);
        else
            return;
        // A spectrum whose size hint is 60 px high passes at 30 and fails at 29.
        if (w->width() < least.width() || w->height() < least.height())
            Fault(w, QString("is %1x%2, needs %3x%4")
                         .arg(w->width())
                         .arg(w->height())
                         .arg(least.width())
                         .arg(least.height()));
        Shows(w, w->rect(), Name(w));
    }

    void All() {
        Window();
        Overlaps(W);
        // findChildren also goes into dialogs that have this window as parent; the test of
        // window() keeps their widgets out of this window's faults.
        for (QWidget* w : W->findChildren<QWidget*>())
            if (w->window() == W && w->isVisibleTo(W))
                Overlaps(w);
        for (QWidget* w : W->findChildren<QWidget*>()) {
            // Visibility is asked relative to the window, so widgets on a page that is not current
            // are skipped.
            if (w->window() != W || !w->isVisibleTo(W))
                continue;
            if (auto* l = qobject_cast<QLabel*>(w))
                Label(l);
            else if (auto* b = qobject_cast<QAbstractButton*>(w))
                Button(b);
            else if (auto* g = qobject_cast<QGroupBox*>(w))
                Group(g);
            else if (auto* h = qobject_cast<QHeaderView*>(w))
                Header(h);
            else if (auto* c = qobject_cast<QComboBox*>(w))
                Combo(c);
            else if (auto* e = qobject_cast<QLineEdit*>(w))
                Edit(e);
            else
                Display(w);
        }
    }

private:
    // Not owned; it must live until All returns.
    QWidget* W;
    QStringList& Faults;
};

} // namespace

// This name is also the key for what has been seen, kept open or passed over. Two windows of one
// class without object names therefore count as one, and only the first is looked at.
QString WindowName(const QWidget* window) {
    return window->objectName().isEmpty() ? QString(window->metaObject()->className()) : window->objectName();
}

TWindowInspector::TWindowInspector() : FFolder(qEnvironmentVariable("TARNWICK_ARTEFACTS")) {
    // With the variable unset or empty, no folder is made and no picture is saved.
    if (!FFolder.isEmpty())
        QDir().mkpath(FFolder);
    // On the application object the filter meets the events of all widgets, including windows made
    // later.
    qApp->installEventFilter(this);
}

TWindowInspector::~TWindowInspector() {
    qApp->removeEventFilter(this);
}

bool TWindowInspector::eventFilter(QObject* watched, QEvent* event) {
    // A window shown by the step under test is looked at once it is on the screen, inside
    // the modal run that may have shown it.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // The guarded pointer turns null if the window is deleted before the timer fires, and a
        // window hidden again by then is left alone. With the inspector as context, the call is
        // dropped if the inspector goes first.
        if (Inspectable(w))
            QTimer::singleShot(0, this, [this, window = QPointer<QWidget>(w)] {
                if (!window || !window->isVisible())
                    return;
                Inspect(window);
                // This runs even when Inspect returned early for a name already seen; otherwise a
                // second modal run of the same dialog would never end.
                if (FClose && !FKeep.contains(WindowName(window)))
                    window->close();
            });
    }
    // The event still goes on to the window, as the filter only watches.
    return false;
}

void TWindowInspector::Inspect(QWidget* window) {
    Inspect(window, WindowName(window));
}

void TWindowInspector::Inspect(QWidget* window, const QString& name) {
    // Calls from the filter and from the test share this list, so the pages of one window each
    // need a name of their own to be looked at.
    if (FSeen.contains(name))
        return;
    FSeen << name;
    // Drawing the picture first applies what is still to be laid out (a page just made
    // current), as the screen would before the user sees it.
    const QPixmap picture = window->grab();
    // Lines from this index on belong to this look. Under another name their opening window name
    // is exchanged for it, so "Viewer: ..." becomes "Viewer-Title: ...", while earlier faults stay
    // as they are.
    const qsizetype known = FFaults.size();
    TChecks(window, FFaults).All();
    if (name != WindowName(window))
        for (qsizetype i = known; i < FFaults.size(); ++i)
            FFaults[i].replace(0, WindowName(window).size(), name);
    // The name becomes the file's name, so a name given by the caller must be fit for one.
    if (!FFolder.isEmpty())
        picture.save(QDir(FFolder).filePath(name + ".png"));
}

void TWindowInspector::ShowEachHidden(const QSet<QString>& passOver) {
    for (const QPointer<QWidget> w : QApplication::topLevelWidgets()) {
        if (!w || w->isVisible() || !Inspectable(w) || passOver.contains(WindowName(w)) ||
            FSeen.contains(WindowName(w)))
            continue;
        w->show();
        // This may already run the filter's timer and look at the window; the Inspect below then
        // returns at once, as the name has been seen.
        QCoreApplication::processEvents();
        // Tested again because the events just run may have deleted the window, or closed it when
        // shown windows are to be closed.
        if (w && w->isVisible()) {
            Inspect(w);
            w->hide();
        }
    }
}
