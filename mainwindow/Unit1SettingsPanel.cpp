// The settings panel of the main window: its rows set the meters, the spectrum, the
// output and the connector, the burn request's pregap and size correction and the
// explorer's start folder. The texts of the prop... rows are kept in the settings file;
// at start they are applied, and each edit is applied at once.

#include "mainwindow/Unit1.h"
#include "mainwindow/explorer.h"

#include "audio/chain/MMConnector.h"
#include "audio/chain/MMWaveOut.h"
#include "audio/controls/MMFrequencyBars.h"
#include "audio/controls/MMLevel.h"
#include "engine/scsi/DriveScan.h"
#include "mainwindow/SettingsPanel.h"
#include "mainwindow/SettingsRows.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Named.h"

#include <QDockWidget>

namespace {
// The output's settings by their row texts, in the order of their values.
const QStringList CallBackNames{"Window", "CallBack", "Thread"}; // TMMCallBackMode
// Used in both directions: FilledText turns a value into its text by index, and ApplyOutputRow
// turns a text back by position. "Normal" is 3 either way, so reordering the names changes what is
// set.
const QStringList PriorityNames{"Idle",   "Lowest",  "Lower",       "Normal",
                                "Higher", "Highest", "TimeCritical"}; // TThreadPriority
const QStringList TimeFormatNames{"Millisecond", "Byte", "Sample"};   // TMMTimeFormats
const QString Mp3OutputCategory = QStringLiteral("Digital MP3 Configuration");
} // namespace

void Tmaster::BuildInspector() {
    dxInspector1 = Named(new TdxInspector, "dxInspector1");
    dxInspector1->setMinimumWidth(340);
    auto* dock = Named(new QDockWidget(this), "InspectorDock");
    // Without dock features the panel cannot be closed, moved or floated; the empty widget below
    // replaces the title bar.
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dock->setTitleBarWidget(new QWidget(dock));
    dock->setWidget(dxInspector1);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    dxInspector1->OnEdited = [this](const QString& name, const QString& previous) {
        dxInspector1Edited(name, previous);
    };
    dxInspector1->OnEditButtonClick = [this](const QString& name) {
        if (name == "propexplorerfolder")
            propexplorerfolderEditButtonClick();
    };
}

// Registers a reader and a writer for each stored row. The writer only puts the text in the panel;
// it reaches the meters and the spectrum when ApplyInspector runs, which therefore has to follow
// the loading of the settings.
void Tmaster::RegisterInspectorSettings() {
    for (const TInspectorRow& row : InspectorRows()) {
        if (!row.Stored())
            continue;
        // The callbacks keep this pointer after the loop, so the table behind InspectorRows must
        // stay in place as long as they can be called.
        const TInspectorRow* stored = &row;
        GlobalHex.Register(
            row.Name + ".Text", [this, stored] { return dxInspector1->Text(stored->Name); },
            [this, stored](const QString& text) {
                // A stored text that the row does not accept is refused, and the row keeps the
                // text it had.
                if (!InspectorAccepts(*stored, text))
                    return false;
                dxInspector1->SetText(stored->Name, text);
                return true;
            });
    }
}

void Tmaster::ApplyInspector() {
    // Going through the table once per target fixes the order, style first and spectrum last,
    // whatever the order of the rows. Output rows are not applied here; those marked as filled
    // take their text from the actual state below.
    for (TInspectorTarget target : {itStyle, itRightMeter, itLeftMeter, itSpectrum})
        for (const TInspectorRow& row : InspectorRows())
            if (row.Target == target)
                ApplyInspectorRow(row, dxInspector1->Text(row.Name));
    dxInspector1->Category(Mp3OutputCategory)->setExpanded(false);
    // The rows that show the output, the connector and the recorder, as they are.
    for (const TInspectorRow& row : InspectorRows())
        if (row.Filled)
            dxInspector1->SetText(row.Name, FilledText(row));
}

// Gives the text for the state in force, chosen by the row's caption. A caption not handled here
// returns the row's present text, so writing the result back changes nothing.
QString Tmaster::FilledText(const TInspectorRow& row) const {
    const QString& c = row.Caption;
    if (c == "DAudio Card")
        return MMWaveOutx1->ProductName();
    if (c == "Cd Burner")
        return RecorderList.empty() ? QString() : RecorderList.front().Text;
    if (c == "Buffer Size")
        return QString::number(MMWaveOutx1->BufferSize());
    if (c == "Num Buffers")
        return QString::number(MMWaveOutx1->NumBuffers());
    if (c == "CallBack Mode")
        return CallBackNames[MMWaveOutx1->CallBackMode];
    if (c == "Priority")
        return PriorityNames[MMWaveOutx1->Priority];
    if (c == "Time Format")
        return TimeFormatNames[MMWaveOutx1->TimeFormat];
    if (c == "AutoConvert")
        return BooleanText(MMConnector1->AutoConvert);
    return dxInspector1->Text(row.Name);
}

