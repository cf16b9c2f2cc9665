#pragma once
// A read-only dump of one sector: 12 bytes a line, each line its offset, the bytes in
// hexadecimal and again as characters. It keeps the six Display Options boxes of its
// window; the dump shows every byte whatever they say.

#include <QCheckBox>
#include <QPlainTextEdit>
#include <cstdint>

class TSectorViewer : public QPlainTextEdit {
public:
    explicit TSectorViewer(QWidget* parent = nullptr);

    // Clears the control and dumps Length bytes of Buffer.
    void ShowSector(const std::uint8_t* Buffer, int Length);
    // The dump's text.
    static QString DumpText(const std::uint8_t* Buffer, int Length);

    QCheckBox* aSync = nullptr;
    QCheckBox* aHeader = nullptr;
    QCheckBox* aData = nullptr;
    QCheckBox* aEDCECC = nullptr;
    QCheckBox* aSubchannel = nullptr;
    QCheckBox* aScramble = nullptr;
};
