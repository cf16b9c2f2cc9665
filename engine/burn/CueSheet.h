#pragma once
// What a burn tells the recorder about a layout before its data: the session-at-once
// cue sheet (8-byte entries of SEND CUE SHEET: CTL/ADR, track, index, data form, SCMS,
// minute, second, frame) and the lead-in table of contents the raw disc-at-once producer
// writes (16-byte entries: CTL/ADR, TNO, POINT, MIN, SEC, FRAME, ZERO, PMIN, PSEC,
// PFRAME in BCD, six zero bytes). Both are sized to their content.
//
// Postgaps are zero sectors the producers write after their track, so every address
// after one moves on by its length and the sectors announced are the sectors written.

#include "engine/layout/WexcombeCETypes.h"

#include <QString>
#include <cstdint>
#include <vector>

constexpr int MaxCDTracks = 99;
constexpr int CueSheetEntrySize = 8;
constexpr int LeadInTOCEntrySize = 16;

// The data form of sectors the recorder makes itself (lead-in, lead-out): 0x14 "Mode1",
// 0x24 "Mode2", 0x01 for anything else (audio).
std::uint8_t GeneratedDataForm(const QString& Mode);
// The data form of sectors the host sends: audio 0x00; "Mode1" 0x11 for 2,352-byte and
// 0x10 for 2,048-byte sectors; "Mode2" 0x21 for 2,352 and 0x20 for 2,336. For any other
// size of a data track it returns false and sets Error to the box's text.
bool HostDataForm(const QString& Mode, int SectorSize, std::uint8_t& Form, QString& Error);

// False, with Error set to the text to show, for a layout no method can burn as it is: no
// tracks (Error empty), more than a CD holds, or a sector size its mode cannot be written
// from. Every method checks this before the drive hears anything.
bool CheckBurnLayout(const std::vector<TTrackImageData>& Tracks, QString& Error);
// Both check the layout as above first and return false, with its Error, when it fails.
bool BuildCueSheet(const std::vector<TTrackImageData>& Tracks, std::vector<std::uint8_t>& CueSheet,
                   QString& Error);
bool BuildLeadInTOC(const std::vector<TTrackImageData>& Tracks, const QString& DiscType,
                    std::vector<std::uint8_t>& LeadInTOC, QString& Error);