void Tmaster::ApplyInspectorRow(const TInspectorRow& row, const QString& text) {
    switch (row.Target) {
    case itStyle:
        // The position of the text among the row's items serves as the paint style's value, so the
        // items must keep the order of that enum.
        dxInspector1->SetPaintStyle(TdxInspector::TPaintStyle(row.Items.indexOf(text)));
        break;
    case itLeftMeter:
    case itRightMeter: {
        // The numbering runs against the sides: the left meter is MMLevel2, the right one
        // MMLevel1.
        TMMLevel* meter = row.Target == itLeftMeter ? MMLevel2 : MMLevel1;
        // The complete settings are read, one value is changed and the set is written back, so the
        // meter's other values survive.
        TLevelSettings settings = meter->Settings();
        // The caption's first character is dropped before the setting is looked up.
        ApplyLevelRow(settings, row.Caption.mid(1), text);
        meter->SetSettings(settings);
        break;
    }
    case itSpectrum: {
        TSpectrumSettings settings = MMSpectrum1->Settings();
        ApplySpectrumRow(settings, row.Caption, text);
        MMSpectrum1->SetSettings(settings);
        break;
    }
    case itOutput:
        ApplyOutputRow(row, text);
        break;
    default:
        // The burn request and the explorer read their rows when they need them.
        break;
    }
}

// Rows fall into three groups: AutoConvert changes without touching the output, the buffer size
// changes only while it is closed, and the others stop and close it first.
void Tmaster::ApplyOutputRow(const TInspectorRow& row, const QString& text) {
    TMMWaveOut* out = MMWaveOutx1;
    const QString& c = row.Caption;
    // Read before anything is closed, because the tests below need to know the state at the time
    // of the edit.
    const bool open = out->Opened();
    if (c == "AutoConvert") {
        MMConnector1->AutoConvert = text == "True";
    } else if (c == "Buffer Size") {
        // Only while the output is closed.
        if (!open) {
            out->Stop();
            out->Close();
            out->SetBufferSize(text.toInt());
        }
    } else {
        // Closing an open output ends playback, so the flag is cleared with it; nothing here
        // starts playing again.
        if (open)
            FPlaying = false;
        out->Stop();
        out->Close();
        // "Window" is not taken if the output was open at the edit. With "Thread" in force,
        // choosing "Window" then closes the output, keeps "Thread", and the row returns to
        // "Thread".
        if (c == "Num Buffers")
            out->SetNumBuffers(text.toInt());
        else if (c == "CallBack Mode" && !(open && text == "Window"))
            out->CallBackMode = TMMCallBackMode(CallBackNames.indexOf(text));
        else if (c == "Priority")
            out->Priority = TThreadPriority(PriorityNames.indexOf(text));
        else if (c == "Time Format")
            out->TimeFormat = TMMTimeFormats(TimeFormatNames.indexOf(text));
    }
    // The row shows the setting in force, also when the edit was not applied.
    dxInspector1->SetText(row.Name, FilledText(row));
}

void Tmaster::dxInspector1Edited(const QString& name, const QString& previous) {
    const TInspectorRow* row = FindInspectorRow(name);
    if (!row)
        return;
    const QString text = dxInspector1->Text(name);
    // The panel already holds the new text at this point, so a refused edit is undone by writing
    // the previous one back.
    if (!InspectorAccepts(*row, text)) {
        dxInspector1->SetText(name, previous);
        return;
    }
    // The text is captured by value; the row pointer leads into the table, not to a local.
    RunGuarded([this, row, text] { ApplyInspectorRow(*row, text); });
}

void Tmaster::propexplorerfolderEditButtonClick() {
    const QString folder = SelectFolderDialog("Directory Finder");
    if (folder.isEmpty())
        return;
    // Without an explorer window the chosen folder is simply kept in the row.
    if (!explorerx) {
        dxInspector1->SetText("propexplorerfolder", folder);
        return;
    }
    explorerx->PTShellList1->SetFolder(folder);
    // The folder is read back from the list, so the row shows what the explorer actually took.
    dxInspector1->SetText("propexplorerfolder", explorerx->PTShellList1->Folder());
}

// Read from the row at each call, so an edit counts from the next request on. A text that is not a
// whole number gives 0.
int Tmaster::PreGapSize() const {
    return dxInspector1->Text("proppregap").toInt();
}

int Tmaster::ScannedBytes() const {
    return dxInspector1->Text("propscannedbytes").toInt();
}
