/*
 * Shows the ASPI driver's version and, for the drive chosen in the combo box, its inquiry data and
 * capabilities. The constructor builds both tables with their captions and empty values, and
 * copies the drive list; after that only the value column changes. Showing the window or choosing
 * another drive leads to ShowReaderInquiry, which fills the upper table and decides whether the
 * capabilities group is visible and filled. Values are placed by row number, so the caption lists
 * and the code that fills them must keep the same order.
 */
#include "engine/cdtools/DeviceInformation.h"

#include "platform/runtime/WidgetFit.h"

#include "engine/scsi/DriveScan.h"
#include "platform/aspi/Aspi.h"
#include "platform/runtime/Named.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QShowEvent>
#include <QVBoxLayout>

TDeviceInformationForm* DeviceInformationForm = nullptr;

namespace {

// The window heights with the capabilities group shown and hidden; ShowCapabilitiesGroup switches
// between them.
constexpr int HeightWithCapabilities = 474, HeightWithout = 254;

const QStringList InquiryRows = {"Vendor ID", "Product ID", "Product Revision Level", "Recording Method(s)",
                                 "CD Capabilities Page"};
// Row numbers in InquiryRows; a caption added or moved there needs the same change here.
enum { irVendor, irProduct, irRevision, irMethods, irCapabilities };

// ShowCapabilities addresses these rows by position: 0 to 22 from one list of values, 23 and 31 to
// 38 one by one, and 24 to 30 in a second loop. A caption inserted in the middle shifts every
// value below it onto the wrong line.
const QStringList CapabilityRows = {"Page Length",
                                    "Method 2",
                                    "CD-RW Read",
                                    "CD-R Read",
                                    "Test Write",
                                    "CD-RW Write",
                                    "CD-R Write",
                                    "Multi-session",
                                    "Mode 2 Form 2",
                                    "Mode 2 Form 1",
                                    "Digital Port 2",
                                    "Digital Port 1",
                                    "Composite",
                                    "Audio Play",
                                    "Read Bar Code",
                                    "UPC",
                                    "ISRC",
                                    "C2 Pointers",
                                    "R-W sub-channel de-interleaved and corrected",
                                    "R-W sub-channels",
                                    "CD-DA Stream Accurate",
                                    "CD-DA Commands Supported",
                                    "Eject",
                                    "Loading Mechanism",
                                    "Prevent Jumper",
                                    "Lock State",
                                    "Lock",
                                    "Software Slot Selection",
                                    "Supports Disc Present",
                                    "Separate Channel Mute",
                                    "Separate  Volume Levels per Channel",
                                    "Buffer Size",
                                    "Maximum Read Speed",
                                    "Number of Volume Levels Supported",
                                    "BCK Length",
                                    "LSBF",
                                    "BCK",
                                    "RCK",
                                    "Maximum Write Speed"};

// Makes a two-column table with one row for each caption and an empty value beside it. The rows
// are made once here and never added or removed later.
QTreeWidget* NewTable(const QString& name, const QStringList& columns, const QStringList& rows) {
    auto* table = Named(new QTreeWidget, name);
    table->setHeaderLabels(columns);
    table->setRootIsDecorated(false);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    for (const QString& caption : rows)
        table->addTopLevelItem(new QTreeWidgetItem(QStringList{caption, QString()}));
    table->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    return table;
}

// The row must be one that NewTable made; the item is used without a check.
void SetValue(QTreeWidget* table, int row, const QString& text) {
    table->topLevelItem(row)->setText(1, text);
}

// Any nonzero value counts as set, not just 1.
QString YesNo(std::uint8_t flag) {
    return flag ? "Yes" : "No";
}

} // namespace

// Minor and release are joined without a dot: 4, 7, 1 and 2 give "4.71 (2)".
QString ASPIVersionText() {
    const std::optional<TDriverVersion> version = ASPIDriverVersion();
    if (!version)
        return "Not available";
    const auto [major, minor, release, build] = *version;
    return QString("%1.%2%3 (%4)").arg(major).arg(minor).arg(release).arg(build);
}

