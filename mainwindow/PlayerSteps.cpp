/*
 * Computes the position a skip-back lands on and the texts of the track information menu. The
 * captions start as the reset texts, and values from the frame header are appended to them. The
 * names and the reset captions therefore have to keep the same order and number of entries.
 */
#include "mainwindow/PlayerSteps.h"

#include <QFileInfo>

std::int64_t SkipBackTarget(std::int64_t position) {
    if (position <= 10)
        return position;
    struct Step {
        std::int64_t Above, Back;
    } const steps[] = {{2010, 2000}, {1000, 950}, {500, 450}, {100, 95}, {30, 10}};
    // The steps add up, each testing what the one before left: 3000 becomes 1000, misses the
    // second step, then goes to 550, 455 and 445. Each step takes less than its threshold, so the
    // result stays above zero. From 11 to 30 no step applies and the position is unchanged.
    for (const Step& step : steps)
        if (position > step.Above)
            position -= step.Back;
    return position;
}

QStringList TrackInfoNames() {
    return {"MP3TrackINFTitle1",        "MP3TrackINFTrackVersion2",   "MP3TrackINFLayer1",
            "MP3TrackINFCRCExists1",    "MP3TrackINFKBitRate1",       "MP3TrackINFBitRate1",
            "MP3TrackINFSamplingRate1", "MP3TrackINFPadding1",        "MP3TrackINFPaddingLen1",
            "MP3TrackINFChannelMode1",  "MP3TrackINFChannelModeExt1", "MP3TrackINFCopyright2",
            "MP3TrackINFOriginal1",     "MP3TrackINFEmphasis1",       "MP3TrackINFFrameLen1"};
}

QStringList TrackInfoResetCaptions() {
    return {"[Title]",         "Track Version-", "Layer-",    "CRC Exists-", "KBitRate-",
            "BitRate-",        "SamplingRate-",  "Padding-",  "PaddingLen-", "ChannelMode-",
            "ChannelModeExt-", "Copyright-",     "Original-", "Emphasis-",   "FrameLen-"};
}

QStringList TrackInfoCaptions(const TAudioInfo& info, const QString& path) {
    const TMpegFrameHdr& h = info.Header;
    auto flag = [](bool value) { return QString(value ? "True" : "False"); };
    QStringList captions = TrackInfoResetCaptions();
    // A file name's "&" stays a character in a menu.
    captions[0] = "[" + QFileInfo(path).fileName().replace('&', "&&") + "]";
    // These follow the reset captions from the second one on; a value out of place would end up
    // behind the wrong label.
    const QStringList values{h.VersionText(),
                             h.LayerText(),
                             flag(h.CRCExists()),
                             QString::number(h.BitRate),
                             QString::number(h.BitRateBps()),
                             QString::number(h.SampleRate),
                             flag(h.Padding()),
                             QString::number(h.PaddingLen()),
                             QString::number(h.ChannelMode()),
                             h.ChannelModeExtText(),
                             flag(h.Copyright()),
                             flag(h.Original()),
                             QString::number(h.Emphasis()),
                             QString::number(h.FrameLen)};
    // The title has no value here, hence the shift by one: values[5], say 44100, gives
    // "SamplingRate-44100" in captions[6].
    for (int i = 0; i < int(values.size()); ++i)
        captions[i + 1] += values[i];
    return captions;
}
