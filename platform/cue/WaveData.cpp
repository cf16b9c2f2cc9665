/*
 * Finds the sound in a RIFF/WAVE file and tells whether its bytes can go to a CD as they stand.
 * ReadWaveData walks from chunk header to chunk header, notes where "data" lies and has ReadFormat
 * judge the "fmt " payload, stopping once it has both. A format other than CD audio is no failure
 * here: the result comes back with CDAudio false and a Format text, from which NotCDAudioText
 * words the refusal.
 */
#include "platform/cue/WaveData.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace {

constexpr std::uint16_t TagPCM = 0x0001, TagExtensible = 0xFFFE;

// The sub-format GUID of WAVE_FORMAT_EXTENSIBLE is a format tag in its first two bytes
// followed by this fixed tail ({xxxxxxxx-0000-0010-8000-00AA00389B71}, as stored).
constexpr std::array<unsigned char, 14> GuidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                    0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Reads a little-endian number by starting from its last byte: 44 AC 00 00 gives 0xAC44, which is
// 44,100. The count may be 4 at most, as the value has 32 bits.
std::uint32_t Le(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

QString TagName(std::uint32_t tag) {
    switch (tag) {
    case 0x0001:
        return QStringLiteral("PCM");
    case 0x0002:
        return QStringLiteral("Microsoft ADPCM");
    case 0x0003:
        return QStringLiteral("IEEE float");
    case 0x0006:
        return QStringLiteral("A-law");
    case 0x0007:
        return QStringLiteral("mu-law");
    case 0x0011:
        return QStringLiteral("IMA ADPCM");
    case 0x0031:
        return QStringLiteral("GSM 6.10");
    case 0x0050:
        return QStringLiteral("MPEG");
    case 0x0055:
        return QStringLiteral("MPEG Layer-3");
    default:
        // At least four digits; only the digits are put in capitals, so the x of 0x stays small.
        return "format tag 0x" + QString::number(tag, 16).rightJustified(4, QLatin1Char('0')).toUpper();
    }
}

// Reads the "fmt " payload: whether it is CD audio, and its text.
void ReadFormat(const unsigned char* fmt, std::int64_t size, TWaveData& wave) {
    // The caller hands over 40 bytes, zeros where the file had fewer, and size tells how many are
    // real. At least 16 must be, as these fields are read without a check.
    const std::uint32_t formatTag = Le(fmt, 2), channels = Le(fmt + 2, 2), rate = Le(fmt + 4, 4),
                        blockAlign = Le(fmt + 12, 2), bits = Le(fmt + 14, 2);
    std::uint32_t tag = formatTag, validBits = bits;
    QString name;
    if (formatTag == TagExtensible) {
        const bool known =
            size >= 40 && Le(fmt + 16, 2) >= 22 && std::equal(GuidTail.begin(), GuidTail.end(), fmt + 26);
        // An unknown sub-format gets tag 0, which is not PCM, so it can never pass as CD audio.
        tag = known ? Le(fmt + 24, 2) : 0;
        // Zero valid bits means that none are stated, and the container's width then stands.
        if (Le(fmt + 18, 2) != 0 && size >= 40)
            validBits = Le(fmt + 18, 2);
        name = known ? TagName(tag) + QStringLiteral(" (extensible)")
                     : QStringLiteral("WAVE_FORMAT_EXTENSIBLE of an unknown sub-format");
    } else {
        name = TagName(tag);
    }
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QString text = name + ", " + english.toString(rate) + " Hz";
    if (bits != 0)
        text += validBits < bits ? QString(", %1-bit in %2").arg(validBits).arg(bits)
                                 : QString(", %1-bit").arg(bits);
    text += channels == 1   ? QStringLiteral(", mono")
            : channels == 2 ? QStringLiteral(", stereo")
                            : QString(", %1 channels").arg(channels);
    const bool pcm = tag == TagPCM;
    // The block size is worth telling only when it is not what the other fields give: 16-bit
    // stereo makes 2 * ((16 + 7) / 8) = 4.
    if (pcm && blockAlign != channels * ((bits + 7) / 8))
        text += QString(", %1-byte blocks").arg(blockAlign);
    wave.Format = text;
    wave.CDAudio = pcm && channels == 2 && rate == 44100 && bits == 16 && validBits <= 16 && blockAlign == 4;
}

} // namespace

std::optional<TWaveData> ReadWaveData(QIODevice& file) {
    const std::int64_t fileSize = file.size();
    char header[12];
    if (!file.seek(0) || file.read(header, 12) != 12 || std::string_view(header, 4) != "RIFF" ||
        std::string_view(header + 8, 4) != "WAVE")
        return std::nullopt;
    TWaveData wave;
    bool haveFormat = false, haveData = false;
    std::int64_t position = 12;
    // Each turn moves on by at least the 8 bytes of a header, so the walk ends even among empty
    // chunks.
    while (position + 8 <= fileSize && !(haveFormat && haveData)) {
        unsigned char chunk[8];
        if (!file.seek(position) || file.read(reinterpret_cast<char*>(chunk), 8) != 8)
            return std::nullopt;
        const std::int64_t chunkSize = Le(chunk + 4, 4);
        const std::int64_t payload = position + 8;
        if (!haveData && std::memcmp(chunk, "data", 4) == 0) {
            wave.Offset = payload;
            // A size that promises more than the file holds is cut to what is there.
            wave.Size = std::min(chunkSize, fileSize - payload);
            haveData = true;
        } else if (!haveFormat && std::memcmp(chunk, "fmt ", 4) == 0) {
            // The longest record read is WAVE_FORMAT_EXTENSIBLE's 40 bytes.
            unsigned char fmt[40] = {};
            const std::int64_t size = std::min<std::int64_t>({chunkSize, fileSize - payload, 40});
            // The read goes on right behind the chunk header, which is where the payload starts.
            if (size < 16 || file.read(reinterpret_cast<char*>(fmt), size) != size)
                return std::nullopt;
            ReadFormat(fmt, size, wave);
            haveFormat = true;
        }
        // A chunk of 5 bytes at 12 has its payload at 20, and the next chunk is at 20 + 5 + 1 =
        // 26. The sum is in 64 bits, so a 32-bit chunk size cannot overflow it.
        position = payload + chunkSize + (chunkSize & 1); // chunks are padded to even sizes
    }
    if (!haveFormat || !haveData)
        return std::nullopt;
    return wave;
}

QString NotCDAudioText(const QString& fileName, const TWaveData& wave) {
    return fileName + " holds " + wave.Format +
           " audio.  Only WAV files of 44,100 Hz 16-bit stereo PCM can be burned as CD audio.";
}
