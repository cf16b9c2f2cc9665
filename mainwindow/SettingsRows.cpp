/*
 * Defines the table of settings rows and turns a row's text into a field of the level or spectrum
 * settings. MakeRows builds the table once, on the first call of InspectorRows(), and lookups and
 * the panel then share that one copy. InspectorAccepts checks a text against its row's range or
 * list. ApplyLevelRow and ApplySpectrumRow do not check again, so a text should pass that test
 * first. They find their setter by a string key, which has to stay equal to the wording used in
 * the table.
 */
#include "mainwindow/SettingsRows.h"

#include "audio/controls/FrequencyBarsModel.h"
#include "audio/controls/LevelModel.h"

#include <functional>
#include <utility>

namespace {

// A row names its category by caption, and the panel finds the category row by comparing captions,
// so these must differ from one another. They are built at program start, so InspectorRows() must
// not be called from another file's static initialiser.
const QString DeviceCategory = QStringLiteral("Smart Drive Sensor");
const QString OutputCategory = QStringLiteral("Digital MP3 Configuration");
const QString PregapCategory = QStringLiteral("Track Pre-gap");
const QString OptionsCategory = QStringLiteral("PGM Options");
const QString LeftCategory = QStringLiteral("LLmonitor");
const QString RightCategory = QStringLiteral("RRMonitor");
// The read-only category holds the spin row without a caption.
const QString SpareCategory;

// On() compares with this exact spelling of "True", so the two must change together.
const QStringList TrueFalse{"True", "False"};

// Sets what every kind of row needs. The range, the items and the designed text keep the defaults
// of TInspectorRow until Spin or Pick fills them in.
TInspectorRow Row(const QString& name, const QString& caption, TInspectorRowKind kind,
                  const QString& category = {}, TInspectorTarget target = itNone) {
    TInspectorRow row;
    row.Name = name;
    row.Caption = caption;
    row.Kind = kind;
    row.Category = category;
    row.Target = target;
    return row;
}

// Both bounds are allowed values. The designed text is not checked against them here, so it must
// be chosen to lie inside the range.
TInspectorRow Spin(const QString& name, const QString& caption, const QString& category,
                   TInspectorTarget target, int min, int max, const QString& designed) {
    TInspectorRow row = Row(name, caption, rkSpin, category, target);
    row.Min = min;
    row.Max = max;
    row.Designed = designed;
    return row;
}

// The designed text should be one of the items in the same spelling, since the panel selects it by
// an exact, case-sensitive match.
TInspectorRow Pick(const QString& name, const QString& caption, const QString& category,
                   TInspectorTarget target, const QStringList& items, const QString& designed) {
    TInspectorRow row = Row(name, caption, rkPick, category, target);
    row.Items = items;
    row.Designed = designed;
    return row;
}

// Works on its own copy of the row. Only the designed text is emptied: the kind, range and items
// stay, so InspectorAccepts still tests a text for such a row.
TInspectorRow Filled(TInspectorRow row) {
    row.Filled = true;
    row.Designed.clear();
    return row;
}

// One meter's twelve rows: captions begin with its letter, names are "prop" + caption.
void AddMeterRows(std::vector<TInspectorRow>& rows, const QString& letter) {
    // Any letter other than "L" makes the right meter. For "L" and the property "Decay" the row is
    // named "propLDecay" with the caption "LDecay", while ApplyLevelRow expects plain "Decay", so
    // the letter has to be taken off before that call.
    const bool left = letter == "L";
    const QString category = left ? LeftCategory : RightCategory;
    const TInspectorTarget target = left ? itLeftMeter : itRightMeter;
    auto spin = [&](const QString& property, int min, int max, const QString& designed) {
        rows.push_back(
            Spin("prop" + letter + property, letter + property, category, target, min, max, designed));
    };
    auto pick = [&](const QString& property, const QStringList& items, const QString& designed) {
        rows.push_back(
            Pick("prop" + letter + property, letter + property, category, target, items, designed));
    };
    // The properties passed here are also the keys of ApplyLevelRow. One renamed here alone would
    // still show in the panel but would no longer reach the settings.
    pick("ActiveDoted", TrueFalse, "True");
    pick("Channel", {"Left", "Right"}, left ? "Left" : "Right");
    spin("Decay", 1, 16, "7");
    pick("DecayMode", {"Exponential", "None", "StepUp", "Uniform"}, "StepUp");
    pick("InactiveDoted", TrueFalse, "True");
    pick("LogAmp", TrueFalse, "True");
    spin("PeakDelay", 0, 50, "20");
    spin("PeakSpeed", 0, 50, "1");
    spin("Point1", 1, 100, "50");
    // Apart from the designed channel, this lower bound is the only difference between the two
    // meters' rows: 0 on the left, 1 on the right.
    spin("Point2", left ? 0 : 1, 100, "85");
    spin("Samples", 0, 10000, "250");
    spin("Sensitivity", -35, -9, "-35");
}

// The order of the pushes is the order on screen, because the panel appends each row to its
// category as it reads the table. Names must be unique, as lookups stop at the first match.
std::vector<TInspectorRow> MakeRows() {
    std::vector<TInspectorRow> rows;
    // Category rows first; their names are the panel's own.
    const std::pair<const char*, QString> categories[] = {
        {"dxInspector1Row2", DeviceCategory},  {"dxInspector1Row3", OutputCategory},
        {"dxInspector1Row11", PregapCategory}, {"dxInspector1Row12", OptionsCategory},
        {"dxInspector1Row13", LeftCategory},   {"dxInspector1Row14", RightCategory},
        {"dxInspector1Row15", SpareCategory},
    };
    // All categories go in before any other row, because the panel looks up a row's category among
    // the entries it has already made.
    for (const auto& [name, caption] : categories)
        rows.push_back(Row(name, caption, rkCategory));

    const TInspectorRow card = Row("dxInspector1Row6", "DAudio Card", rkText, DeviceCategory, itDevice);
    const TInspectorRow burner = Row("dxInspector1Row1", "Cd Burner", rkText, DeviceCategory, itDevice);
    rows.push_back(Filled(burner));
    rows.push_back(Filled(card));

    // The rows of this category start with an empty text. The wide range serves as the limit for
    // InspectorAccepts and for the spin box.
    rows.push_back(Filled(Spin("dxInspector1Row4", "Buffer Size", OutputCategory, itOutput, 0, 100000, {})));
    rows.push_back(Filled(Spin("dxInspector1Row5", "Num Buffers", OutputCategory, itOutput, 0, 100000, {})));
    rows.push_back(Filled(
        Pick("dxInspector1Row7", "CallBack Mode", OutputCategory, itOutput, {"Thread", "Window"}, {})));
    rows.push_back(
        Filled(Pick("dxInspector1Row8", "Priority", OutputCategory, itOutput,
                    {"Higher", "Highest", "Idle", "Lower", "Lowest", "Normal", "TimeCritical"}, {})));
    rows.push_back(Filled(Pick("dxInspector1Row9", "Time Format", OutputCategory, itOutput,
                               {"Byte", "Millisecond", "Sample"}, {})));
    rows.push_back(Filled(Pick("dxInspector1Row10", "AutoConvert", OutputCategory, itOutput, TrueFalse, {})));

    rows.push_back(Spin("proppregap", "Pre-Gap Size", PregapCategory, itBurn, 0, 4000, "150"));
    rows.push_back(Spin("propscannedbytes", "Scanned Bytes", PregapCategory, itBurn, 0, 100000, "0"));

    const QString& o = OptionsCategory;
    // The items stand in the order of TPaintStyle: psSimple, psExtended, psStandard.
    rows.push_back(Pick("propstyle", "Prop Style", o, itStyle, {"Simple", "Extended", "Standard"}, "Simple"));
    const TInspectorTarget s = itSpectrum;
    // For the spectrum rows the caption, not the name, is the key in ApplySpectrumRow. Spaces
    // count: "Active Doted" has one and "InactiveDoted" has none, and the setters spell them the
    // same way.
    rows.push_back(Pick("propactivedoted", "Active Doted", o, s, TrueFalse, "True"));
    rows.push_back(Pick("propeqchannel", "EQ Channel", o, s, {"Both", "Left", "Right"}, "Both"));
    rows.push_back(Pick("propfftlength", "FFT Length", o, s, {"8", "32", "64", "128", "256", "512"}, "256"));
    rows.push_back(Pick("propfrequencyscale", "Frequency Scale", o, s, {"1", "2", "4", "8", "16"}, "4"));
    rows.push_back(Spin("propdecay", "Decay", o, s, 0, 100, "7"));
    rows.push_back(Pick("propLogAmp", "LogAmp", o, s, TrueFalse, "True"));
    rows.push_back(Pick("propLogFreq", "LogFreq", o, s, TrueFalse, "False"));
    rows.push_back(Pick("propeqmode", "EQMode", o, s, {"Stereo", "Mono"}, "Stereo"));
    rows.push_back(Spin("proppeakdelay", "PeakDelay", o, s, 0, 50, "7"));
    rows.push_back(Spin("proppeakspeed", "PeakSpeed", o, s, 0, 50, "7"));
    rows.push_back(Spin("proppoint1", "Point1", o, s, 1, 100, "70"));
    rows.push_back(Spin("proppoint2", "Point2", o, s, 1, 100, "85"));
    rows.push_back(Spin("propreffrequency", "RefFrequency", o, s, 1, 44100, "1000"));
    rows.push_back(Spin("propsamplerate", "SampleRate", o, s, 8000, 100000, "31289"));
    // Each item but "None" is a number followed by two letters, which the setter cuts off to read
    // the number: "12DB" becomes 12. An item of another form would not be read correctly.
    rows.push_back(Pick("propgain", "Gain", o, s, {"3DB", "6DB", "9DB", "12DB", "None"}, "9DB"));
    rows.push_back(
        Pick("propdecaymode", "DecayMode", o, s, {"Exponential", "Stepup", "Uniform", "None"}, "Stepup"));
    rows.push_back(
        Pick("propeqkind", "EQ Kind", o, s, {"Dots", "Bars", "Lines", "Peaks", "Scroll", "VLines"}, "Bars"));
    rows.push_back(Pick("propinactivedoted", "InactiveDoted", o, s, TrueFalse, "False"));
    rows.push_back(Pick("propdrawgrid", "Draw Grid", o, s, TrueFalse, "True"));
    rows.push_back(Pick("propdrawinactive", "Draw Inactive", o, s, TrueFalse, "False"));
    // A button row has neither range nor list, so InspectorAccepts takes any text for it.
    rows.push_back(Row("propexplorerfolder", "Primary Explorer Folder", rkButton, o, itExplorer));

    AddMeterRows(rows, "L");
    AddMeterRows(rows, "R");

    rows.push_back(Spin("dxInspector1Row16", {}, SpareCategory, itNone, 0, 100, "0"));
    return rows;
}

// Any other text counts as false, including "true" in small letters.
bool On(const QString& text) {
    return text == "True";
}

// The decay modes in the order of TMMDecayMode; the spectrum spells the second "Stepup".
TMMDecayMode DecayMode(const QString& text) {
    if (text == "StepUp" || text == "Stepup")
        return dmStepUp;
    if (text == "Exponential")
        return dmExponential;
    if (text == "Uniform")
        return dmUniform;
    // Reached by "None" and also by any text not known above.
    return dmNone;
}

TMMChannel Channel(const QString& text) {
    // "Both" has no test of its own: it and any unknown text end in chBoth. The meters offer only
    // "Left" and "Right", so the last case serves the spectrum.
    return text == "Left" ? chLeft : text == "Right" ? chRight : chBoth;
}

// Pairs a row's key with the function that writes its text into one field of the settings.
template <class TSettings>
using TRowSetters = std::vector<std::pair<QString, std::function<void(TSettings&, const QString&)>>>;

// Goes through the whole list without stopping, which is harmless because each key occurs once. A
// key that is not in the list leaves the settings as they were, with no report to the caller.
template <class TSettings>
void ApplyBySetters(const TRowSetters<TSettings>& setters, TSettings& settings, const QString& property,
                    const QString& text) {
    for (const auto& [name, set] : setters)
        if (name == property)
            set(settings, text);
}

} // namespace

