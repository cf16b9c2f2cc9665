/*
 * Shows label objects in a modal window on a white panel standing for the sheet. ShowPreview hides
 * the pages and builds the window, and Preview puts the objects on the panel, sizes it, runs the
 * window and returns the objects. While it is open, the zoom buttons work on whatever objects are
 * children of the panel. SetSheetSize records the full size that the 100 % button later restores.
 */
#include "designer/Preview.h"

#include "designer/Geometry.h"
#include "designer/LabelDocument.h"
#include "designer/LabelObject.h"
#include "designer/ScreenMetrics.h"
#include "platform/runtime/Modal.h"
#include "platform/runtime/Named.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

// Members are initialised in the order the class declares them, so Panel must stay declared ahead
// of the buttons that take it as parent.
TfrmPreview::TfrmPreview(std::vector<TfrmEdit*> objects, std::function<void()> print, QWidget* parent)
    : QDialog(parent), Panel(Named(new QWidget(this), "Panel")),
      cmdPrint(Named(new QPushButton("Print", Panel), "cmdPrint")),
      cmdZoomOut(Named(new QPushButton("Zoom Out", Panel), "cmdZoomOut")),
      cmdZoomIn(Named(new QPushButton("Zoom In", Panel), "cmdZoomIn")),
      cmdZoom100(Named(new QPushButton("100 %", Panel), "cmdZoom100")),
      cmdExit(Named(new QPushButton("Exit", Panel), "cmdExit")),
      ScrollBox(Named(new QScrollArea(this), "ScrollBox")), PreviewPanel(Named(new QFrame, "PreviewPanel")),
      FObjects(std::move(objects)), FPrint(std::move(print)) {
    setObjectName("frmPreview");
    setWindowTitle("Preview");
    resize(760, 560);

    auto* tools = new QHBoxLayout(Panel);
    for (QPushButton* button : {cmdPrint, cmdZoomOut, cmdZoomIn, cmdZoom100, cmdExit}) {
        // In a dialog, push buttons are auto-default, and Enter would otherwise press one of them.
        button->setAutoDefault(false);
        tools->addWidget(button);
    }
    tools->addStretch();

    QPalette white = PreviewPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    PreviewPanel->setPalette(white);
    // Without this the white palette colour would not be painted behind the panel's contents.
    PreviewPanel->setAutoFillBackground(true);
    PreviewPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // PreviewPanel was created without a parent; the scroll area takes ownership of it here.
    ScrollBox->setWidget(PreviewPanel);
    // The panel's size stands for the sheet, so the scroll area must not stretch it to fit the
    // view.
    ScrollBox->setWidgetResizable(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel);
    layout->addWidget(ScrollBox, 1);

    connect(cmdPrint, &QPushButton::clicked, this, &TfrmPreview::cmdPrintClick);
    connect(cmdZoomOut, &QPushButton::clicked, this, &TfrmPreview::cmdZoomOutClick);
    connect(cmdZoomIn, &QPushButton::clicked, this, &TfrmPreview::cmdZoomInClick);
    connect(cmdZoom100, &QPushButton::clicked, this, &TfrmPreview::cmdZoom100Click);
    connect(cmdExit, &QPushButton::clicked, this, &TfrmPreview::cmdExitClick);
}

void TfrmPreview::Preview(int sheetWidth, int sheetHeight) {
    // A Qt parent deletes its children, so the objects have to leave the panel again before this
    // window is destroyed.
    for (TfrmEdit* object : FObjects)
        object->EnterPreview(PreviewPanel);
    SetSheetSize(sheetWidth, sheetHeight);
    ShowModal(this);
    for (TfrmEdit* object : FObjects)
        object->LeavePreview();
}

void TfrmPreview::SetSheetSize(int width, int height) {
    // The first object's factor serves for the whole sheet; without objects the factor of the
    // screen in use does. At 4.0 a sheet 2100 tenths wide becomes 840 pixels.
    const double factor = FObjects.empty() ? ScreenFactor() : FObjects.front()->FScreenFactor;
    FFullSize = QSize(TenthsToPixels(width, factor), TenthsToPixels(height, factor));
    PreviewPanel->resize(FFullSize);
}

std::vector<TfrmEdit*> TfrmPreview::PanelObjects() const {
    std::vector<TfrmEdit*> objects;
    for (QObject* child : PreviewPanel->children())
        if (auto* object = qobject_cast<TfrmEdit*>(child))
            objects.push_back(object);
    return objects;
}

void TfrmPreview::ZoomStep(bool in) {
    // Each step rounds to whole pixels, so positions can be off slightly after several steps;
    // cmdZoom100Click goes back to kept values instead of stepping.
    const auto scaled = [in](int v) { return Round(in ? v * 1.25 : v / 1.25); };
    // Hidden while the objects change one by one, so no half-zoomed sheet is seen.
    PreviewPanel->hide();
    bool zoomed = false;
    for (TfrmEdit* object : PanelObjects()) {
        // The level before the step tells afterwards whether the object really zoomed.
        const int level = object->ZoomLevel();
        if (in) {
            // The result of ZoomIn decides whether another step in is offered, while a step in
            // brings the Zoom Out button back.
            cmdZoomIn->setVisible(object->ZoomIn());
            cmdZoomOut->show();
        } else {
            cmdZoomOut->setVisible(object->ZoomOut());
            cmdZoomIn->show();
        }
        // An object already at its last step stays where it is, and so does the panel.
        if (object->ZoomLevel() != level) {
            object->move(scaled(object->x()), scaled(object->y()));
            zoomed = true;
        }
    }
    // Resized once, however many objects moved. On a panel without objects nothing zooms and the
    // size stays.
    if (zoomed)
        PreviewPanel->resize(scaled(PreviewPanel->width()), scaled(PreviewPanel->height()));
    PreviewPanel->show();
}

void TfrmPreview::cmdZoomInClick() {
    ZoomStep(true);
}

void TfrmPreview::cmdZoomOutClick() {
    ZoomStep(false);
}

// Restores the recorded panel size and the objects' kept places directly, so rounding from earlier
// zoom steps does not remain.
void TfrmPreview::cmdZoom100Click() {
    PreviewPanel->hide();
    PreviewPanel->resize(FFullSize);
    ScrollBox->horizontalScrollBar()->setValue(0);
    ScrollBox->verticalScrollBar()->setValue(0);
    for (TfrmEdit* object : PanelObjects()) {
        object->ResetZoom();
        cmdZoomIn->show();
        cmdZoomOut->show();
        object->move(object->FPreviewLeft, object->FPreviewTop);
    }
    PreviewPanel->show();
}

void TfrmPreview::cmdPrintClick() {
    // Runs while the objects are still on the panel; the window closes only afterwards. An empty
    // function just closes it.
    if (FPrint)
        FPrint();
    close();
}

void TfrmPreview::cmdExitClick() {
    close();
}

void ShowPreview(TLabelDocument& document, QWidget* pageControl, std::function<void()> print) {
    if (pageControl)
        pageControl->hide();
    {
        // The inner block destroys the window before the pages are shown again. Its parent is the
        // top-level window, as pageControl itself is hidden.
        TfrmPreview preview(document.FObjects, std::move(print),
                            pageControl ? pageControl->window() : nullptr);
        preview.Preview(document.FSheetWidth, document.FSheetHeight);
    }
    if (pageControl)
        pageControl->show();
}
