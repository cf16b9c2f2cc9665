/*
 * Copies and compares wave-format records, describes them as text, and converts between bytes,
 * samples and milliseconds. Copies are sized by SizeOfWaveFormat or by the raw bytes given, and
 * the owning pointer releases them. The conversions go through MulDivRound, using the record's
 * average byte rate and sample rate, and results in bytes are then raised to whole blocks. The
 * text functions share the separators last fetched from the installed source or the locale.
 */
#include "audio/wave/WaveFormat.h"

#include <QLocale>
#include <cstdlib>
#include <cstring>

void TWaveFormatFree::operator()(TWaveFormatEx* p) const {
    // Must stay paired with the calloc calls below; records have a variable length, so they are
    // not made with new.
    std::free(p);
}

int SizeOfWaveFormat(const TWaveFormatEx* format) {
    if (!format)
        return 0;
    if (format->wFormatTag == WAVE_FORMAT_PCM)
        return int(sizeof(TWaveFormatEx));
    return int(sizeof(TWaveFormatEx)) + format->cbSize;
}

TWaveFormatPtr CopyWaveFormat(const TWaveFormatEx* format) {
    if (!format)
        return nullptr;
    const int size = SizeOfWaveFormat(format);
    TWaveFormatPtr copy(static_cast<TWaveFormatEx*>(std::calloc(1, size)));
    if (!copy)
        return nullptr;
    // Reads the full size from the source, so a non-PCM record must really be followed by cbSize
    // extra bytes.
    std::memcpy(copy.get(), format, size);
    if (copy->wFormatTag == WAVE_FORMAT_PCM)
        copy->cbSize = 0;
    return copy;
}

TWaveFormatPtr WaveFormatFromBytes(const void* data, std::int64_t size) {
    if (!data || size < 16)
        return nullptr;
    // The block always has room for the record and whatever extra bytes were present.
    const std::int64_t held = std::max<std::int64_t>(size, sizeof(TWaveFormatEx));
    // 16 raw bytes get an 18-byte block, 40 get 40, and anything above 65553 is cut there, the
    // most that a 16-bit cbSize can describe.
    const std::int64_t cap = std::min<std::int64_t>(held, sizeof(TWaveFormatEx) + 0xFFFF);
    TWaveFormatPtr f(static_cast<TWaveFormatEx*>(std::calloc(1, cap)));
    if (!f)
        return nullptr;
    std::memcpy(f.get(), data, std::min(size, cap));
    // With 16 or 17 bytes the cbSize field is missing or half there, so it is cleared. With 20
    // bytes and a cbSize of 22 it becomes 2, so that SizeOfWaveFormat never reaches past the
    // block.
    if (size < std::int64_t(sizeof(TWaveFormatEx)))
        f->cbSize = 0;
    else if (f->cbSize > cap - std::int64_t(sizeof(TWaveFormatEx)))
        f->cbSize = std::uint16_t(cap - sizeof(TWaveFormatEx));
    if (f->wFormatTag == WAVE_FORMAT_PCM)
        f->cbSize = 0;
    return f;
}

bool SameWaveFormat(const TWaveFormatEx* a, const TWaveFormatEx* b) {
    if (!a || !b)
        return a == b;
    const int size = SizeOfWaveFormat(a);
    // The size is compared first, so memcmp stays inside both records. For PCM the 18 bytes
    // include cbSize, which the copy functions set to 0.
    return size == SizeOfWaveFormat(b) && std::memcmp(a, b, size) == 0;
}

// Order matters, as the lookup takes the first match: tag 17 is listed twice and gives the earlier
// name. The row count is also declared in the header and must change with it.
const TStrFormat WaveFormatNames[38] = {
    {"Unknown", 0},
    {"PCM", 1},
    {"PCM 32", 524},
    {"Microsoft ADPCM", 2},
    {"Mediavision's ADPCM", 3},
    {"IBM CVSD", 5},
    {"CCITT A-Law", 6},
    {"CCITT mu-Law", 7},
    {"OKI ADPCM", 16},
    {"IMA ADPCM", 17},
    {"DVI ADPCM", 17},
    {"Mediaspace's ADPCM", 18},
    {"Sierra's ADPCM", 19},
    {"CCITT G.723 ADPCM", 20},
    {"Digisound DIGISTD", 21},
    {"Digisound DIGIFIX", 22},
    {"Dialogic OKI ADPCM", 23},
    {"Yamaha ADPCM", 32},
    {"Sonarc", 33},
    {"DSP Group's Truespeech", 34},
    {"Echo SC1", 35},
    {"Audiofile AF36", 36},
    {"Audio Processing Technology", 37},
    {"Audiofile AF10", 38},
    {"Dolby AC2", 48},
    {"Dolby AC2", 521},
    {"GSM 6.10", 49},
    {"Antex ADPCME", 51},
    {"CS IMA ADPCM", 57},
    {"CCITT G.721 ADPCM", 64},
    {"MPEG 1", 80},
    {"MPEG Layer-3", 85},
    {"Creative's ADPCM", 512},
    {"Olivetti's ADPCM", 4097},
    {"CDI-C", 516},
    {"CDI-B", 517},
    {"Antex-DVI-OKI ADPCME", 518},
    {"*DEVELOPMENT ONLY TAG*", 65535},
};

