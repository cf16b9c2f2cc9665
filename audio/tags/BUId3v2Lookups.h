#pragma once
// The codes of the "TFLT", "TMED" and "TLAN" frames and what they stand for.

#include <QString>
#include <cstdint>

enum TBUID3FileType : std::uint8_t {
    ftUNKNOW,
    ftMPG,
    ftMPG1,
    ftMPG2,
    ftMPG3,
    ftMPG2_5,
    ftMPG_AAC,
    ftVQF,
    ftPCM
};

enum TBUID3MediaType : std::uint8_t {
    mtUNKONW,
    mtDIG,
    mtDIG_ANALOG_TRANSFER,
    mtANA,
    mtANA_WAX_CYLINDER,
    mtANA_8_TRACK_TAPE,
    mtCD,
    mtCD_ANALOG,
    mtCD_DDD,
    mtCD_ADD,
    mtCD_AAD,
    mtLASERDISC,
    mtLASERDISC_ANALOG_TRANSFER,
    mtTURNTABLE,
    mtTURNTABLE_33,
    mtTURNTABLE_45,
    mtTURNTABLE_71,
    mtTURNTABLE_76,
    mtTURNTABLE_78,
    mtTURNTABLE_80,
    mtMINIDISC,
    mtMINIDISC_ANALOG_TRANSFER,
    mtDAT,
    mtDAT_ANALOG_TRANSFER,
    mtDAT_48KHZ_16B,
    mtDAT_32KHZ_16B,
    mtDAT_32KHZ_12B,
    mtDAT_44KHZ_16B,
    mtDAT_44KHZ_16B_WIDE,
    mtDCC,
    mtDCC_ANALOG_TRANSFER,
    mtDVD,
    mtDVD_ANALOG_TRANSFER,
    mtTV,
    mtTV_PAL,
    mtTV_NTSC,
    mtTV_SECAM,
    mtVID,
    mtVID_PAL,
    mtVID_NTSC,
    mtVID_SECAM,
    mtVID_VHS,
    mtVID_SVHS,
    mtVID_BETA,
    mtRAD,
    mtRAD_FM,
    mtRAD_AM,
    mtRAD_LW,
    mtRAD_MW,
    mtTEL,
    mtTEL_ISDN,
    mtMC,
    mtMC_4,
    mtMC_9,
    mtMC_I,
    mtMC_II,
    mtMC_III,
    mtMC_IV,
    mtREE,
    mtREE_9,
    mtREE_19,
    mtREE_38,
    mtREE_76,
    mtREE_I,
    mtREE_II,
    mtREE_III,
    mtREE_IV,
    mtDAT_32KHZ_12B_4CH, // added after the others; its code is "DAT/4"
};

// Exact, case-sensitive lookups; any other text is the unknown value.
TBUID3FileType FileTypeOf(const QString& code);
TBUID3MediaType MediaTypeOf(const QString& code);

// The English name of a three-letter ISO 639-2 code (bibliographic or terminology form),
// compared in lower case; empty for a code the table does not hold.
QString LanguageName(const QString& code);
