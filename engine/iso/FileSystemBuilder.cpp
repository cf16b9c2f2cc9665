/*
 * Shows the tree of files to burn, lets the user add to it or delete from it, and hands it to the
 * burn dialog. FTree owns the nodes; the tree items only hold raw pointers to them, so the items
 * are rebuilt from FTree by ShowTree after a change. ExpandedNodes saves which folders are open
 * before such a rebuild, and ShowTotals refreshes the bar and the labels after it. Mouse and key
 * events reach the code through an event filter, not through signals of the view.
 */
#include "engine/iso/FileSystemBuilder.h"

#include "engine/iso/DriveChooser.h"
#include "engine/sectors/Calculations.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Modal.h"
#include "platform/runtime/Named.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

namespace {
// A 74-minute disc.
constexpr int DiscMinutes = 74;
// 74 minutes of 60 seconds with 75 sectors each; it must change together with DiscMinutes.
constexpr std::int64_t DiscSectors = 333000;

// Entries of a drop between two looks at the window's messages.
constexpr std::uint64_t DropSliceEntries = 1000;

// The values index the array in Picture and are stored in the items, so their order must match
// that array.
enum TImage { imClosedFolder = 0, imOpenFolder = 1, imDocument = 2 };

// The tree's pictures, drawn on magenta, which shows through.
QPixmap DrawPicture(TImage image) {
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(QColor(0xFF, 0x00, 0xFF));
    QPainter p(&picture);
    p.setPen(Qt::black);
    if (image == imDocument) {
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygon({{3, 1}, {10, 1}, {13, 4}, {13, 14}, {3, 14}}));
        p.drawLine(10, 1, 10, 4);
        p.drawLine(10, 4, 13, 4);
        for (int y : {6, 8, 10, 12})
            p.drawLine(5, y, 11, y);
    } else {
        p.setBrush(QColor(0xE8, 0xC0, 0x48));
        p.drawPolygon(QPolygon({{1, 3}, {6, 3}, {7, 5}, {14, 5}, {14, 14}, {1, 14}}));
        if (image == imOpenFolder) {
            p.setBrush(QColor(0xF8, 0xE0, 0x80));
            p.drawPolygon(QPolygon({{1, 14}, {4, 8}, {15, 8}, {14, 14}}));
        }
    }
    p.end();
    QPixmap pixmap = QPixmap::fromImage(picture);
    // Each pixel of exactly this magenta becomes transparent. The painter draws without
    // antialiasing, so no blended edge pixels are left around the shapes.
    pixmap.setMask(pixmap.createMaskFromColor(QColor(0xFF, 0x00, 0xFF)));
    return pixmap;
}

// The pictures are drawn on the first call and then shared by all items. They cannot be built at
// program start, because a QPixmap needs the running GUI application.
const QIcon& Picture(TImage image) {
    static const QIcon pictures[] = {DrawPicture(imClosedFolder), DrawPicture(imOpenFolder),
                                     DrawPicture(imDocument)};
    return pictures[image];
}

// The item's picture, as its image index.
constexpr int ImageRole = Qt::UserRole + 1;

// The index is stored beside the icon because an icon cannot be compared; AddFiles reads it to
// tell whether a folder is closed.
void SetImage(QTreeWidgetItem* item, TImage image) {
    item->setIcon(0, Picture(image));
    item->setData(0, ImageRole, int(image));
}

// Hands the two labels back through panel0 and panel1. They are in no layout, so StatusBarsResize
// has to place them.
QWidget* StatusBar(QWidget* parent, const char* name, QLabel*& panel0, const char* name0,
                   const QString& text0, QLabel*& panel1, const char* name1, const QString& text1) {
    auto* bar = Named(new QWidget(parent), name);
    panel0 = Named(new QLabel(text0, bar), name0);
    panel1 = Named(new QLabel(text1, bar), name1);
    for (QLabel* panel : {panel0, panel1})
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return bar;
}
} // namespace

TVisualFileSystemBuilder::TVisualFileSystemBuilder(QWidget* parent) : QWidget(parent) {
    setObjectName("VisualFileSystemBuilder");
    TreeView = Named(new QTreeWidget(this), "TreeView");
    TreeView->setHeaderHidden(true);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    BottomStatusBar = StatusBar(this, "BottomStatusBar", BottomPanel0, "BottomPanel0", "Total MB: 0",
                                BottomPanel1, "BottomPanel1", "Total Time: 00:00:00 (Mins:Secs:Frames)");
    ProgressBar = Named(new QProgressBar(this), "ProgressBar");
    // The bar counts percent, as the text beside it does.
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    TopStatusBar = StatusBar(this, "TopStatusBar", TopPanel0, "TopPanel0", "0% Full", TopPanel1, "TopPanel1",
                             "Maximum capacity:  " + QString::number(DiscMinutes) + " minutes");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(TreeView, 1);
    layout->addWidget(TopStatusBar);
    layout->addWidget(ProgressBar);
    layout->addWidget(BottomStatusBar);

    connect(TreeView, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* i) { TreeViewCollapsed(i); });
    connect(TreeView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* i) { TreeViewExpanded(i); });
    TreeView->installEventFilter(this);
    // Mouse events of an item view arrive at its viewport and key events at the view itself, so
    // the filter goes on both.
    TreeView->viewport()->installEventFilter(this);
    StatusBarsResize();
}

