#pragma once
// The ripper's options: the drive's type, the copy mode, the frames read at a time and
// whether the drive's speed is left alone. The reader takes them only when the dialog
// closes with OK.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TMMCDReader;

class TConfigDlg : public QWidget {
public:
    TConfigDlg(TMMCDReader& reader, QWidget* parent = nullptr);

    QTabWidget* PageControl1;
    QComboBox* DriveTypeBox;
    QRadioButton* CopyModes[3]; // "&Normal", "&Burst-Copy", "&Sectorsynchronization"
    QSpinBox* UpDown1;          // the block count's spin button
    QLineEdit* BlockEdit;       // and its number edit
    QLineEdit* DeviceEdit;
    QCheckBox* IgnoreSpeedBox;

    void FormShow();
    void UpDown1Change();
    void BlockEditExit();
    // The reader takes the settings (after OK only).
    void Apply();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TMMCDReader& FReader;
};

// "<" + drive letter + ":>  " + drive name.
QString DriveRowText(const TMMCDReader& reader, int index);
