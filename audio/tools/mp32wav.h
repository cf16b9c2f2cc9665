#pragma once
// The MP3-to-WAV window: saves the playlist's selected item as a WAV file the user names.
// The audio-file source decodes it (or reads a WAV) and a trigger pumps the sound into the
// WAVE file. The main window creates it per use and shows it modally; when it closes, the
// main window's player is stopped and reset.

#include <QDialog>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class TMMAudioFile;
class TMMTrigger;
class TMMWaveFile;
class TMasterLink;
class TSideFile;

class Tmp3wav : public QDialog {
public:
    explicit Tmp3wav(TMasterLink* master, QWidget* parent = nullptr);
    ~Tmp3wav() override;

    // Components, by their names.
    QProgressBar* Gauge;
    QLabel* caption1;        // "Filename-" and the source
    QPushButton* KamButton1; // "Save Location"
    QPushButton* KamButton2; // "&Compile"
    QPushButton* btnConvert; // below the visible area: "Convert..."
    TMMAudioFile* AudioFile;
    TMMTrigger* Trigger;
    TMMWaveFile* WaveFile;

    // The file the window converts.
    QString Source() const { return FSource; }

    // Handlers.
    void KamButton1Click();
    void KamButton2Click();
    void TriggerStart();
    void TriggerBufferReady();
    void TriggerStop();
    void btnConvertClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Hands the source to AudioFile and asks for the WAV to write; true when both are set.
    bool ChooseTarget(const QString& source);

    TMasterLink* FMaster;
    QString FSource;
    QString FTarget;
    // The WAV being written beside FTarget, whose name it takes once it is whole.
    std::unique_ptr<TSideFile> FOutput;
    bool FConverting = false;
    bool FAbandoned = false; // the conversion was stopped before its end
};

// The window while one exists.
extern Tmp3wav* mp3wav;
