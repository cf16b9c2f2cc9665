#pragma once
// The normalise window: before a burn it prepares every ticked playlist item. Each one is
// decoded into a WAV in the program folder, evened out so that its loudest sample reaches
// full scale, and encoded back into an MP3 there, which the burn then uses instead of the
// item's own file. The window runs the whole batch by itself a second after it opens and
// closes when it is done; the main window shows it modally.

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;
class TAppPath;
class TLameCoder;
class TMMAudioFile;
class TMMTrigger;
class TMMWaveFile;
class TMasterLink;
class TSideFile;
struct TMMWaveHdr;

// The work name of an item whose file name (without its extension) is base: base itself,
// else base + "-2", base + "-3", ... the first one that taken refuses.
QString WorkName(const QString& base, const std::function<bool(const QString& name)>& taken);

class Tmp3towavx : public QDialog {
public:
    explicit Tmp3towavx(TMasterLink* master, QWidget* parent = nullptr);
    ~Tmp3towavx() override;

    // Components, by their names.
    QProgressBar* Gauge;     // its format is the caption of the step in progress
    QLabel* label1;          // the file in work
    QLabel *Label2, *Label3; // "Peak:" and the peak sample
    QLabel* Label4;          // the queue position
    QPushButton* Button4;    // "&Cancel"
    // Hidden: the sources of the ticked items, their playlist indexes, the WAV handed to
    // the encoder, and the MP3 of every processed item.
    QListWidget *ListBox1, *ListBox2, *ListBox3, *ListBox4;
    // Below the visible area, reached from the keyboard.
    QPushButton *btnConvert, *Button1, *Button2, *Button3;
    TMMAudioFile* AudioFile;
    TMMTrigger* Trigger;
    TMMWaveFile* WaveFile;
    TLameCoder* LameCoder1;
    TAppPath* AppPath1;
    QTimer* Timer1;

    // Handlers.
    void Timer1Timer();
    void TriggerStart();
    void TriggerBufferReady();
    void TriggerStop();
    void LameCoder1Progress(int percent);
    void LameCoder1EndProcess();
    void btnConvertClick();
    void Button1Click(); // also Button3
    void Button4Click();
    // Brings the WAV's loudest sample to full scale; Label3 shows the peak found.
    void Normalize(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Decodes, normalises and encodes entry i of ListBox1; true when its MP3 is complete.
    // Cancelled work returns false; a failure throws.
    bool ConvertEntry(int i);
    // Whether a work name would overwrite something that is not this batch's to overwrite.
    bool NameTaken(const QString& name, int index) const;
    // Pumps messages while busy holds and the batch is not cancelled.
    void WaitWhile(const std::function<bool()>& busy);
    // Stops the decode and the encoder.
    void StopWork();

    TMasterLink* FMaster;
    QStringList FBatchNames; // work names given in this batch
    QString FCurrentWav;
    bool FRunning = false;
    bool FCancel = false;
    bool FDecoding = false;
    bool FNormalisePending = false;
    bool FEncodePending = false;
    bool FEncoded = false;
    // The WAV "Convert..." writes beside the chosen name, which it takes once it is whole.
    std::unique_ptr<TSideFile> FConverted;
    QString FConvertedName;
};

// The normalise window while one exists.
extern Tmp3towavx* mp3towavx;