TVisualFileSystemBuilder::~TVisualFileSystemBuilder() {
    // The items go before the nodes they point to.
    TreeView->clear();
    FTree.ClearLayout();
}

TFileSystemNode* TVisualFileSystemBuilder::NodeOf(const QTreeWidgetItem* Item) {
    return Item ? static_cast<TFileSystemNode*>(Item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// Nodes and not items are collected, since the items do not survive a rebuild. The walk also goes
// into closed folders, so that an open folder inside a closed one is remembered.
std::set<const TFileSystemNode*> TVisualFileSystemBuilder::ExpandedNodes() const {
    std::set<const TFileSystemNode*> expanded;
    const std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem* child = item->child(i);
            if (child->isExpanded())
                expanded.insert(NodeOf(child));
            walk(child);
        }
    };
    walk(TreeView->invisibleRootItem());
    return expanded;
}

// The pointers in Expanded and Selected are only compared with those of live nodes and not
// followed, so the set may still contain a node that was deleted since.
void TVisualFileSystemBuilder::ShowTree(const std::set<const TFileSystemNode*>& Expanded,
                                        const TFileSystemNode* Selected) {
    // Expanding items below would otherwise emit itemExpanded for each of them, although their
    // pictures are already set.
    QSignalBlocker quiet(TreeView);
    TreeView->clear();
    QTreeWidgetItem* selected = nullptr;
    std::vector<QTreeWidgetItem*> opened;
    const std::function<void(QTreeWidgetItem*, const TFileSystemNode&)> add =
        [&](QTreeWidgetItem* parent, const TFileSystemNode& node) {
            for (const auto& child : node.Children) {
                auto* item = new QTreeWidgetItem(parent, {child->Record.LongName});
                item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(child.get()));
                const bool open = child->IsDirectory() && Expanded.count(child.get());
                SetImage(item, !child->IsDirectory() ? imDocument : open ? imOpenFolder : imClosedFolder);
                if (open)
                    opened.push_back(item);
                if (child.get() == Selected)
                    selected = item;
                add(item, *child);
            }
        };
    add(TreeView->invisibleRootItem(), FTree.Root());
    // Folders are opened only after all items exist, and the selection comes last, so that
    // scrolling works on the final layout.
    for (QTreeWidgetItem* item : opened)
        item->setExpanded(true);
    if (selected) {
        TreeView->setCurrentItem(selected);
        TreeView->scrollToItem(selected);
    }
}

void TVisualFileSystemBuilder::AddFiles(const QStringList& Files) {
    QTreeWidgetItem* item = TreeView->currentItem();
    // An item can be current without being selected; only a selected one counts as the target.
    // With none, parent stays null and the files go to the root.
    if (item && !item->isSelected())
        item = nullptr;
    TFileSystemNode* parent = NodeOf(item);
    // A closed folder of the root takes nothing: the drop goes to the root beside it.
    if (parent && parent->IsDirectory() && !item->parent() &&
        item->data(0, ImageRole).toInt() == imClosedFolder)
        parent = nullptr;
    // Taken before the drop, while the items still show what the user had open.
    const auto expanded = ExpandedNodes();
    // A big drop shows its running totals and keeps the window live as it goes.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FTree.OnAdded = [this](std::uint64_t added) {
        // A drop that counts up to 2,500 refreshes at 1,000 and 2,000; the call at the end of
        // AddFiles shows the rest.
        if (added % DropSliceEntries != 0)
            return;
        ShowTotals();
        ProcessMessages();
    };
    // Runs on every way out of the method, so the wait cursor and the callback, which holds this
    // window, cannot be left behind.
    const auto done = qScopeGuard([this] {
        FTree.OnAdded = nullptr;
        QApplication::restoreOverrideCursor();
    });
    FTree.AddFiles(Files, parent);
    // NodeOf reads the item before ShowTree deletes it, as arguments are evaluated before the
    // call; item must not be used afterwards.
    ShowTree(expanded, NodeOf(item));
    ShowTotals();
}

void TVisualFileSystemBuilder::ClearLayout() {
    TreeView->clear();
    FTree.ClearLayout();
    ShowTotals();
}