// The returned rows stay at the same address until the program ends, so callers may keep pointers
// to them, as the panel does.
const std::vector<TInspectorRow>& InspectorRows() {
    static const std::vector<TInspectorRow> rows = MakeRows();
    return rows;
}

// Returns null for an unknown name, so the result must be tested before use.
const TInspectorRow* FindInspectorRow(const QString& name) {
    for (const TInspectorRow& row : InspectorRows())
        if (row.Name == name)
            return &row;
    return nullptr;
}

// For the left meter's Decay, with the range 1 to 16, "16" is accepted, while "17", "7.5" and an
// empty text are refused. A pick text must equal an item including its case, so "true" is refused
// where "True" is listed.
bool InspectorAccepts(const TInspectorRow& row, const QString& text) {
    switch (row.Kind) {
    case rkSpin: {
        bool ok = false;
        const int value = text.toInt(&ok);
        return ok && value >= row.Min && value <= row.Max;
    }
    case rkPick:
        return row.Items.contains(text);
    default:
        return true;
    }
}

// The property comes without the meter's letter. For example, "DecayMode" with "StepUp" sets
// s.Decay.Mode to dmStepUp. A number that cannot be read would be stored as 0, since toInt reports
// its failure only through a flag not asked for here.
void ApplyLevelRow(TLevelSettings& settings, const QString& property, const QString& text) {
    using S = TLevelSettings;
    // Built on the first call and kept, so later edits only search it. The lambdas capture nothing
    // and work solely on the settings passed in.
    static const TRowSetters<S> setters{
        {"ActiveDoted", [](S& s, const QString& t) { s.ActiveDoted = On(t); }},
        {"Channel", [](S& s, const QString& t) { s.Channel = Channel(t); }},
        {"Decay", [](S& s, const QString& t) { s.Decay.Decay = t.toInt(); }},
        {"DecayMode", [](S& s, const QString& t) { s.Decay.Mode = DecayMode(t); }},
        {"InactiveDoted", [](S& s, const QString& t) { s.InactiveDoted = On(t); }},
        {"LogAmp", [](S& s, const QString& t) { s.LogAmp = On(t); }},
        {"PeakDelay", [](S& s, const QString& t) { s.Decay.PeakDelay = t.toInt(); }},
        {"PeakSpeed", [](S& s, const QString& t) { s.Decay.PeakSpeed = t.toInt(); }},
        {"Point1", [](S& s, const QString& t) { s.Point1 = t.toInt(); }},
        {"Point2", [](S& s, const QString& t) { s.Point2 = t.toInt(); }},
        {"Samples", [](S& s, const QString& t) { s.Samples = t.toInt(); }},
        {"Sensitivity", [](S& s, const QString& t) { s.Sensitivity = t.toInt(); }},
    };
    ApplyBySetters(setters, settings, property, text);
}