TDeviceInformationForm::TDeviceInformationForm(QWidget* parent) : QWidget(parent, Qt::Dialog) {
    setObjectName("DeviceInformationForm");
    setWindowTitle("MP3 Tarnwick Burn 3.4- Device Information");

    ASPIGroupBox = Named(new QGroupBox("ASPI Version"), "ASPIGroupBox");
    ASPIFileLabel = Named(new QLabel("WNASPI32.DLL"), "ASPIFileLabel");
    ASPIVersionLabel = Named(new QLabel("0.00 (0000)"), "ASPIVersionLabel");
    QFont bold = ASPIVersionLabel->font();
    bold.setBold(true);
    ASPIVersionLabel->setFont(bold);
    auto* aspi = new QHBoxLayout(ASPIGroupBox);
    aspi->addWidget(ASPIFileLabel);
    aspi->addWidget(ASPIVersionLabel);
    aspi->addStretch();

    DeviceGroupBox = Named(new QGroupBox("Device"), "DeviceGroupBox");
    DeviceComboBox = Named(new QComboBox, "DeviceComboBox");
    InquiryListView = NewTable("InquiryListView", {"Device Inquiry", "Value"}, InquiryRows);
    FitListRows(InquiryListView, int(InquiryRows.size()));
    auto* device = new QVBoxLayout(DeviceGroupBox);
    device->addWidget(DeviceComboBox);
    device->addWidget(InquiryListView);

    CDCapabilitiesGroupBox = Named(new QGroupBox("CD Capabilities Page"), "CDCapabilitiesGroupBox");
    CDCapabilitiesListView = NewTable("CDCapabilitiesListView", {"Capability", "Status"}, CapabilityRows);
    auto* capabilities = new QVBoxLayout(CDCapabilitiesGroupBox);
    capabilities->addWidget(CDCapabilitiesListView);
    // Hidden from the start, to match the smaller height set below; it appears once a drive with
    // capabilities is shown.
    CDCapabilitiesGroupBox->hide();

    auto* column = new QVBoxLayout(this);
    column->addWidget(ASPIGroupBox);
    column->addWidget(DeviceGroupBox, 1);
    column->addWidget(CDCapabilitiesGroupBox, 2);
    resize(420, HeightWithout);

    // FormCreate
    for (const TDriveListItem& item : DriveList) {
        // Text and drive are added in the same step, so that an index in the combo box is also the
        // index in FDrives. The list is read only here, so drives found later do not appear in a
        // window that already exists.
        DeviceComboBox->addItem(item.Text);
        FDrives.push_back(item.Drive);
    }
    if (!DriveList.empty())
        DeviceComboBox->setCurrentIndex(0);
    // Connected after the box has been filled, because adding the first item already changes the
    // current index. The first inquiry is shown by FormShow instead.
    connect(DeviceComboBox, &QComboBox::currentIndexChanged, this, [this] { DeviceComboBoxChange(); });
}

void TDeviceInformationForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored; only a show made by the program refreshes the contents.
    if (!event->spontaneous())
        FormShow();
}

void TDeviceInformationForm::FormShow() {
    ASPIVersionLabel->setText(ASPIVersionText());
    ShowReaderInquiry();
}

void TDeviceInformationForm::DeviceComboBoxChange() {
    ShowReaderInquiry();
}

// Refills the whole upper table for the current choice, so nothing of the drive shown before
// remains there.
void TDeviceInformationForm::ShowReaderInquiry() {
    const int chosen = DeviceComboBox->currentIndex();
    // The index is -1 when the box is empty; that case and a null entry both end in the blank
    // table below.
    const TDriveData* drive =
        chosen >= 0 && std::size_t(chosen) < FDrives.size() ? FDrives[std::size_t(chosen)].get() : nullptr;
    if (!drive) {
        for (int row = 0; row < InquiryListView->topLevelItemCount(); ++row)
            SetValue(InquiryListView, row, QString());
        ShowCapabilitiesGroup(false);
        return;
    }
    SetValue(InquiryListView, irVendor, drive->VendorID);
    SetValue(InquiryListView, irProduct, drive->ProductID);
    SetValue(InquiryListView, irRevision, drive->ProductRevision);
    // "Not supported" stays only for a drive that cannot record. One that can lists its methods,
    // each followed by a space, as in "SAO TAO "; with none of the three flags set the cell is
    // empty.
    QString methods = "Not supported";
    if (drive->CanRecord) {
        methods.clear();
        if (drive->SAOSupported)
            methods += "SAO ";
        if (drive->DAOSupported)
            methods += "DAO ";
        if (drive->TAOSupported)
            methods += "TAO ";
    }
    SetValue(InquiryListView, irMethods, methods);
    if (drive->CapabilitiesRead) {
        SetValue(InquiryListView, irCapabilities, "Available; See below");
        ShowCapabilitiesGroup(true);
        ShowCapabilities(*drive);
    } else {
        SetValue(InquiryListView, irCapabilities, "Not Available");
        // Also shrinks the window again when the previous drive had shown the group.
        ShowCapabilitiesGroup(false);
    }
}

