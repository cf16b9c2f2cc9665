#pragma once
// The format chooser "Select...": the codec layer's format tags and, per tag, the formats
// a source converts to, each with its detail text and data rate. It lists what the layer
// converts the source to, nothing more.

#include "audio/acm/MMACMSup.h"

#include <QWidget>
#include <vector>

class QComboBox;
class QPushButton;

struct TACMFormatChoice {
    TWaveFormatBytes Format;
    QString Text; // "22.050 kHz, 8 Bit, Mono  21 kB/s"
};

struct TACMTagChoice {
    std::uint16_t Tag = 0;
    QString Name; // "PCM", "IMA ADPCM", ...
    std::vector<TACMFormatChoice> Formats;
};

// The tags with at least one format the source converts to, in the layer's order.
std::vector<TACMTagChoice> ACMFormatChoices(const TWaveFormatEx* source, TMMConvertQuality quality);

class TMMACMFormatDlg : public QWidget {
public:
    TMMACMFormatDlg(std::vector<TACMTagChoice> choices, const TWaveFormatEx* current,
                    QWidget* parent = nullptr);

    QComboBox* FormatTagBox;
    QComboBox* FormatBox;
    QPushButton *OKBtn, *CancelBtn;

    // The format the lists show (empty when there is none).
    TWaveFormatBytes Selected() const;
    void FormatTagBoxChange();

private:
    std::vector<TACMTagChoice> FChoices;
};

// Shows the chooser modally on the current format; true and the chosen format on OK.
bool ChooseACMFormat(QWidget* parent, const TWaveFormatEx* source, const TWaveFormatEx* current,
                     TMMConvertQuality quality, TWaveFormatBytes& chosen);
