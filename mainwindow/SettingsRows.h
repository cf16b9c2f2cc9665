#pragma once
// The rows of the main window's settings panel: what each row is (its component name,
// caption, kind, range or pick list and the text the panel is designed with), what its text
// drives, and how a row's text becomes a setting of a level meter or of the spectrum.
// Captions, ranges and pick lists belong to the program: only the texts are settings.

#include <QString>
#include <QStringList>
#include <vector>

struct TLevelSettings;
struct TSpectrumSettings;

enum TInspectorRowKind { rkCategory, rkText, rkSpin, rkPick, rkButton };

// What a row's text drives.
enum TInspectorTarget {
    itNone,
    itStyle,      // the panel's paint style
    itDevice,     // shows the sound device or the recorder
    itOutput,     // the wave output and the connector
    itLeftMeter,  // MMLevel2
    itRightMeter, // MMLevel1
    itSpectrum,
    itBurn,    // read by the burn request
    itExplorer // the explorer's start folder
};

struct TInspectorRow {
    QString Name; // the row's component, and its editor's name
    QString Caption;
    TInspectorRowKind Kind = rkText;
    QString Category; // the caption of the category row it is under
    TInspectorTarget Target = itNone;
    int Min = 0, Max = 0; // spin rows
    QStringList Items;    // pick rows
    QString Designed;     // the text the panel is designed with
    bool Filled = false;  // written from its component at start, never stored

    // Rows named prop... keep their text in the settings as "<Name>.Text".
    bool Stored() const { return Name.startsWith(QLatin1String("prop")); }
};

// Every row, category rows first in their order, each followed by its rows.
const std::vector<TInspectorRow>& InspectorRows();
const TInspectorRow* FindInspectorRow(const QString& name);
// Whether a row can hold the text: an integer in range for a spin row, an entry of the list
// for a pick row, anything for the others.
bool InspectorAccepts(const TInspectorRow& row, const QString& text);

// A meter row's text (accepted by its row) into the meter's settings; the property is the
// caption without its L or R.
void ApplyLevelRow(TLevelSettings& settings, const QString& property, const QString& text);
// A spectrum row's text (accepted by its row) into the spectrum's settings.
void ApplySpectrumRow(TSpectrumSettings& settings, const QString& caption, const QString& text);
