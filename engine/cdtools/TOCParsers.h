#pragma once
// Reading a drive's answers to READ TOC. Both parsers look only at the bytes they are
// given, and take an answer that contradicts itself (last below first, a session without
// its first-track, last-track or lead-out entry, more entries than bytes) as no answer.

#include "engine/cdtools/CDExplorerTypes.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// What a table of contents says: its tracks (Mode not yet known), the disc's lead-out
// address and, from a full TOC, the disc type text and the number of sessions.
struct TTOCContents {
    std::vector<TTrackData> Tracks;
    QString DiscTypeText;
    std::int32_t LeadOut = 0;
    int SessionCount = 0;
};

// The size of the whole answer as its length field (bytes 0-1) gives it, the field
// included; 0 for fewer than 2 bytes.
std::size_t TOCAnswerLength(const std::uint8_t* answer, std::size_t size);

// "Disc Type: ..." of the disc type byte (PSEC of POINT A0).
QString DiscTypeText(std::uint8_t discType);

// Format 2 (full TOC), descriptors read by their POINT in any order: per session A0 (first
// track, disc type), A1 (last track), A2 (lead-out) and the tracks (POINT 1-99, ADR 1); the
// rest is ignored. Rows come by session and track; the last session gives the disc type
// and lead-out.
std::optional<TTOCContents> ParseFullTOC(const std::uint8_t* answer, std::size_t size);

// Format 0 (track TOC) from the first track, then the lead-out. Tracks from
// firstTrackOfLastSession on belong to lastSession, the ones before to the session below.
std::optional<TTOCContents> ParseTOC(const std::uint8_t* answer, std::size_t size, std::uint8_t lastSession,
                                     std::uint8_t firstTrackOfLastSession, bool msf);
