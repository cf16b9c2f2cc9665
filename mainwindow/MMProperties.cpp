/*
 * Builds and shows a modal dialog with four tabs: audio devices, two fixed texts and CD drives.
 * The constructor creates the widgets with empty lists; Execute fills them, picks the tab and runs
 * the dialog. PlayerDevice, CDDrives and Sheet are only read here, so they must be set before
 * Execute.
 */
#include "mainwindow/MMProperties.h"

#include "platform/mmsystem/WaveDevice.h"
#include "platform/runtime/Modal.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QVBoxLayout>

const QString TMMProperties::InUseMark = QStringLiteral("  (used by the player)");

namespace {
// The sheet starts without a parent; addTab hands it to the tab widget, which then owns it.
QWidget* AddSheet(QTabWidget* pages, const QString& name, const QString& caption) {
    auto* sheet = new QWidget;
    sheet->setObjectName(name);
    pages->addTab(sheet, caption);
    return sheet;
}

// The layout must already be installed on a sheet, so that addWidget gives the label and list that
// sheet as parent. Rows cannot be selected, as the lists only inform.
QListWidget* List(QLayout* layout, const QString& caption, const QString& name) {
    layout->addWidget(new QLabel(caption));
    auto* list = new QListWidget;
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(list);
    return list;
}

QLabel* Text(QWidget* sheet, const QString& name, const QString& text) {
    auto* layout = new QVBoxLayout(sheet);
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    layout->addWidget(label);
    // The stretch takes the spare height and keeps the text at the top.
    layout->addStretch();
    return label;
}
} // namespace

TMMProperties::TMMProperties(QWidget* parent) : QDialog(parent) {
    setObjectName("MMProperties1");
    setWindowTitle("Quarvel Studios Multimedia Properties");
    PageControl1 = new QTabWidget;
    PageControl1->setObjectName("PageControl1");
    // The order of the AddSheet calls fixes the tab indexes that Sheet refers to: Audio 0, Video
    // 1, MIDI 2, CD Audio 3.
    auto* audio = new QVBoxLayout(AddSheet(PageControl1, "AudioSheet", "Audio"));
    OutputList = List(audio, "Playback:", "OutputList");
    InputList = List(audio, "Recording:", "InputList");
    VideoText = Text(AddSheet(PageControl1, "VideoSheet", "Video"), "VideoText",
                     "MP3 Tarnwick Burn plays no video and uses no video device.");
    MIDIText = Text(AddSheet(PageControl1, "MIDISheet", "MIDI"), "MIDIText",
                    "MP3 Tarnwick Burn plays no MIDI music and uses no MIDI device.");
    auto* cd = new QVBoxLayout(AddSheet(PageControl1, "CDAudioSheet", "CD Audio"));
    CDList = List(cd, "CD drives:", "CDList");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    auto* column = new QVBoxLayout(this);
    column->addWidget(PageControl1);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { SetModalResult(this, mrOk); });
    resize(420, 360);
}

void TMMProperties::Fill() {
    // Each list is cleared before filling, so a second Execute shows the current devices without
    // doubling rows.
    OutputList->clear();
    // The mark needs an exact match, so PlayerDevice must be spelled as ProductName is.
    for (const TWaveDeviceInfo& device : WaveOutDevices())
        OutputList->addItem(device.ProductName +
                            (device.ProductName == PlayerDevice ? InUseMark : QString()));
    InputList->clear();
    for (const TWaveDeviceInfo& device : WaveInDevices())
        InputList->addItem(device.ProductName);
    CDList->clear();
    CDList->addItems(CDDrives);
    // Tests CDDrives, not the list widget, so the notice appears only as the sole row.
    if (CDDrives.isEmpty())
        CDList->addItem("No CD drive was found.");
}

void TMMProperties::Execute() {
    Fill();
    PageControl1->setCurrentIndex(Sheet);
    ShowModal(this);
}
