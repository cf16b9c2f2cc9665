/*
 * Lets the user pick a row of a two-column list with a single press. The event filter takes the
 * press before the list sees it, stores the row in ChosenIndex and sets the modal result, while a
 * change of the header's sections repaints the list below.
 */
#include "ripper/CDDBSel.h"

#include "platform/runtime/Modal.h"
#include "ripper/TrackListBox.h"

#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

TCDDBSelectDlg::TCDDBSelectDlg(const QString& first, const QString& second)
    : QWidget(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::CustomizeWindowHint |
                           Qt::WindowCloseButtonHint) {
    setObjectName("CDDBSelectDlg");
    resize(420, 260);
    auto* model = new QStandardItemModel(0, 2, this);
    model->setHeaderData(0, Qt::Horizontal, first);
    model->setHeaderData(1, Qt::Horizontal, second);
    Header = new QHeaderView(Qt::Horizontal, this);
    Header->setObjectName("Header");
    Header->setModel(model);
    Header->setStretchLastSection(false);
    ListBox = new TTrackListBox(Header, this, false);
    ListBox->setObjectName("ListBox");
    ListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    // An item view gets its mouse events at the viewport, so the filter must sit there and not on
    // the list.
    ListBox->viewport()->installEventFilter(this);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(Header);
    layout->addWidget(ListBox, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Label1, 1);
    bottom->addWidget(btnCancel);
    layout->addSpacing(6);
    layout->addLayout(bottom);
    connect(Header, &QHeaderView::sectionResized, this, &TCDDBSelectDlg::HeaderSized);
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(this, mrCancel); });
    FormCreate();
}

void TCDDBSelectDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The layout runs now, so that the header's width read below belongs to the new size and not
    // to the last one.
    if (QLayout* l = layout())
        l->activate();
    for (int k = 0; k < 2; ++k)
        Header->resizeSection(k, Header->width() / 2);
}

void TCDDBSelectDlg::FormCreate() {
    ChosenIndex = -1;
}

void TCDDBSelectDlg::HeaderSized() {
    ListBox->viewport()->update();
}

void TCDDBSelectDlg::ListBoxMouseDown(const QPoint& position) {
    ChosenIndex = ListBox->indexAt(position).row();
    // OK alone does not mean that a row was chosen: the caller must check ChosenIndex for -1 too.
    SetModalResult(this, mrOk);
}

bool TCDDBSelectDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListBox->viewport() && event->type() == QEvent::MouseButtonPress) {
        ListBoxMouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
        // The press ends here; the list does not select anything by it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
