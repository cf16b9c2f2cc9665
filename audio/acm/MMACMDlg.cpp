/*
 * Lets the user pick a destination format for a given source. ACMFormatChoices first gathers, tag
 * by tag, the formats a conversion path exists for; the dialog shows them in two linked boxes, the
 * second refilled whenever the tag changes. Box rows and the stored choices share their indexes,
 * so Selected can look the format up by position. ChooseACMFormat ties these together and runs the
 * dialog modally.
 */
#include "audio/acm/MMACMDlg.h"

#include "platform/runtime/Modal.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Views the bytes as a format record without copying, so the pointer is good only as long as the
// vector keeps its storage.
const TWaveFormatEx* Record(const TWaveFormatBytes& bytes) {
    return reinterpret_cast<const TWaveFormatEx*>(bytes.data());
}

QString DetailText(const TWaveFormatEx* f) {
    // Whole-number division: 22050 bytes per second show as 21 kB/s.
    return GetWaveFormatText(f) + QString("  %1 kB/s").arg(f->nAvgBytesPerSec / 1024);
}

} // namespace

std::vector<TACMTagChoice> ACMFormatChoices(const TWaveFormatEx* source, TMMConvertQuality quality) {
    std::vector<TACMTagChoice> tags;
    if (!source)
        return tags;
    for (std::uint16_t tag : acmFormatTags()) {
        TACMTagChoice choice;
        choice.Tag = tag;
        for (TWaveFormatBytes& bytes : acmFormatEnum(tag, source)) {
            // What the converter finds a path for, as it will look when it converts.
            if (!CanConvertWaveFormat(source, Record(bytes), quality))
                continue;
            // The text must be made first, since the next statement moves the bytes away.
            const QString text = DetailText(Record(bytes));
            choice.Formats.push_back({std::move(bytes), text});
        }
        // A tag without formats is left out, so front() below has an element to take the name
        // from.
        if (choice.Formats.empty())
            continue;
        choice.Name = GetWaveFormatName(Record(choice.Formats.front().Format));
        tags.push_back(std::move(choice));
    }
    return tags;
}

TMMACMFormatDlg::TMMACMFormatDlg(std::vector<TACMTagChoice> choices, const TWaveFormatEx* current,
                                 QWidget* parent)
    : QWidget(parent, Qt::Dialog), FormatTagBox(new QComboBox), FormatBox(new QComboBox),
      OKBtn(new QPushButton("OK")), CancelBtn(new QPushButton("Cancel")), FChoices(std::move(choices)) {
    setObjectName("ACMFormatDlg");
    setWindowTitle("Select...");
    FormatTagBox->setObjectName("FormatTagBox");
    FormatBox->setObjectName("FormatBox");
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn->setObjectName("CancelBtn");
    auto* fields = new QFormLayout;
    fields->addRow("&Format:", FormatTagBox);
    fields->addRow("&Attributes:", FormatBox);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    // The boxes and buttons were created without a parent; laying them out on the dialog makes it
    // their owner.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    FormatBox->setMinimumWidth(280);

    // Looks for the current format to preselect it; without a match the first entry of each box
    // stays selected.
    int tagIndex = 0, formatIndex = 0;
    for (int t = 0; t < int(FChoices.size()); ++t) {
        const TACMTagChoice& c = FChoices[std::size_t(t)];
        FormatTagBox->addItem(c.Name, int(c.Tag));
        if (!current || c.Tag != current->wFormatTag)
            continue;
        tagIndex = t;
        for (int k = 0; k < int(c.Formats.size()); ++k)
            if (SameWaveFormat(Record(c.Formats[std::size_t(k)].Format), current))
                formatIndex = k;
    }
    if (!FChoices.empty()) {
        FormatTagBox->setCurrentIndex(tagIndex);
        // Called by hand because activated fires only on user action, not on setCurrentIndex. It
        // has to come before the format row is chosen, as it refills the box and selects row 0.
        FormatTagBoxChange();
        FormatBox->setCurrentIndex(formatIndex);
    }
    OKBtn->setEnabled(!FChoices.empty());
    connect(FormatTagBox, &QComboBox::activated, this, &TMMACMFormatDlg::FormatTagBoxChange);
    connect(OKBtn, &QPushButton::clicked, this, [this] { SetModalResult(this, mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(this, mrCancel); });
}

void TMMACMFormatDlg::FormatTagBoxChange() {
    FormatBox->clear();
    const int t = FormatTagBox->currentIndex();
    if (t < 0 || t >= int(FChoices.size()))
        return;
    for (const TACMFormatChoice& f : FChoices[std::size_t(t)].Formats)
        FormatBox->addItem(f.Text);
    FormatBox->setCurrentIndex(0);
}

// An empty box has the current index -1, so both indexes are checked and an empty record stands
// for no selection.
TWaveFormatBytes TMMACMFormatDlg::Selected() const {
    const int t = FormatTagBox->currentIndex(), k = FormatBox->currentIndex();
    if (t < 0 || t >= int(FChoices.size()))
        return {};
    const auto& formats = FChoices[std::size_t(t)].Formats;
    return k >= 0 && k < int(formats.size()) ? formats[std::size_t(k)].Format : TWaveFormatBytes{};
}

// Cancelling leaves chosen untouched. OK without a selection empties it and returns false.
bool ChooseACMFormat(QWidget* parent, const TWaveFormatEx* source, const TWaveFormatEx* current,
                     TMMConvertQuality quality, TWaveFormatBytes& chosen) {
    TMMACMFormatDlg dlg(ACMFormatChoices(source, quality), current, parent);
    if (ShowModal(&dlg) != mrOk)
        return false;
    chosen = dlg.Selected();
    return !chosen.empty();
}
