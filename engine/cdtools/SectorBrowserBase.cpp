/*
 * Builds the window that sector browsers share and turns its controls into moves of
 * FCurrentSector. Buttons, the return key and the first show go through Handle, which catches what
 * they throw. The button handlers set the number and call SectorChange, which a derived browser
 * overrides to check it, read the sector into FBuffer and pass it to the viewer.
 */
#include "engine/cdtools/SectorBrowserBase.h"

#include "platform/runtime/Application.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Named.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// Room for a raw sector with its sub-channel.
constexpr int BufferBytes = 2448;

QCheckBox* Box(const char* name, const QString& caption, bool checked) {
    auto* box = Named(new QCheckBox(caption), name);
    box->setChecked(checked);
    return box;
}
} // namespace

// The buffer starts zeroed, with 2352 bytes for a raw sector and 96 for its sub-channel, 2448 in
// all.
TSectorBrowserBase::TSectorBrowserBase(const QString& Caption, QWidget* parent)
    : QWidget(parent, Qt::Dialog), FBuffer(BufferBytes, 0) {
    setWindowTitle(Caption);
    TopPanel = Named(new QWidget, "TopPanel");
    Label1 = Named(new QLabel("LBA"), "Label1");
    CurrentSectorEdit = Named(new QLineEdit("0"), "CurrentSectorEdit");
    IncButton = Named(new QPushButton("Inc"), "IncButton");
    RefreshButton = Named(new QPushButton("Refresh"), "RefreshButton");
    DecButton = Named(new QPushButton("Dec"), "DecButton");
    SectorViewer = Named(new TSectorViewer, "SectorViewer");
    DisplayOptions = Named(new QGroupBox("Display Options"), "DisplayOptions");
    Sync = Box("Sync", "Sync", true);
    HeaderCodes = Box("HeaderCodes", "Header Codes", true);
    Data = Box("Data", "Data", true);
    EDCECC = Box("EDCECC", "EDC/ECC", true);
    Subchannel = Box("Subchannel", "Subchannel", false);
    Scramble = Box("Scramble", "Scramble", false);
    // The viewer is given the boxes themselves, not their states at this moment; nothing in this
    // constructor passes on a later change of a box.
    SectorViewer->aSync = Sync;
    SectorViewer->aHeader = HeaderCodes;
    SectorViewer->aData = Data;
    SectorViewer->aEDCECC = EDCECC;
    SectorViewer->aSubchannel = Subchannel;
    SectorViewer->aScramble = Scramble;

    auto* top = new QHBoxLayout(TopPanel);
    top->addWidget(Label1);
    top->addWidget(CurrentSectorEdit);
    top->addWidget(IncButton);
    top->addWidget(RefreshButton);
    top->addWidget(DecButton);
    top->addStretch();
    auto* options = new QHBoxLayout(DisplayOptions);
    for (QCheckBox* box : {Sync, HeaderCodes, Data, EDCECC, Subchannel, Scramble})
        options->addWidget(box);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TopPanel);
    layout->addWidget(SectorViewer, 1);
    layout->addWidget(DisplayOptions);
    // Wide enough for a whole dump line.
    resize(SectorViewer->fontMetrics().horizontalAdvance(QString(70, 'W')), 480);

    connect(IncButton, &QPushButton::clicked, this, [this] { Handle(&TSectorBrowserBase::IncButtonClick); });
    connect(DecButton, &QPushButton::clicked, this, [this] { Handle(&TSectorBrowserBase::DecButtonClick); });
    connect(RefreshButton, &QPushButton::clicked, this,
            [this] { Handle(&TSectorBrowserBase::RefreshButtonClick); });
    connect(CurrentSectorEdit, &QLineEdit::returnPressed, this,
            [this] { Handle(&TSectorBrowserBase::CurrentSectorEditKeyPress); });
}

// Qt does not support exceptions that leave a slot and pass through its event loop, so an error
// such as an image file that cannot be opened has to be caught and reported here.
void TSectorBrowserBase::Handle(void (TSectorBrowserBase::*handler)()) {
    try {
        (this->*handler)();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

void TSectorBrowserBase::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Restoring a minimised window is a spontaneous show and must not run FormShow again.
    if (!event->spontaneous())
        Handle(&TSectorBrowserBase::FormShow);
}

void TSectorBrowserBase::IncButtonClick() {
    // Counts from the sector last shown, not from the edit's text: at sector 5 with 100 typed in,
    // this goes to 6.
    ++FCurrentSector;
    SectorChange();
}

void TSectorBrowserBase::DecButtonClick() {
    // The number is not checked here: from sector 0 it becomes -1, which the image file browser's
    // SectorChange reports before going back to 0.
    --FCurrentSector;
    SectorChange();
}

void TSectorBrowserBase::RefreshButtonClick() {
    // If the conversion throws, the assignment does not take place: FCurrentSector keeps its value
    // and Handle reports the error.
    FCurrentSector = StrToInt(CurrentSectorEdit->text());
    SectorChange();
}
