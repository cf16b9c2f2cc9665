#include "platform/runtime/WidgetFit.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTreeView>
#include <QWindow>
#include <algorithm>

int ComboBoxWidthFor(const QComboBox* combo, const QStringList& texts) {
    const QFontMetrics metrics = combo->fontMetrics();
    int text = 0;
    for (const QString& t : texts)
        text = std::max(text, metrics.horizontalAdvance(t));
    // The label is drawn a pixel in from each side of its field; an editable box's line
    // edit keeps its own margins.
    text += combo->isEditable() ? 2 * metrics.horizontalAdvance(QLatin1Char(' ')) + 4 : 2;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    return combo->style()
        ->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(text, metrics.height()), combo)
        .width();
}

void FitComboBox(QComboBox* combo, const QStringList& texts) {
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumWidth(ComboBoxWidthFor(combo, texts));
}

void PlaceOutOfSight(QWidget* window, std::initializer_list<QWidget*> widgets) {
    int x = 0;
    for (QWidget* w : widgets) {
        w->adjustSize();
        w->move(x, window->height() + 8);
        x += w->width();
    }
}

void FitLabel(QLabel* label, const QStringList& texts) {
    const QFontMetrics metrics = label->fontMetrics();
    int text = 0;
    for (const QString& t : texts)
        text = std::max(text, metrics.horizontalAdvance(t));
    // A framed label indents its text by half an "x"; a margin goes on both sides.
    const int indent = label->indent() >= 0
                           ? label->indent()
                           : (label->frameWidth() > 0 ? metrics.horizontalAdvance('x') / 2 : 0);
    const QMargins margins = label->contentsMargins();
    const int width =
        text + indent + 2 * label->margin() + margins.left() + margins.right() + 2 * label->frameWidth() + 1;
    if (label->minimumWidth() == label->maximumWidth())
        label->setFixedWidth(std::max(label->width(), width));
    else
        label->setMinimumWidth(std::max(label->minimumWidth(), width));
}

void FitLineEdit(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    edit->setCursorPosition(0);
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QMargins margins = edit->textMargins();
    // The text is drawn two pixels in from each side of the field.
    const QSize contents(edit->fontMetrics().horizontalAdvance(text) + 4 + margins.left() + margins.right() +
                             1,
                         edit->fontMetrics().height());
    const int width = edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, edit).width();
    edit->setMinimumWidth(std::max(edit->minimumWidth(), width));
}

void FitListRows(QTreeView* view, int rows) {
    const int row = std::max(view->sizeHintForRow(0), view->fontMetrics().height() + 2);
    const int header = view->isHeaderHidden() ? 0 : view->header()->sizeHint().height();
    view->setMinimumHeight(header + rows * row + 2 * view->frameWidth());
}

int HeaderSectionWidthFor(const QHeaderView* header, int section) {
    QStyleOptionHeader option;
    option.initFrom(header);
    option.section = section;
    option.textAlignment = header->defaultAlignment();
    option.text = header->model()->headerData(section, header->orientation()).toString();
    const QSize text(header->fontMetrics().horizontalAdvance(option.text), header->fontMetrics().height());
    return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, text, header).width();
}

void FitHeaderSections(QHeaderView* header) {
    if (!header->model() || header->orientation() != Qt::Horizontal)
        return;
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section) || header->sectionResizeMode(section) == QHeaderView::Stretch ||
            header->sectionResizeMode(section) == QHeaderView::ResizeToContents)
            continue;
        const int needed = HeaderSectionWidthFor(header, section);
        if (header->sectionSize(section) < needed)
            header->resizeSection(section, needed);
    }
}

