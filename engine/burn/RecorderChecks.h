#pragma once
// The steps both burn dialogs take with the chosen recorder before a burn starts, and the
// end of a burn they share: the recorder claimed for this program, the small write cache
// warned about, the disc made ready (the tray loaded once when it is not), the write speed
// and OPC sent, the outcome line, the eject question, and the recorder and speed boxes.

#include "engine/scsi/DriveData.h"

#include <cstdint>

class QCheckBox;
class QComboBox;
class TStatusCore;

// Claims the recorder, warns about a write cache of 1 to 511 KB and asks TEST UNIT READY,
// loading the tray and asking again when the disc is not ready. A disc still not ready
// gets its box, the tray stopped, unlocked and ejected. False (the recorder let go again)
// when the recorder is busy or has no disc ready.
bool ReadyRecorder(const TDriveData& Drive);

// SET CD SPEED (reading at the fastest, writing at WriteSpeed kB/s) and SEND OPC; a refusal
// of either is logged in the progress window and the burn goes on.
void SetSpeedAndOPC(const TDriveData& Drive, std::uint16_t WriteSpeed);

// The recorder's write speeds into the box ("Max" and one per speed, each with its kB/s),
// the first chosen.
void FillSpeeds(QComboBox* Box, const TDriveData& Drive);
// The recorder and speed boxes as wide as the widest text any recorder brings into them:
// nothing is cut short, and the dialog keeps its size from one recorder to the next.
void FitRecorderBoxes(QComboBox* Recorders, QComboBox* Speeds);

// The kB/s of the speed the box names: its chosen item, or the item whose text was typed;
// 0xFFFF (the fastest) when it names none.
std::uint16_t ChosenWriteSpeed(const QComboBox* Box);

// The last line of a burn: aborted, cancelled or complete.
void LogBurnOutcome(TStatusCore& Status);

// "Eject CD when done" was clicked: unticking it asks first, and No ticks it again.
void ConfirmNoEject(QCheckBox* Box);
