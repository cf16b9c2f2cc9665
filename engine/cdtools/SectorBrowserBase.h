#pragma once
// The window of both sector browsers (image files and CD drives): the sector number with
// Inc, Refresh and Dec over the dump of the current sector, and the Display Options below.
// A browser says how its current sector is read and shown (SectorChange).

#include "engine/cdtools/SectorViewer.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <cstdint>
#include <vector>

class TSectorBrowserBase : public QWidget {
public:
    TSectorBrowserBase(const QString& Caption, QWidget* parent);

    QWidget* TopPanel;
    QLabel* Label1;
    QLineEdit* CurrentSectorEdit;
    QPushButton* IncButton;
    QPushButton* RefreshButton;
    QPushButton* DecButton;
    TSectorViewer* SectorViewer;
    QGroupBox* DisplayOptions;
    QCheckBox* Sync;
    QCheckBox* HeaderCodes;
    QCheckBox* Data;
    QCheckBox* EDCECC;
    QCheckBox* Subchannel;
    QCheckBox* Scramble;

    std::int64_t CurrentSector() const { return FCurrentSector; }

    void FormShow() { SectorChange(); }
    void IncButtonClick();
    void DecButtonClick();
    // A text that is not a number raises the conversion error; the sector stays as it was.
    void RefreshButtonClick();
    void CurrentSectorEditKeyPress() { RefreshButtonClick(); }
    // Reads and shows the current sector.
    virtual void SectorChange() = 0;

protected:
    void showEvent(QShowEvent* event) override;
    // Runs a handler; an error it raises is shown in the runtime's exception box.
    void Handle(void (TSectorBrowserBase::*handler)());

    // The sector read last, zeros where nothing was read.
    std::vector<std::uint8_t> FBuffer;
    std::int64_t FCurrentSector = 0;
};