namespace {

bool HasTitleBar(const QWidget* window) {
    const Qt::WindowType type = window->windowType();
    return !(window->windowFlags() & Qt::FramelessWindowHint) && type != Qt::SplashScreen &&
           type != Qt::Popup && type != Qt::ToolTip;
}

bool IsDialogLike(Qt::WindowType type) {
    return type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool;
}

// The frame position the placement gave the window last, so that a later showing knows
// the window was not placed by the program since.
const char* const PlacedAt = "tarnwickPlacedAt";

QScreen* ScreenFor(const QWidget* window, const QWidget* owner) {
    if (owner && owner->screen())
        return owner->screen();
    if (QScreen* s = QGuiApplication::screenAt(window->geometry().center()))
        return s;
    return QGuiApplication::primaryScreen();
}

// The visible window the user works in, for a window that names no owner.
QWidget* WorkingWindow(const QWidget* window) {
    const auto usable = [window](QWidget* w) {
        return w && w != window && w->isVisible() && w->isWindow() && w->windowType() != Qt::Popup &&
               w->windowType() != Qt::ToolTip && w->windowType() != Qt::SplashScreen;
    };
    if (QWidget* modal = QApplication::activeModalWidget(); usable(modal))
        return modal;
    if (QWidget* active = QApplication::activeWindow(); usable(active))
        return active;
    // A window that stays on top hides whatever opens without an owner: that one first.
    QWidget* plain = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!usable(w))
            continue;
        if (w->windowFlags() & Qt::WindowStaysOnTopHint)
            return w;
        if (!plain && w->windowType() == Qt::Window)
            plain = w;
    }
    return plain;
}

// The rectangle moved wholly into the area, in each direction where it fits; where it does
// not, centred on the area, so that it loses as much at each end.
QRect OntoArea(QRect r, const QRect& area) {
    if (r.width() <= area.width())
        r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width() + 1));
    else
        r.moveLeft(area.center().x() - r.width() / 2);
    if (r.height() <= area.height())
        r.moveTop(std::clamp(r.top(), area.top(), area.bottom() - r.height() + 1));
    else
        r.moveTop(area.center().y() - r.height() / 2);
    return r;
}

// A place for a window of that size next to `home` that the screen area holds: to its
// right, its left, below or above it, else over its middle.
QRect Beside(const QSize& size, const QRect& home, const QRect& area) {
    const QRect candidates[] = {QRect(QPoint(home.right() + 1, home.top()), size),
                                QRect(QPoint(home.left() - size.width(), home.top()), size),
                                QRect(QPoint(home.left(), home.bottom() + 1), size),
                                QRect(QPoint(home.left(), home.top() - size.height()), size)};
    for (QRect r : candidates) {
        r = OntoArea(r, area);
        if (area.contains(r) && !r.intersects(home))
            return r;
    }
    QRect over(QPoint(), size);
    over.moveCenter(home.center());
    return over;
}

// Widens the columns of the window's lists to their titles, and each list to show all its
// columns; returns how far the widened lists reach past the window's right edge.
int FitColumns(QWidget* window) {
    int beyond = 0;
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
        if (view->window() != window || !view->isVisibleTo(window))
            continue;
        QHeaderView* header = nullptr;
        if (auto* tree = qobject_cast<QTreeView*>(view))
            header = tree->header();
        else if (auto* table = qobject_cast<QTableView*>(view))
            header = table->horizontalHeader();
        if (!header || header->isHidden() || !header->model() || header->count() == 0)
            continue;
        FitHeaderSections(header);
        int length = 0;
        for (int section = 0; section < header->count(); ++section)
            if (!header->isSectionHidden(section))
                length += header->stretchLastSection() && header->visualIndex(section) == header->count() - 1
                              ? HeaderSectionWidthFor(header, section)
                              : header->sectionSize(section);
        const int missing = length - view->viewport()->width();
        if (missing <= 0)
            continue;
        const int right = window->width() - view->mapTo(window, QPoint(view->width(), 0)).x();
        view->setMinimumWidth(view->width() + missing);
        if (!view->parentWidget()->layout())
            beyond =
                std::max(beyond, view->mapTo(window, QPoint(view->width(), 0)).x() + right - window->width());
    }
    return beyond;
}

// The first widget a layout holds, in its own order or its nested layouts'.
QWidget* FirstWidget(QLayout* layout) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() && !item->widget()->isHidden())
            return item->widget();
        if (item->layout())
            if (QWidget* w = FirstWidget(item->layout()))
                return w;
    }
    return nullptr;
}

} // namespace

void PlaceAtControl(QWidget* window, const QWidget* control) {
    const QSize size = window->size().grownBy(WindowFrameFor(window));
    const QRect home(control->mapToGlobal(QPoint(0, 0)), control->size());
    QRect placed(QPoint(home.left(), home.bottom() + 1), size);
    const QScreen* screen = control->screen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        if (placed.bottom() > area.bottom())
            placed.moveBottom(home.top() - 1);
        placed = OntoArea(placed, area);
    }
    window->move(placed.topLeft());
}

