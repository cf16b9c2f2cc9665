#pragma once
// A recorder for burn tests: one emulated drive of a named profile on an emulated bus,
// bound as the program's SCSI bus, with its record in RecorderList.

#include "engine/scsi/DriveData.h"
#include "engine/scsi/MMCUnit.h"
#include "platform/emudrive/EmulatedDrive.h"

#include <QTemporaryDir>
#include <memory>

class TBurnRig {
public:
    // A blank 80-minute CD-R in a drive of the profile.
    explicit TBurnRig(const QString& profile = "standard");
    ~TBurnRig();

    TEmulatedDrive& Drive() const { return *FDrive; }
    // The program's record of the recorder.
    const TDriveData& Record() const { return *FRecord; }
    // Replaces the disc with a pressed audio disc of one track.
    void InsertPressedDisc();
    QString Path(const QString& name) const { return FDir.filePath(name); }

private:
    QTemporaryDir FDir;
    std::unique_ptr<TMMCUnit> FUnit;
    TEmulatedDrive* FDrive = nullptr;
    std::shared_ptr<TDriveData> FRecord;
};
