/*
 * Turns the short codes found in tag texts into enum values or names. File and media types are
 * listed as rows of code and value, which CodeTable turns into a hash on the first call; later
 * calls only look up in it. Language names are instead searched row by row in a constant array. A
 * code without a row is no error: the type lookups give their unknown value and the language
 * lookup an empty string.
 */
#include "audio/tags/BUId3v2Lookups.h"

#include <QHash>
#include <algorithm>
#include <iterator>

namespace {

// One row of the language table; Code must be in lower case, since LanguageName lowers only the
// text it is given.
struct TLanguage {
    const char* Code;
    const char* Name; // UTF-8
};

// The rows are included as the text of the initializer, so the array takes its length from them.
const TLanguage Languages[] = {
#include "audio/tags/BUId3Languages.inc"
};

// N is deduced from the array, so a row can be added without updating a count. If a code appears
// twice, the later row wins, as insert replaces the value.
template <typename T, std::size_t N> QHash<QString, T> CodeTable(const std::pair<const char*, T> (&rows)[N]) {
    QHash<QString, T> table;
    for (const auto& [code, value] : rows)
        table.insert(QString::fromLatin1(code), value);
    return table;
}

} // namespace

TBUID3FileType FileTypeOf(const QString& code) {
    static const std::pair<const char*, TBUID3FileType> rows[] = {
        {"MPG", ftMPG},        {"MPG/1", ftMPG1},      {"MPG/2", ftMPG2}, {"MPG/3", ftMPG3},
        {"MPG/2.5", ftMPG2_5}, {"MPG/AAC", ftMPG_AAC}, {"VQF", ftVQF},    {"PCM", ftPCM},
    };
    // A static local is built once, on the first call, and C++ makes that initialization
    // thread-safe.
    static const QHash<QString, TBUID3FileType> table = CodeTable(rows);
    return table.value(code, ftUNKNOW);
}

TBUID3MediaType MediaTypeOf(const QString& code) {
    // Each row names its value, so the order of the enum does not matter: mtDAT_32KHZ_12B_4CH
    // comes last there but is listed here with the other DAT codes.
    static const std::pair<const char*, TBUID3MediaType> rows[] = {
        {"DIG", mtDIG},
        {"DIG/A", mtDIG_ANALOG_TRANSFER},
        {"ANA", mtANA},
        {"ANA/WAC", mtANA_WAX_CYLINDER},
        {"ANA/8CA", mtANA_8_TRACK_TAPE},
        {"CD", mtCD},
        {"CD/A", mtCD_ANALOG},
        {"CD/DD", mtCD_DDD},
        {"CD/AD", mtCD_ADD},
        {"CD/AA", mtCD_AAD},
        {"LD", mtLASERDISC},
        {"LD/A", mtLASERDISC_ANALOG_TRANSFER},
        {"TT", mtTURNTABLE},
        {"TT/33", mtTURNTABLE_33},
        {"TT/45", mtTURNTABLE_45},
        {"TT/71", mtTURNTABLE_71},
        {"TT/76", mtTURNTABLE_76},
        {"TT/78", mtTURNTABLE_78},
        {"TT/80", mtTURNTABLE_80},
        {"MD", mtMINIDISC},
        {"MD/A", mtMINIDISC_ANALOG_TRANSFER},
        {"DAT", mtDAT},
        {"DAT/A", mtDAT_ANALOG_TRANSFER},
        {"DAT/1", mtDAT_48KHZ_16B},
        {"DAT/2", mtDAT_32KHZ_16B},
        {"DAT/3", mtDAT_32KHZ_12B},
        {"DAT/4", mtDAT_32KHZ_12B_4CH},
        {"DAT/5", mtDAT_44KHZ_16B},
        {"DAT/6", mtDAT_44KHZ_16B_WIDE},
        {"DCC", mtDCC},
        {"DCC/A", mtDCC_ANALOG_TRANSFER},
        {"DVD", mtDVD},
        {"DVD/A", mtDVD_ANALOG_TRANSFER},
        {"TV", mtTV},
        {"TV/PAL", mtTV_PAL},
        {"TV/NTSC", mtTV_NTSC},
        {"TV/SECAM", mtTV_SECAM},
        {"VID", mtVID},
        {"VID/PAL", mtVID_PAL},
        {"VID/NTSC", mtVID_NTSC},
        {"VID/SECAM", mtVID_SECAM},
        {"VID/VHS", mtVID_VHS},
        {"VID/SVHS", mtVID_SVHS},
        {"VID/BETA", mtVID_BETA},
        {"RAD", mtRAD},
        {"RAD/FM", mtRAD_FM},
        {"RAD/AM", mtRAD_AM},
        {"RAD/LW", mtRAD_LW},
        {"RAD/MW", mtRAD_MW},
        {"TEL", mtTEL},
        {"TEL/I", mtTEL_ISDN},
        {"MC", mtMC},
        {"MC/4", mtMC_4},
        {"MC/9", mtMC_9},
        {"MC/I", mtMC_I},
        {"MC/II", mtMC_II},
        {"MC/III", mtMC_III},
        {"MC/IV", mtMC_IV},
        {"REE", mtREE},
        {"REE/9", mtREE_9},
        {"REE/19", mtREE_19},
        {"REE/38", mtREE_38},
        {"REE/76", mtREE_76},
        {"REE/I", mtREE_I},
        {"REE/II", mtREE_II},
        {"REE/III", mtREE_III},
        {"REE/IV", mtREE_IV},
    };
    static const QHash<QString, TBUID3MediaType> table = CodeTable(rows);
    return table.value(code, mtUNKONW);
}

QString LanguageName(const QString& code) {
    // "ENG" and "eng" find the same row. The whole code must match, so one with a NUL or blank
    // left on it finds none.
    const QByteArray lower = code.toLower().toUtf8();
    const auto* found = std::find_if(std::begin(Languages), std::end(Languages),
                                     [&](const TLanguage& l) { return lower == l.Code; });
    return found == std::end(Languages) ? QString() : QString::fromUtf8(found->Name);
}
