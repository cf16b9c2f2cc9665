#pragma once
// The list of emulated drives a user writes in TARNWICK_EMULATED_DRIVES: entries separated
// by ';', each PROFILE[/MEDIUM]=IMAGE. PROFILE is one of ProfileNames(); MEDIUM cdr80
// (default), cdr74 or cdrw, for a disc file that is created blank when missing; IMAGE a .cue
// (a pressed disc) or a disc file, or nothing for an empty tray. The SCSI bus and the CD
// reading layers read the same list, so a drive has the same place in both.

#include "platform/emudrive/Disc.h"
#include "platform/emudrive/DriveProfile.h"

#include <QString>
#include <optional>
#include <vector>

struct TEmulatedDriveEntry {
    TDriveProfile Profile;
    TMedium Medium = TMedium::CdR80;
    QString Image; // empty: no disc in the tray
};

// The entries in list order; nothing (and the reason in error) when an entry is wrong.
std::optional<std::vector<TEmulatedDriveEntry>> ParseEmulatedDrives(const QString& list, QString* error);
// The list of TARNWICK_EMULATED_DRIVES (empty when it is unset).
QString EmulatedDrivesSetting();