void TDeviceInformationForm::ShowCapabilitiesGroup(bool visible) {
    CDCapabilitiesGroupBox->setVisible(visible);
    // The window's least size follows the group at once, so that it may shrink now.
    layout()->activate();
    // Only the width is kept; a height the user has set is replaced at each change of drive.
    resize(width(), visible ? HeightWithCapabilities : HeightWithout);
}

// Fills the second table for a drive whose capabilities were read; ShowReaderInquiry calls it in
// that case only.
void TDeviceInformationForm::ShowCapabilities(const TDriveData& Drive) {
    const TDriveData& d = Drive;
    QStringList values;
    // Two hexadecimal digits at least: a length of 20 shows as "14h".
    values << QString::asprintf("%.2X", unsigned(d.PageLength)) + "h";
    // These 22 flags go to rows 1 to 22, after the page length in row 0, so their order must
    // follow CapabilityRows from "Method 2" to "Eject".
    for (std::uint8_t flag :
         {d.Method2,      d.CDRWRead,     d.CDRRead,         d.TestWrite,   d.CDRWWrite,
          d.CDRWrite,     d.MultiSession, d.Mode2Form2,      d.Mode2Form1,  d.DigitalPort2,
          d.DigitalPort1, d.Composite,    d.AudioPlay,       d.ReadBarCode, d.UPC,
          d.ISRC,         d.C2Pointers,   d.RWDeinterleaved, d.RWSupported, d.CDDAStreamAccurate,
          d.CDDACommands, d.Eject})
        values << YesNo(flag);
    for (int row = 0; row < values.size(); ++row)
        SetValue(CDCapabilitiesListView, row, values[row]);

    // Codes the table does not know leave the cell as it was.
    static const QHash<QString, QString> mechanisms = {{"000", "Caddy"},
                                                       {"001", "Tray"},
                                                       {"010", "Pop-up"},
                                                       {"100", "Changer/Invidual Discs"},
                                                       {"101", "Changer/Cartridge"}};
    // The code is text of three binary digits, so "001" shows "Tray".
    if (mechanisms.contains(d.LoadingMechanism))
        SetValue(CDCapabilitiesListView, 23, mechanisms.value(d.LoadingMechanism));

    // Continues after the loading mechanism in row 23; the seven flags end at row 30, just before
    // the buffer size.
    int row = 24;
    for (std::uint8_t flag : {d.PreventJumper, d.LockState, d.Lock, d.SoftwareSlotSelection,
                              d.SupportsDiscPresent, d.SeparateChannelMute, d.SeparateVolumeLevels})
        SetValue(CDCapabilitiesListView, row++, YesNo(flag));
    SetValue(CDCapabilitiesListView, 31, QString::number(d.BufferSize) + "k");
    SetValue(CDCapabilitiesListView, 32, QString::number(d.MaxReadSpeed) + "x");
    SetValue(CDCapabilitiesListView, 33, QString::number(d.VolumeLevels));

    // Keyed by two binary digits as text: "10" shows "24".
    static const QHash<QString, QString> bckLengths = {
        {"00", "32"}, {"01", "16"}, {"10", "24"}, {"11", "24 (I2S)"}};
    if (bckLengths.contains(d.BCKLength))
        SetValue(CDCapabilitiesListView, 34, bckLengths.value(d.BCKLength));
    SetValue(CDCapabilitiesListView, 35, YesNo(d.LSBF));
    SetValue(CDCapabilitiesListView, 36, YesNo(d.BCK));
    SetValue(CDCapabilitiesListView, 37, YesNo(d.RCK));
    // The page length decides, whatever MaxWriteSpeed holds: 19 shows "Not supported", while 20
    // shows the speed.
    SetValue(CDCapabilitiesListView, 38,
             d.PageLength < 20 ? QString("Not supported") : QString::number(d.MaxWriteSpeed) + "x");
}
