/*
 * Lays out the progress window of a disc operation and keeps its widgets in step with the form's
 * state. StatusChanged copies captions, bar values and button states into the widgets, so code
 * that changes a flag calls it afterwards, as CancelForEnd does. Showing the form hides the owner
 * form and calls Start; an accepted close calls Finish and brings the owner back. CancelForEnd
 * also leaves an action to run once closing is allowed.
 */
#include "engine/status/Status.h"

#include "platform/runtime/Named.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <utility>

// Points to a form built while none was registered; in this code only that form's destructor
// clears it.
TStatusForm* StatusForm = nullptr;

namespace {
QProgressBar* Bar(const char* name) {
    auto* bar = Named(new QProgressBar, name);
    // QProgressBar ignores a value outside this range and keeps the old one.
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    bar->setFixedHeight(14);
    return bar;
}
} // namespace

TStatusForm::TStatusForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    setObjectName("StatusForm");
    setWindowTitle("Quarvel Studios Digital CD Mastering");
    setFixedSize(486, 234);

    Image1 = Named(new QLabel, "Image1");
    Image1->setPixmap(style()->standardIcon(QStyle::SP_DriveCDIcon).pixmap(32, 32));
    Operation = Named(new QLabel("[Operation]"), "Operation");
    Operation->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    TrackProgress = Named(new QLabel("Track Progress"), "TrackProgress");
    trackprogressbar = Bar("trackprogressbar");
    TotalProgress = Named(new QLabel("Total Progress"), "TotalProgress");
    totalprogressbar = Bar("totalprogressbar");
    WriteCacheText = Named(new QLabel("Write Cache"), "WriteCacheText");
    bufferprogressbar = Bar("bufferprogressbar");
    debug = Named(new QPlainTextEdit, "debug");
    debug->setReadOnly(true);
    debug->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    debug->setLineWrapMode(QPlainTextEdit::NoWrap);
    CopyBtn = Named(new QPushButton("Copy to Clipboard"), "CopyBtn");
    CancelBtn = Named(new QPushButton("Cancel"), "CancelBtn");
    OKButton = Named(new QPushButton("OK"), "OKButton");
    OKButton->hide();
    Label1 = Named(new QLabel("Engine-Status-OK-1,90^"), "Label1");
    QFont small = Label1->font();
    small.setPointSizeF(small.pointSizeF() * 0.75);
    Label1->setFont(small);

    // The widgets were created without a parent; adding them to this layout makes the form their
    // parent, which then deletes them with itself.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setVerticalSpacing(2);
    grid->addWidget(Image1, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(Operation, 0, 1, 1, 2);
    grid->addWidget(TrackProgress, 1, 1);
    grid->addWidget(trackprogressbar, 1, 2);
    grid->addWidget(TotalProgress, 2, 1);
    grid->addWidget(totalprogressbar, 2, 2);
    grid->addWidget(WriteCacheText, 3, 1);
    grid->addWidget(bufferprogressbar, 3, 2);
    grid->addWidget(debug, 4, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Label1);
    buttons->addStretch();
    buttons->addWidget(CopyBtn);
    buttons->addWidget(CancelBtn); // OK takes Cancel's place once the window may close
    buttons->addWidget(OKButton);
    grid->addLayout(buttons, 5, 0, 1, 3);
    grid->setColumnMinimumWidth(1, 170); // room for "Buffering Track 99" and the like
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(4, 1);

    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    connect(CopyBtn, &QPushButton::clicked, this, [this] { CopyBtnClick(); });

    // FormCreate
    FNoWriteCache = false;
    if (!StatusForm)
        StatusForm = this;
    // Comes last because it writes to the widgets made above; it also replaces the placeholder
    // text of Operation.
    StatusChanged();
}

TStatusForm::~TStatusForm() {
    if (StatusForm == this)
        StatusForm = nullptr;
}

void TStatusForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows are the window coming back from the task bar, not a new operation.
    if (!event->spontaneous())
        FormShow();
}

void TStatusForm::FormShow() {
    if (FOwnerForm)
        FOwnerForm->hide();
    Start();
    // There may be no primary screen. The centring uses the size without the window frame: with
    // 1920 x 1040 available from 0,0 the form goes to 959 - 242 = 717 across and 519 - 116 = 403
    // down.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TStatusForm::CancelBtnClick() {
    AskCancel();
}

void TStatusForm::OKButtonClick() {
    OKButton->hide();
    CancelBtn->show();
    close();
}

// The OK button, the title bar's close button and the delayed close in StatusChanged all come
// through here. A refused query keeps the window open, so Finish does not run and the owner stays
// hidden.
void TStatusForm::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    FormClose();
}

void TStatusForm::FormClose() {
    Finish();
    if (FOwnerForm)
        FOwnerForm->show();
}

void TStatusForm::CopyBtnClick() {
    // The copy takes only the selection, so the whole log is selected first.
    debug->selectAll();
    debug->copy();
}

void TStatusForm::CancelForEnd(std::function<void()> Then) {
    // Set before StatusChanged, because closing may already be allowed and that call is then the
    // one that schedules the action.
    FThen = std::move(Then);
    FCancelled = true;
    StatusChanged();
}

void TStatusForm::StatusChanged() {
    Operation->setText(OperationCaption());
    TrackProgress->setText(TrackCaption());
    TotalProgress->setText(TotalCaption());
    trackprogressbar->setValue(TrackBar());
    totalprogressbar->setValue(TotalBar());
    bufferprogressbar->setValue(BufferBar());
    WriteCacheText->setVisible(!FNoWriteCache);
    bufferprogressbar->setVisible(!FNoWriteCache);
    CancelBtn->setVisible(!FCloseAllowed);
    CancelBtn->setEnabled(!FCancelled);
    OKButton->setVisible(FCloseAllowed);
    CopyBtn->setEnabled(FCloseAllowed);
    // FThen is emptied as the timer is set, so a further StatusChanged cannot schedule the same
    // action twice. The form is the timer's context: if it is destroyed first, the action does not
    // run. The close comes before the action, so an accepted close has already called Finish and
    // shown the owner.
    if (FCloseAllowed && FThen)
        // After the end handler that allowed it has finished.
        QTimer::singleShot(0, this, [this, then = std::exchange(FThen, nullptr)] {
            close();
            then();
        });
}

void TStatusForm::LineLogged(const QString& line) {
    debug->appendPlainText(line);
}

void TStatusForm::LogCleared() {
    debug->clear();
}