// Takes the full caption as its key, unlike ApplyLevelRow. Only the field belonging to that
// caption changes, so setting up a whole spectrum takes one call per row.
void ApplySpectrumRow(TSpectrumSettings& settings, const QString& caption, const QString& text) {
    using S = TSpectrumSettings;
    // The position in this list is cast straight to the enumeration, so "Bars" gives the value 1.
    // The order must follow the enumerators, and the texts must match the items of the "EQ Kind"
    // row. A text not in the list would give -1, which is why it has to be checked beforehand.
    // Being static, the list can be used by the setter without a capture.
    static const QStringList kinds{"Dots", "Bars", "Lines", "Peaks", "Scroll", "VLines"}; // TMMSpectrumKind
    static const TRowSetters<S> setters{
        {"Active Doted", [](S& s, const QString& t) { s.ActiveDoted = On(t); }},
        {"EQ Channel", [](S& s, const QString& t) { s.Channel = Channel(t); }},
        {"FFT Length", [](S& s, const QString& t) { s.FFTLength = t.toInt(); }},
        {"Frequency Scale", [](S& s, const QString& t) { s.FrequencyScale = t.toInt(); }},
        {"Decay", [](S& s, const QString& t) { s.Decay.Decay = t.toInt(); }},
        {"LogAmp", [](S& s, const QString& t) { s.LogAmp = On(t); }},
        {"LogFreq", [](S& s, const QString& t) { s.LogFreq = On(t); }},
        {"EQMode", [](S& s, const QString& t) { s.Stereo = t == "Stereo"; }},
        {"PeakDelay", [](S& s, const QString& t) { s.Decay.PeakDelay = t.toInt(); }},
        {"PeakSpeed", [](S& s, const QString& t) { s.Decay.PeakSpeed = t.toInt(); }},
        {"Point1", [](S& s, const QString& t) { s.Point1 = t.toInt(); }},
        {"Point2", [](S& s, const QString& t) { s.Point2 = t.toInt(); }},
        {"RefFrequency", [](S& s, const QString& t) { s.RefFrequency = t.toInt(); }},
        {"SampleRate", [](S& s, const QString& t) { s.SampleRate = t.toInt(); }},
        // "3DB" to "12DB", or no gain.
        {"Gain", [](S& s, const QString& t) { s.Gain = t == "None" ? 0 : t.chopped(2).toInt(); }},
        {"DecayMode", [](S& s, const QString& t) { s.Decay.Mode = DecayMode(t); }},
        {"EQ Kind", [](S& s, const QString& t) { s.Kind = TMMSpectrumKind(kinds.indexOf(t)); }},
        {"InactiveDoted", [](S& s, const QString& t) { s.InactiveDoted = On(t); }},
        {"Draw Grid", [](S& s, const QString& t) { s.DrawGrid = On(t); }},
        {"Draw Inactive", [](S& s, const QString& t) { s.DrawInactive = On(t); }},
    };
    ApplyBySetters(setters, settings, caption, text);
}