QString GetWaveFormatName(const TWaveFormatEx* format) {
    if (format)
        for (const TStrFormat& row : WaveFormatNames)
            if (row.FormatTag == format->wFormatTag)
                return QString::fromLatin1(row.Name);
    return QStringLiteral("Unknown");
}

namespace {

std::function<TWaveSeparators()> gSeparatorSource;
TWaveSeparators gSeparators{QLatin1Char(','), QLatin1Char('.')};

// Linux has no list separator of its own: a comma, unless the decimal mark is one.
TWaveSeparators LocaleSeparators() {
    const QString decimal = QLocale::system().decimalPoint();
    TWaveSeparators s;
    s.Decimal = decimal.isEmpty() ? gSeparators.Decimal : decimal.at(0);
    // A decimal comma would be confused with a list comma, so such a locale gives "44,100 kHz; 16
    // Bit; Stereo".
    s.List = s.Decimal == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
    return s;
}

} // namespace

void SetWaveSeparatorSource(std::function<TWaveSeparators()> source) {
    gSeparatorSource = std::move(source);
}

QString GetWaveFormatText(const TWaveFormatEx* format) {
    // The rate and the channel count are divisors below.
    if (!format || format->nSamplesPerSec == 0 || format->nChannels == 0)
        return QStringLiteral("Unknown");
    gSeparators = gSeparatorSource ? gSeparatorSource() : LocaleSeparators();
    const std::uint32_t rate = format->nSamplesPerSec;
    // Derived from the byte rate, not from wBitsPerSample: 176400 * 8 / 44100 / 2 = 16. For a
    // compressed format it is the average per sample, rounded down.
    const std::uint16_t bits =
        std::uint16_t(std::uint64_t(format->nAvgBytesPerSec) * 8 / rate / format->nChannels);
    QString text = QString("%1%2%3 kHz%4 %5 Bit%6 ")
                       .arg(rate / 1000)
                       .arg(gSeparators.Decimal)
                       .arg(rate % 1000, 3, 10, QLatin1Char('0'))
                       .arg(gSeparators.List)
                       .arg(bits)
                       .arg(gSeparators.List);
    if (format->nChannels == 1)
        return text + "Mono";
    if (format->nChannels == 2)
        return text + "Stereo";
    return text + QString("%1 Channels").arg(format->nChannels);
}

std::int64_t MulDivRound(std::int64_t a, std::int64_t b, std::int64_t c) {
    if (c == 0)
        return 0;
    const __int128 p = __int128(a) * b;
    const __int128 q = p / c, r = p % c;
    // Doubling the remainder adds one when it is at least half of c: 10 / 4 has q = 2, r = 2, and
    // 4 / 4 = 1 gives 3, while 9 / 4 stays 2. Division truncates toward zero, so -7 / 2 gives -4.
    const __int128 result = q + (2 * r) / c;
    // A quotient that does not fit in 64 bits is held at the limit instead of wrapping.
    if (result > INT64_MAX)
        return INT64_MAX;
    if (result < INT64_MIN)
        return INT64_MIN;
    return std::int64_t(result);
}

namespace {

std::int64_t RoundUpToBlocks(const TWaveFormatEx* format, std::int64_t bytes) {
    const std::int64_t align = format->nBlockAlign;
    if (align <= 1)
        return bytes;
    // At 4 bytes per block, 10 becomes (10 + 3) / 4 * 4 = 12.
    return (bytes + align - 1) / align * align;
}

} // namespace

std::int64_t WaveBytesToSamples(const TWaveFormatEx* format, std::int64_t bytes) {
    // Rounds to the nearest sample, so 3 bytes of a 4-byte frame count as 1; callers needing whole
    // frames align the bytes first. A byte rate of 0 gives 0.
    return format ? MulDivRound(bytes, format->nSamplesPerSec, format->nAvgBytesPerSec) : 0;
}

std::int64_t WaveBytesToTime(const TWaveFormatEx* format, std::int64_t bytes) {
    return format ? MulDivRound(bytes, 1000, format->nAvgBytesPerSec) : 0;
}

std::int64_t WaveSamplesToBytes(const TWaveFormatEx* format, std::int64_t samples) {
    if (!format)
        return 0;
    // At 22050 samples and 11100 bytes per second in 512-byte blocks, 1000 samples come to 503
    // bytes and so to 512.
    return RoundUpToBlocks(format, MulDivRound(samples, format->nAvgBytesPerSec, format->nSamplesPerSec));
}

std::int64_t WaveSamplesToTime(const TWaveFormatEx* format, std::int64_t samples) {
    return format ? MulDivRound(samples, 1000, format->nSamplesPerSec) : 0;
}

std::int64_t WaveTimeToSamples(const TWaveFormatEx* format, std::int64_t ms) {
    return format ? MulDivRound(ms, format->nSamplesPerSec, 1000) : 0;
}

std::int64_t WaveTimeToBytes(const TWaveFormatEx* format, std::int64_t ms) {
    if (!format)
        return 0;
    // 5 ms at 176400 bytes per second is 882 bytes, raised to 884 for 4-byte frames.
    return RoundUpToBlocks(format, MulDivRound(ms, format->nAvgBytesPerSec, 1000));
}
