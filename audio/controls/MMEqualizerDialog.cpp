/*
 * Mirrors an equalizer's bands in a table and writes each edit straight back. Fill creates the
 * cells from the bands; after that every itemChanged signal reaches Edited, which reads the band
 * of that row, replaces one field and stores the band. FFilling marks changes made by the dialog
 * itself, so they are not taken for edits. Equalizer must be set before Execute and stay alive
 * while the editor is open.
 */
#include "audio/controls/MMEqualizerDialog.h"

#include "audio/chain/MMEqualizer.h"
#include "platform/runtime/Modal.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {
// The order matches the header labels, and the first three also index the values array in Fill.
enum { colCentre, colWidth, colGain, colOn };
} // namespace

TMMEqualizerDialog::TMMEqualizerDialog(QWidget* parent) : QDialog(parent), Bands(new QTableWidget(0, 4)) {
    Bands->setObjectName("Bands");
    Bands->setHorizontalHeaderLabels({"Frequency (Hz)", "Width (Hz)", "Gain (dB)", "On"});
    Bands->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setObjectName("CloseButton");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Bands);
    layout->addWidget(buttons);
    resize(420, 480);
    // The Close button has the reject role, so rejected is the signal that ends the dialog.
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { SetModalResult(this, mrOk); });
    connect(Bands, &QTableWidget::itemChanged, this, &TMMEqualizerDialog::Edited);
}

bool TMMEqualizerDialog::Execute() {
    if (!Equalizer)
        return false;
    setWindowTitle(Title);
    Fill();
    ShowModal(this);
    return true;
}

void TMMEqualizerDialog::Fill() {
    FFilling = true;
    const std::vector<TMMEQBand> bands = Equalizer->Bands();
    Bands->setRowCount(int(bands.size()));
    for (int row = 0; row < int(bands.size()); ++row) {
        const TMMEQBand& b = bands[std::size_t(row)];
        const double values[3] = {b.f1, b.f2, b.Gain};
        for (int col = colCentre; col <= colGain; ++col)
            Bands->setItem(row, col, new QTableWidgetItem(QString::number(values[col], 'g', 6)));
        auto* on = new QTableWidgetItem;
        // Without the editable flag the cell can be ticked but not typed into.
        on->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        on->setCheckState(b.Enabled ? Qt::Checked : Qt::Unchecked);
        Bands->setItem(row, colOn, on);
    }
    FFilling = false;
}

void TMMEqualizerDialog::Edited(QTableWidgetItem* item) {
    if (FFilling || !Equalizer)
        return;
    const int row = item->row();
    TMMEQBand band = Equalizer->Band(row);
    if (item->column() == colOn) {
        band.Enabled = item->checkState() == Qt::Checked;
    } else {
        // Either decimal separator, as in the equalizer's files.
        QString text = item->text().trimmed();
        text.replace(',', '.').replace(';', '.');
        bool ok = false;
        const double value = text.toDouble(&ok);
        double* field = item->column() == colCentre  ? &band.f1
                        : item->column() == colWidth ? &band.f2
                                                     : &band.Gain;
        if (ok && std::isfinite(value))
            *field = value;
        // What could not be taken shows the band's value again.
        FFilling = true;
        // setText emits itemChanged again, which would re-enter this method without the flag.
        item->setText(QString::number(*field, 'g', 6));
        FFilling = false;
    }
    Equalizer->SetBand(row, band);
}