void TVisualFileSystemBuilder::ShowTotals() {
    const std::int64_t sectors = std::int64_t(FTree.Sizes().TotalSectors());
    // Rounds to the nearest percent, ties to even: 166,500 sectors give 50, while 1,665 sectors
    // are exactly half a percent and give 0.
    const auto percent = int(RoundDivHalfEven(sectors * 100, DiscSectors));
    // The bar stops at 100, but the text goes on: 366,300 sectors show as 110 percent. Nothing
    // here refuses a tree that is too large.
    ProgressBar->setValue(std::min(percent, ProgressBar->maximum()));
    TopPanel0->setText("Total MB: " + QString::number(percent) + " % Full");
    // Sectors of 2,048 bytes in units of 1,048,576 bytes: a full 333,000 sectors show as 650.39.
    BottomPanel0->setText("Total MB: " + QString::asprintf("%.2f", double(sectors) * 2048 / 1048576));
    BottomPanel1->setText("Total Time: " + FramesToText(sectors) + " (Mins:Secs:Frames)");
}

void TVisualFileSystemBuilder::BuildFileSystem(const QString& ImageFileName) {
    if (FTree.Empty()) {
        MessageDlg("There are no files to build a file system with!", mtError, mbOK);
        return;
    }
    if (ImageFileName.isEmpty()) {
        MessageDlg("The save filename is empty!", mtError, mbOK);
        return;
    }
    // The sizes of the tree as it stands, as the builder lays it out.
    FTree.SumDirectorySectors();
    auto* chooser = new TDriveChooserForm(this);
    chooser->FBuilderForm = window();
    chooser->FSizes = FTree.Sizes();
    chooser->FImageFileName = ImageFileName;
    chooser->FVolumeName = FVolumeName;
    // The dialog gets a pointer into this window's tree, not a copy, so the tree must not change
    // until the dialog is done.
    chooser->FRoot = &FTree.Root();
    ShowModal(chooser);
    delete chooser;
}

// Keeps the stored image in step with the folder's state, which AddFiles relies on when it picks
// the target.
void TVisualFileSystemBuilder::TreeViewCollapsed(QTreeWidgetItem* Node) {
    SetImage(Node, imClosedFolder);
}

void TVisualFileSystemBuilder::TreeViewExpanded(QTreeWidgetItem* Node) {
    SetImage(Node, imOpenFolder);
}

// Dropping both the selection and the current item makes the root the target of the next drop.
void TVisualFileSystemBuilder::TreeViewMouseUp(Qt::MouseButton Button) {
    if (Button != Qt::RightButton)
        return;
    TreeView->clearSelection();
    TreeView->setCurrentItem(nullptr);
}

// Acts on a selected item only. The rebuild selects nothing, so a second press of Delete does not
// remove a neighbour of the deleted entry.
void TVisualFileSystemBuilder::TreeViewKeyUp(int Key) {
    QTreeWidgetItem* item = TreeView->currentItem();
    if (Key != Qt::Key_Delete || !item || !item->isSelected())
        return;
    auto expanded = ExpandedNodes();
    FTree.DeleteNode(NodeOf(item));
    ShowTree(expanded, nullptr);
    ShowTotals();
}

bool TVisualFileSystemBuilder::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TreeView->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
         event->type() == QEvent::MouseButtonDblClick)) {
        // The right button only clears the selection: the view never sees it select.
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        // The release is handled before the event is swallowed below; in the other order a right
        // click would never clear the selection.
        if (event->type() == QEvent::MouseButtonRelease)
            TreeViewMouseUp(button);
        if (button == Qt::RightButton)
            return true;
    } else if (watched == TreeView && event->type() == QEvent::KeyRelease)
        TreeViewKeyUp(static_cast<QKeyEvent*>(event)->key());
    // Key releases and other buttons are passed on, so the view still handles them as usual.
    return QWidget::eventFilter(watched, event);
}

void TVisualFileSystemBuilder::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    StatusBarsResize();
}

void TVisualFileSystemBuilder::StatusBarsResize() {
    const int height = BottomPanel0->fontMetrics().height() + 10;
    // The right panel takes what the left one leaves, so no pixel is lost at odd widths: 401
    // splits into 200 and 201, 403 into 202 and 201.
    const int half = int(std::lrint(width() / 2.0)); // to nearest, ties to even
    for (auto [bar, panel0, panel1] : {std::tuple{BottomStatusBar, BottomPanel0, BottomPanel1},
                                       std::tuple{TopStatusBar, TopPanel0, TopPanel1}}) {
        bar->setFixedHeight(height);
        panel0->setGeometry(0, 0, half, height);
        panel1->setGeometry(half, 0, width() - half, height);
    }
}
