/*
 * Hosts a CD layout panel in its own window and feeds it from two sources. Files dropped on the
 * panel arrive through DropFileTarget, whose OnDrop handler passes its Files list to
 * AddTrackFiles. A CUE or ISO path left in the shared TBurnImageLink is picked up by FormShow when
 * the window is shown. The drop target is registered once the panel exists and unregistered in the
 * destructor.
 */
#include "engine/layout/VisualCue.h"

#include "platform/runtime/Named.h"

#include <QShowEvent>
#include <QVBoxLayout>

TVisualCueForm* VisualCueForm = nullptr;

TVisualCueForm::TVisualCueForm(TBurnImageLink* master, QWidget* parent)
    : QWidget(parent, Qt::Dialog), FMaster(master) {
    setObjectName("VisualCueForm");
    setWindowTitle("Quarvel Studios - Brennick Burning Engine");
    BigPanel = Named(new QWidget, "BigPanel");
    VisualCueBurner = new TVisualCueBurner;
    VisualCueBurner->setAutoFillBackground(true);
    QPalette silver = VisualCueBurner->palette();
    silver.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    VisualCueBurner->setPalette(silver);
    DropFileTarget = Named(new TDropFileTarget(this), "DropFileTarget");

    auto* panel = new QVBoxLayout(BigPanel);
    panel->addWidget(VisualCueBurner);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(BigPanel);
    resize(640, 420);

    DropFileTarget->OnDrop = [this] { DropFileTargetDrop(); };
    FormCreate();
}

TVisualCueForm::~TVisualCueForm() {
    FormDestroy();
}

void TVisualCueForm::FormCreate() {
    DropFileTarget->Register(VisualCueBurner);
}

void TVisualCueForm::FormDestroy() {
    DropFileTarget->Unregister();
}

void TVisualCueForm::DropFileTargetDrop() {
    VisualCueBurner->AddTrackFiles(DropFileTarget->Files);
}

// Spontaneous show events come from the window system, as when a minimised window is restored;
// skipping them keeps FormShow to shows the program itself asks for.
void TVisualCueForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TVisualCueForm::FormShow() {
    if (!FMaster)
        return;
    // The path is copied first because each branch clears FBurnImagePath before loading. Flag and
    // path are reset ahead of the load, so a request is served once even if the import fails.
    const QString path = FMaster->FBurnImagePath;
    if (FMaster->FLoadCuePending) {
        FMaster->FLoadCuePending = false;
        FMaster->FBurnImagePath.clear();
        VisualCueBurner->ImportCue(path);
    }
    if (FMaster->FLoadISOPending) {
        FMaster->FLoadISOPending = false;
        FMaster->FBurnImagePath.clear();
        VisualCueBurner->AddTrackFile(path);
    }
}