int TitleBarWidthFor(const QWidget* window) {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int text = QFontMetrics(font).horizontalAdvance(window->windowTitle());
    // The icon and three buttons, each about as wide as the bar is high, and a margin.
    const int bar = std::max(24, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window));
    return text + 4 * bar + 16;
}

QMargins WindowFrameFor(const QWidget* window) {
    if (!HasTitleBar(window))
        return {};
    QMargins frame(4, 30, 4, 4);
    if (const QWindow* handle = window->windowHandle()) {
        const QMargins real = handle->frameMargins();
        if (!real.isNull())
            frame = real;
    }
    return frame;
}

QWidget* WindowOwner(const QWidget* window) {
    if (QWidget* parent = window->parentWidget())
        return parent->window();
    if (const QWindow* handle = window->windowHandle(); handle && handle->transientParent())
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == handle->transientParent())
                return w;
    return nullptr;
}

void PrepareWindowForShow(QWidget* window) {
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && !IsDialogLike(type) && type != Qt::SplashScreen)
        return;

    QWidget* owner = WindowOwner(window);
    if (!owner && IsDialogLike(type) && window->windowHandle()) {
        owner = WorkingWindow(window);
        if (owner && owner->windowHandle())
            window->windowHandle()->setTransientParent(owner->windowHandle());
    }

    // Grown, never shrunk: to show every column, to what the layout needs and to the title's
    // width.
    const QSize before = window->size();
    const int beyond = FitColumns(window);
    // The layouts inside learn their widgets' new least sizes before the window's does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QLayout* layout = window->layout();
    if (layout)
        layout->activate();
    const int title = HasTitleBar(window) ? TitleBarWidthFor(window) : 0;
    // A layout that fixes the window's size to its contents is made wider through them.
    if (layout && layout->sizeConstraint() == QLayout::SetFixedSize && title > window->width())
        if (QWidget* first = FirstWidget(layout)) {
            first->setMinimumWidth(first->width() + title - window->width());
            layout->activate();
        }
    QSize needed = window->size();
    if (layout)
        needed = needed.expandedTo(layout->totalMinimumSize());
    needed.rwidth() += beyond;
    needed.setWidth(std::max(needed.width(), title));
    needed = needed.boundedTo(window->minimumSize() == window->maximumSize()
                                  ? QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)
                                  : window->maximumSize());
    QScreen* screen = ScreenFor(window, owner);
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QMargins frame = WindowFrameFor(window);
    if (area.isValid())
        needed = needed.boundedTo(area.size().shrunkBy(frame)).expandedTo(window->size());
    if (needed != window->size()) {
        if (window->minimumSize() == window->maximumSize())
            window->setFixedSize(needed);
        else
            window->resize(needed);
    }
    // Tool windows shown in their owner's own show handler come up before it: raised once it
    // is up, they stay above it.
    for (QWidget* tool : QApplication::topLevelWidgets())
        if (tool != window && tool->isVisible() && tool->windowType() == Qt::Tool &&
            WindowOwner(tool) == window)
            QMetaObject::invokeMethod(tool, &QWidget::raise, Qt::QueuedConnection);
    if (!area.isValid())
        return;

    // Frame rectangles from here on: where the window manager draws the window.
    QRect placed(window->pos(), window->size().grownBy(frame));
    const bool programPlaced =
        window->testAttribute(Qt::WA_Moved) && window->property(PlacedAt).toPoint() != window->pos();
    if (programPlaced) {
        // It grows around the middle the program gave it.
        placed.translate((before.width() - window->width()) / 2, (before.height() - window->height()) / 2);
    } else if (IsDialogLike(type) && owner && owner->isVisible()) {
        const QRect home(owner->pos(), owner->size().grownBy(WindowFrameFor(owner)));
        placed = type == Qt::Tool ? Beside(placed.size(), home, area) : QRect(QPoint(), placed.size());
        if (type != Qt::Tool)
            placed.moveCenter(home.center());
    } else if (!window->testAttribute(Qt::WA_Moved)) {
        placed.moveCenter(area.center());
    }
    placed = OntoArea(placed, area);
    if (placed.topLeft() != window->pos() || !window->testAttribute(Qt::WA_Moved)) {
        window->move(placed.topLeft());
        window->setProperty(PlacedAt, placed.topLeft());
    }
}
