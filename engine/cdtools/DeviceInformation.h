#pragma once
// "MP3 Tarnwick Burn 3.4- Device Information": the version of the layer that carries the
// engine's SCSI requests and, for the drive chosen in the list, its inquiry strings, the
// write methods it accepted at the bus scan and its capabilities page. The main window
// shows it modally.

#include "engine/scsi/DriveData.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTreeWidget>
#include <QWidget>
#include <memory>
#include <vector>

class TDeviceInformationForm : public QWidget {
public:
    explicit TDeviceInformationForm(QWidget* parent = nullptr);

    QGroupBox* ASPIGroupBox;
    QLabel* ASPIFileLabel;
    QLabel* ASPIVersionLabel;
    QGroupBox* DeviceGroupBox;
    QComboBox* DeviceComboBox;
    QTreeWidget* InquiryListView;
    QGroupBox* CDCapabilitiesGroupBox;
    QTreeWidget* CDCapabilitiesListView;

    void FormShow();
    void DeviceComboBoxChange();
    // The chosen drive's names, write methods and whether its capabilities page was read;
    // the window grows to show the page, or shrinks without it. Without a drive the rows
    // stay empty.
    void ShowReaderInquiry();
    void ShowCapabilities(const TDriveData& Drive);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Shows or hides the capabilities group, the window 474 or 254 pixels high.
    void ShowCapabilitiesGroup(bool visible);
    // The records behind the list's entries, as the bus scan left them.
    std::vector<std::shared_ptr<TDriveData>> FDrives;
};

// What carries the SCSI requests, as "<major>.<minor><release> (<build>)": the SCSI generic
// driver 3.5.36 shows "3.50 (36)"; "Not available" when no bus is bound.
QString ASPIVersionText();

extern TDeviceInformationForm* DeviceInformationForm;
