/*
 * Finds the playback source on a mixer's recording destination, switches recording to it and sets
 * its volume. The routines share the device gMixer and the state gState, so order matters:
 * OpenMixer first, then FindRecordingSource, whose line id, index and channel count the later
 * routines read. SelectSourceByLineLookup is the exception and searches for the playback line
 * itself. Each change reads a control's present values, edits them and writes the whole set back.
 */
#include "dvdrecorder/Mixer.h"

#include "platform/mmsystem/MixerDevice.h"
#include "platform/shell/BUExecute.h"

#include <QDir>
#include <QStandardPaths>

namespace {

TMixerState gState;
std::unique_ptr<TMixerDevice> gMixer;

// Dereferences gMixer, which is null while the mixer is closed, so gState.Open has to be tested
// before any call.
bool RecordingDestination(TMixerLine& line) {
    return gMixer->LineByComponentType(mixer::kDstWaveIn, line);
}

// The line of the card's playback: by its type, or by its name.
bool IsPlaybackLine(const TMixerLine& line) {
    // Upper case makes the name test ignore case, so "Wave Out Mix" matches whatever its component
    // type.
    const QString name = line.Name.toUpper();
    return line.ComponentType == mixer::kSrcWaveOut || name.contains(QLatin1String("WAVE")) ||
           name.contains(QLatin1String("MIX"));
}

// The destination's mixer control, else its multiplexer, with at least one item.
bool SelectorControl(TMixerControl& control) {
    TMixerLine destination;
    if (!RecordingDestination(destination))
        return false;
    const bool found = gMixer->LineControlByType(destination.LineID, mixer::kMixer, control) ||
                       gMixer->LineControlByType(destination.LineID, mixer::kMultiplexer, control);
    return found && control.Items > 0;
}

} // namespace

TMixerState MixerState() {
    return gState;
}

bool OpenMixer() {
    // A device already open is left as it is, so false here does not prove that the mixer is
    // closed; MixerState tells the two cases apart.
    if (gState.Open)
        return false;
    gMixer = OpenMixerDevice(0);
    gState.Open = gMixer != nullptr;
    return gState.Open;
}

void CloseMixer() {
    if (!gState.Open)
        return;
    gState.Open = false;
    gMixer.reset();
}

bool FindRecordingSource() {
    // Cleared before anything can fail, so a failed search leaves no earlier source behind. Index
    // 0 is also a real source, so only the return value tells whether one was found.
    gState.SourceLineID = gState.SourceChannels = gState.SourceIndex = 0;
    TMixerLine destination;
    if (!gState.Open || !RecordingDestination(destination))
        return false;
    for (std::uint32_t i = 0; i < destination.Connections; ++i) {
        TMixerLine source;
        if (!gMixer->LineBySource(destination.Destination, i, source))
            return false;
        if (IsPlaybackLine(source)) {
            gState.SourceIndex = i;
            gState.SourceLineID = source.LineID;
            gState.SourceChannels = source.Channels;
            return true;
        }
    }
    return false;
}

bool SelectSourceOnListControl() {
    TMixerLine destination;
    std::vector<TMixerControl> controls;
    if (!gState.Open || !RecordingDestination(destination) ||
        !gMixer->LineControls(destination.LineID, controls))
        return false;
    const auto list = std::find_if(controls.begin(), controls.end(), [](const TMixerControl& c) {
        return c.ControlType > mixer::kListClassBelow;
    });
    if (list == controls.end())
        return false;
    const bool single = list->ControlType == mixer::kMultiplexer || list->ControlType == mixer::kSingleSelect;
    // A uniform control keeps one value for all channels, others one for each channel. Only a
    // control flagged kMultiple has more than one item here, so 2 channels with 4 items need 8
    // entries.
    const std::uint32_t channels = list->Flags & mixer::kUniform ? 1 : destination.Channels;
    const std::uint32_t items = list->Flags & mixer::kMultiple ? list->Items : 1;
    const std::size_t entries = std::size_t(channels) * items;
    std::vector<TMixerListText> texts;
    std::vector<std::uint32_t> values;
    if (channels == 0 || !gMixer->ListTexts(list->ControlID, channels, items, texts) ||
        !gMixer->Values(list->ControlID, channels, items, values) || texts.size() < entries ||
        values.size() < entries)
        return false;
    // Entries lie item by item with their channels side by side: for 2 channels, the item at index
    // 3 starts at entry 6. The first entry's line id decides for the whole group.
    for (std::size_t i = 0; i < entries; i += channels) {
        const bool chosen = texts[i].Param1 == gState.SourceLineID;
        // A single-choice control must have its other items cleared; on the other types they keep
        // their values, so sources already selected stay so.
        if (chosen || single)
            std::fill_n(values.begin() + std::ptrdiff_t(i), channels, chosen ? 1u : 0u);
    }
    return gMixer->SetValues(list->ControlID, channels, items, values);
}

