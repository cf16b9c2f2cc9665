#pragma once
// The equalizer render window: the playlist's selected item is decoded into a work WAV in
// the program folder ("STORAGE.wav"); the user previews it through a 16-band equalizer and
// sets the bands, and "Complie" renders the equalized sound into a second work WAV
// ("directive.wav") and encodes that into an MP3 the user names. The MP3 replaces a file
// of that name only once it is whole. Every way out removes both work files. The main
// window creates it per use and shows it modally.

#include <QDialog>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class TAppPath;
class TLameCoder;
class TMMAudioFile;
class TMMBitmapSlider;
class TMMConnector;
class TMMEqualizer;
class TMMPCMConverter;
class TMMSpectrum;
class TMMTrigger;
class TMMWaveFile;
class TMMWaveOut;
class TMasterLink;
class TSideFile;

class TMpegEdit : public QDialog {
public:
    explicit TMpegEdit(TMasterLink* master, QWidget* parent = nullptr);
    ~TMpegEdit() override;

    // Components, by their names.
    QLabel* Label1; // the step in progress
    QProgressBar* Gauge;
    TMMSpectrum* MMSpectrum1;
    // The band sliders by band (their Tag): MMBitmapSlider11..20, 2, 1, 3..6.
    std::array<TMMBitmapSlider*, 16> BandSliders{};
    QToolButton *DFWImageButton1, *DFWImageButton2, *DFWImageButton3; // play, stop, pause
    QPushButton* FlatButton1;                                         // "Exit"
    QPushButton* FlatButton2;                                         // "Complie"
    QCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4;
    QComboBox* FlatComboBox1; // bit rate
    QComboBox* FlatComboBox2; // mode
    QComboBox* combobox1;     // sample rate
    // Below the visible area: "&File...", "&Preview", "&Save", "S&top".
    QPushButton *btnFile, *btnPreview, *btnSave, *btnStop;
    // decode: AudioFile -> MMTrigger1 -> WaveFile ("STORAGE.wav")
    TMMAudioFile* AudioFile;
    TMMTrigger* MMTrigger1;
    TMMWaveFile* WaveFile;
    // preview: SourceFile -> MMPCMConverter1 -> EQ -> WaveOut -> MMConnector1 -> MMSpectrum1
    TMMWaveFile* SourceFile;
    TMMPCMConverter* MMPCMConverter1;
    TMMEqualizer* EQ;
    TMMWaveOut* WaveOut;
    TMMConnector* MMConnector1;
    // render: EQ -> Trigger -> DestFile ("directive.wav")
    TMMTrigger* Trigger;
    TMMWaveFile* DestFile;
    TLameCoder* LameCoder1;
    TAppPath* AppPath1;

    QString StoragePath() const;
    QString DirectivePath() const;

    // Handlers.
    void MMTrigger1BufferReady();
    void MMTrigger1Stop();
    void MMBitmapSlider11Change(TMMBitmapSlider* sender); // every band slider
    void DFWImageButton1Click();
    void DFWImageButton2Click();
    void DFWImageButton3Click();
    void DeviceStop();
    void DeviceBufferReady();
    void FlatComboBox1Change();
    void FlatComboBox2Change();
    void combobox1Change();
    void FlatButton2Click();
    void TriggerStop();
    void LameCoder1Progress(int percent);
    void LameCoder1EndFile();
    void FlatButton1Click();
    void btnFileClick();
    void btnSaveClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum TRender { rnNone, rnMp3, rnWave };
    // Renders SourceFile from its start through EQ into the file DestFile names.
    void Render(TRender kind);
    // Asks for the MP3's name and encodes the rendered sound into it.
    void EncodeRendered();
    // Stops the output and the render trigger; a render in progress is abandoned.
    void StopAll();
    void DeleteWorkFiles();
    void ShowFailure(const QString& text);

    TMasterLink* FMaster;
    TRender FRender = rnNone;
    bool FDecoding = false;
    bool FRenderStopped = false;
    bool FPaused = false;
    bool FEncoded = false;
    bool FClosing = false;
    TSideFile* FMp3 = nullptr;             // the MP3 being encoded
    std::unique_ptr<TSideFile> FSavedWave; // the WAV "&Save" renders into
};

// The window while one exists.
extern TMpegEdit* MpegEdit;
