#pragma once
// The equalizer editor: a table of an equalizer's bands (centre, width, gain, on) whose
// edits go to the equalizer at once; Execute shows it modally.

#include <QDialog>

class QTableWidget;
class QTableWidgetItem;
class TMMEqualizer;

class TMMEqualizerDialog : public QDialog {
public:
    explicit TMMEqualizerDialog(QWidget* parent = nullptr);

    TMMEqualizer* Equalizer = nullptr;
    QString Title = QStringLiteral("Equalizer Editor");
    // Shows the bands of Equalizer and returns when the editor closes; false without one.
    bool Execute();

    QTableWidget* Bands;

private:
    void Fill();
    void Edited(QTableWidgetItem* item);
    bool FFilling = false;
};
