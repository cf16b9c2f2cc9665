/*
 * Shows the reader's settings in a dialog and writes them back on request. Each showing loads the
 * controls from the reader; while the dialog is open the block count's edit and spin box keep each
 * other in step, and the reader is not touched. The buttons only set the modal result, so the
 * settings reach the reader through a call of Apply by the dialog's owner.
 */
#include "ripper/CDConfig.h"

#include "platform/runtime/WidgetFit.h"

#include "platform/runtime/Modal.h"
#include "ripper/MMCDRead.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

QString DriveRowText(const TMMCDReader& reader, int index) {
    const auto& devices = reader.Devices();
    // An index outside the device list, such as -1, gives an empty text rather than an error.
    if (index < 0 || index >= int(devices.size()))
        return {};
    const TMMCDDeviceInfo& d = devices[std::size_t(index)];
    return "<" + QString(QChar(d.DriveLetter)) + ":>  " + d.Name;
}

TConfigDlg::TConfigDlg(TMMCDReader& reader, QWidget* parent)
    : QWidget(parent, Qt::Dialog), PageControl1(new QTabWidget(this)), DriveTypeBox(new QComboBox),
      UpDown1(new QSpinBox), BlockEdit(new QLineEdit), DeviceEdit(new QLineEdit),
      IgnoreSpeedBox(new QCheckBox("Ignore Speed")), FReader(reader) {
    setObjectName("ConfigDlg");
    setWindowTitle("Options");
    PageControl1->setObjectName("PageControl1");
    auto* page = new QWidget;
    page->setObjectName("General");
    PageControl1->addTab(page, "General");
    DriveTypeBox->setObjectName("DriveTypeBox");
    auto* modes = new QGroupBox("Copy mode");
    modes->setObjectName("CopyModeGroup");
    auto* modeLayout = new QVBoxLayout(modes);
    const char* captions[3] = {"&Normal", "&Burst-Copy", "&Sectorsynchronization"};
    // A button's place in the array is the number of its copy mode: FormShow uses the mode as an
    // index and Apply casts the index back. Reordering the captions alone would make a button
    // select another mode.
    for (int i = 0; i < 3; ++i) {
        CopyModes[i] = new QRadioButton(captions[i]);
        CopyModes[i]->setObjectName(QString("CopyMode%1").arg(i));
        modeLayout->addWidget(CopyModes[i]);
    }
    UpDown1->setObjectName("UpDown1");
    UpDown1->setRange(TMMCDReader::MinBlockCount, TMMCDReader::MaxBlockCount);
    BlockEdit->setObjectName("BlockEdit");
    BlockEdit->setValidator(
        new QIntValidator(TMMCDReader::MinBlockCount, TMMCDReader::MaxBlockCount, BlockEdit));
    DeviceEdit->setObjectName("DeviceEdit");
    DeviceEdit->setReadOnly(true);
    IgnoreSpeedBox->setObjectName("IgnoreSpeedBox");
    auto* form = new QFormLayout(page);
    form->addRow("Device:", DeviceEdit);
    form->addRow("Drive type:", DriveTypeBox);
    form->addRow(modes);
    auto* blocks = new QHBoxLayout;
    blocks->addWidget(BlockEdit);
    blocks->addWidget(UpDown1);
    form->addRow("Blocks:", blocks);
    form->addRow(IgnoreSpeedBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("OKBtn");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelBtn");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { SetModalResult(this, mrOk); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { SetModalResult(this, mrCancel); });
    // The two handlers do not call each other without end: setText does not raise editingFinished,
    // and setValue raises valueChanged only when the value changes.
    connect(UpDown1, &QSpinBox::valueChanged, this, &TConfigDlg::UpDown1Change);
    connect(BlockEdit, &QLineEdit::editingFinished, this, &TConfigDlg::BlockEditExit);
}

void TConfigDlg::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TConfigDlg::FormShow() {
    // The dialog can be shown more than once, and without the clear each showing would add the
    // names again.
    DriveTypeBox->clear();
    for (const char* name : DriveTypeNames)
        DriveTypeBox->addItem(name);
    // The type's number serves as the row, so DriveTypeNames must stand in the order of
    // TCDDeviceType.
    DriveTypeBox->setCurrentIndex(FReader.DeviceType());
    CopyModes[FReader.CopyMode()]->setChecked(true);
    UpDown1->setValue(FReader.BlockCount());
    // The edit is set here as well, because a spin box that already holds this count sends no
    // signal to update it.
    BlockEdit->setText(QString::number(FReader.BlockCount()));
    FitLineEdit(DeviceEdit, DriveRowText(FReader, FReader.DeviceID()));
    IgnoreSpeedBox->setChecked(FReader.IgnoreSpeed());
}

void TConfigDlg::UpDown1Change() {
    BlockEdit->setText(QString::number(UpDown1->value()));
}

void TConfigDlg::BlockEditExit() {
    bool ok = false;
    const int value = BlockEdit->text().toInt(&ok);
    // Text that is no number, an empty one included, leaves the spin box as it was. A number
    // outside the range is brought to the nearest bound by setValue.
    if (ok)
        UpDown1->setValue(value);
}

// The block count comes from the spin box, not from the edit; typed digits count once
// editingFinished has carried them over.
void TConfigDlg::Apply() {
    FReader.SetDeviceType(TCDDeviceType(DriveTypeBox->currentIndex()));
    for (int i = 0; i < 3; ++i)
        if (CopyModes[i]->isChecked())
            FReader.SetCopyMode(TMMCDCopyMode(i));
    FReader.SetBlockCount(UpDown1->value());
    FReader.SetIgnoreSpeed(IgnoreSpeedBox->isChecked());
}
