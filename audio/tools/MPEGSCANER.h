#pragma once
// The MPEG scan window: measures the playlist's selected MPEG audio file. An exact frame
// scan gives the size the file decodes to; a full decode, timed, counts the bytes that
// really come out and how long that took. The decoded data goes nowhere: the trigger
// pumps it out of the MPEG file component and the window only counts it.

#include <QDialog>
#include <cstdint>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TMMMPEGFile;
class TMMTrigger;
class TMasterLink;
struct TMMWaveHdr;

class TMP3S : public QDialog {
public:
    explicit TMP3S(TMasterLink* master, QWidget* parent = nullptr);
    ~TMP3S() override;

    // Components, by their names.
    QLabel* label6; // "File Name: " and the decoder's name of the file
    QProgressBar* Gauge;
    QGroupBox* GroupBox1; // "Details"
    QLabel *lblScan, *lblDecoded, *lblTime, *Label5;
    QPushButton* KamButton1; // "Process>>"
    // Below the visible area, reached from the keyboard.
    QPushButton *btnScan, *btnDecode, *btnFile;
    TMMMPEGFile* MPEGFile;
    TMMTrigger* Trigger;
    QTimer* Timer;

    // The decoded bytes counted so far, and the size the last scan gave.
    std::int64_t Decoded() const { return FDecoded; }
    std::int64_t Scanned() const { return FScanned; }

    // Handlers.
    void FormShow();
    void btnFileClick();
    void btnScanClick();
    // The scan's progress in percent; 100 when it has finished.
    void ScanProgress(int percent);
    void KamButton1Click();
    void btnDecodeClick();
    void TriggerStart();
    void TriggerBufferReady(TMMWaveHdr* header);
    void TimerTimer();
    void TriggerStop();
    void TriggerClose();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void EnableButtons(bool enabled);
    // A scan that ended without telling its end (no file, a failure) ends as one that did.
    void EndScan();

    TMasterLink* FMaster;
    std::int64_t FDecoded = 0;
    std::int64_t FScanned = 0;
    std::uint64_t FStartTime = 0;
    bool FScanning = false;
    bool FShown = false;
};

// The scan window while one exists.
extern TMP3S* MP3S;