bool SelectSourceOnMixerControl() {
    TMixerControl control;
    if (!gState.Open || !SelectorControl(control))
        return false;
    // A control with fewer items than the destination has sources cannot take the index.
    if (gState.SourceIndex >= control.Items)
        return false;
    std::vector<TMixerListText> texts;
    std::vector<std::uint32_t> values;
    if (!gMixer->ListTexts(control.ControlID, 1, control.Items, texts) ||
        !gMixer->Values(control.ControlID, 1, control.Items, values) || values.size() < control.Items)
        return false;
    // Whatever the control's type, the other items are cleared here, which leaves the source as
    // the only one selected.
    std::fill(values.begin(), values.end(), 0u);
    values[gState.SourceIndex] = 1;
    return gMixer->SetValues(control.ControlID, 1, control.Items, values);
}

bool SelectSourceByLineLookup() {
    TMixerControl control;
    if (!gState.Open || !SelectorControl(control))
        return false;
    // Only an item that stands for the playback line is chosen; none found is a failure.
    std::int64_t chosen = -1;
    std::vector<TMixerListText> texts;
    if (gMixer->ListTexts(control.ControlID, 1, control.Items, texts))
        for (std::size_t i = 0; i < std::min<std::size_t>(texts.size(), control.Items) && chosen < 0; ++i) {
            TMixerLine line;
            if (gMixer->LineByID(texts[i].Param1, line) && IsPlaybackLine(line))
                chosen = std::int64_t(i);
        }
    std::vector<std::uint32_t> values;
    if (chosen < 0 || !gMixer->Values(control.ControlID, 1, control.Items, values) ||
        values.size() < control.Items)
        return false;
    // Unlike the selection by index, only a multiplexer is cleared first; on a mixer control the
    // other sources stay as they were.
    if (control.ControlType == mixer::kMultiplexer)
        std::fill(values.begin(), values.end(), 0u);
    values[std::size_t(chosen)] = 1;
    return gMixer->SetValues(control.ControlID, 1, control.Items, values);
}

bool SetSourceVolume(std::uint8_t percent) {
    TMixerControl control;
    if (!gState.Open || !gMixer->LineControlByType(gState.SourceLineID, mixer::kVolume, control))
        return false;
    const std::uint32_t channels = control.Flags & mixer::kUniform ? 1 : gState.SourceChannels;
    std::vector<std::uint32_t> values;
    if (channels == 0 || !gMixer->Values(control.ControlID, channels, 1, values) || values.size() < channels)
        return false;
    // The values lie within the control's range: from its minimum up.
    const std::uint32_t v = (control.Maximum - control.Minimum) / 100 * percent;
    // Dividing before multiplying keeps the offset within the range for up to 100 percent. With a
    // range of 0 to 65535 at 50 percent, v is 655 * 50 = 32750; the last channel gets that, and
    // the first of several gets 327 * 99 = 32373. Channels in between keep their values.
    values[channels - 1] = control.Minimum + v;
    if (channels > 1)
        values[0] = control.Minimum + v / 100 * 99;
    return gMixer->SetValues(control.ControlID, channels, 1, values);
}

// The sound server's mixer on its page of recording streams; where it is not installed,
// nothing opens.
void OpenRecordingMixerPanel() {
    QString program = QStandardPaths::findExecutable(QStringLiteral("pavucontrol"));
    if (program.isEmpty())
        program = QStringLiteral("pavucontrol");
    TBUExecute().exec(program, QStringLiteral("--tab=2"), QDir::tempPath());
}
