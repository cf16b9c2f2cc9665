#pragma once
// The INFO list ("LIST" chunk of form "INFO") and the DISP chunks of a RIFF file: read
// from a parsed file, written after the data of a written one.

#include "platform/mmsystem/MMIOFile.h"

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <vector>

// Results of the INFO and DISP routines.
enum : int { RIFF_OK = 0, RIFF_ERR_PARAM = 2, RIFF_ERR_IO = 3, RIFF_ERR_NOMEM = 4 };

// The form type of the INFO list and the id of a DISP chunk.
constexpr FOURCC FOURCC_INFO = MakeFourCC('I', 'N', 'F', 'O');
constexpr FOURCC FOURCC_DISP = MakeFourCC('D', 'I', 'S', 'P');

constexpr int RIFF_INFO_COUNT = 23;
// "IARL" .. "ITCH", in the order of the published INFO list.
extern const char* const RiffInfoIds[RIFF_INFO_COUNT];

struct TRiffInfoNode {
    int Index = 0;
    std::uint16_t Flags = 0;
    std::int64_t Offset = 0; // of the read text inside Raw; 0 = none
    std::int64_t Length = 0; // bytes the read text may span
    QByteArray Text;         // replaces the read text when not empty
};

struct TRiffInfoList {
    QByteArray Raw; // the list's bytes after its form type
    std::vector<TRiffInfoNode> Nodes;
};
using TRiffInfoListPtr = std::unique_ptr<TRiffInfoList>;

int RiffInitInfo(TRiffInfoListPtr& list);
// Reads the LIST chunk the file stands in (after its form type).
int RiffReadInfo(TMMIOFile* file, const TMMCKInfo& ck, TRiffInfoList* list);
// Writes a LIST/INFO chunk with every text present; nothing when there is none.
int RiffWriteInfo(TMMIOFile* file, const TRiffInfoList* list);
int RiffFreeInfo(TRiffInfoListPtr& list);
// The text of an INFO id (its own, else the read one up to its first zero); empty when none.
QByteArray RiffGetInfo(const TRiffInfoList* list, const char* id);
// Sets the text of a known INFO id; false for an unknown one.
bool RiffSetInfo(TRiffInfoList* list, const char* id, const QByteArray& text);

constexpr std::uint32_t DISP_TEXT = 1;
constexpr std::uint32_t DISP_DIB = 8;

struct TRiffDispEntry {
    std::uint32_t Type = 0;
    std::uint16_t Flags = 0; // 1: the read data is not written back
    QByteArray Data;         // as read, after the type
    QByteArray Text;         // replaces the data when not empty
};

struct TRiffDispList {
    std::vector<TRiffDispEntry> Entries;
};
using TRiffDispListPtr = std::unique_ptr<TRiffDispList>;

int RiffInitDisp(TRiffDispListPtr& list);
// Reads the DISP chunk the file stands in; chunks too short for their type are ignored.
int RiffReadDisp(TMMIOFile* file, const TMMCKInfo& ck, TRiffDispList* list);
// Writes a DISP chunk for every text or bitmap entry that has data.
int RiffWriteDisp(TMMIOFile* file, const TRiffDispList* list);
int RiffFreeDisp(TRiffDispListPtr& list);
// The bytes the list's chunks take in a file (so a writer can keep below a size limit).
std::int64_t RiffInfoBytes(const TRiffInfoList* list);
std::int64_t RiffDispBytes(const TRiffDispList* list);
