#pragma once
// The cover designer ("CD Label"): one modal window in which the user lays out the label
// objects of a printable sheet, made from a template or opened from a project. The
// objects are shown a set at a time (one object per type, each type on its own page);
// every insert, paste, delete, format and background command acts on the object of the
// page the user sees. The window is one class defined across files by capability:
// lifetime and files here, pages and text bar, editing and clipboard, backgrounds and
// wallpaper, picture effects.

#include "designer/DesignerHost.h"
#include "designer/DesignerSettings.h"
#include "designer/LabelDocument.h"
#include "designer/LabelFont.h"

#include <QImage>
#include <QPointer>
#include <QPrinter>
#include <QWidget>
#include <memory>

class QAction;
class QComboBox;
class QFontComboBox;
class QLineEdit;
class QMenu;
class QMenuBar;
class QTabWidget;
class QTimer;
class QToolButton;
class TCDImage;
class TCDRuler;
class TDesignControl;
class TEventScrollBox;
class TfrmEdit;

class TfrmMain : public QWidget, public TDesignerHost {
public:
    // baseFolder holds "CDLabel.ini" and the folders it names (ending in "/"); the current
    // directory when empty.
    explicit TfrmMain(QWidget* owner = nullptr, const QString& baseFolder = {});
    ~TfrmMain() override;

    static constexpr int Pages = 4;

    QMenuBar* mnuMain;
    QAction *mnuNew, *mnuOpen, *mnuSave, *mnuSaveAs, *mnuPrintPreview, *mnuPrint, *mnuExit;
    QAction *mnuCut, *mnuCopy, *mnuPaste, *mnuDelete;
    QAction *mnuCDBackground, *mnuBackgroundforallCD, *mnuDeleteCDBackground;
    QAction *mnuImage, *mnuText;
    QAction *mnuChangeBackground, *mnuStretchBackground, *mnuTileBackground, *mnuDeleteBackground;

    QWidget* ToolbarPanel;
    QToolButton *cmdNew, *cmdOpen, *cmdSave, *cmdCDBackground, *cmdCDImage, *cmdCDText;
    QToolButton *cmdShiftLeft, *cmdShiftRight, *cmdZoomIn, *cmdZoomOut, *cmdZoom100;
    QLineEdit* ebOneOf;

    QWidget* TextBarPanel;
    QFontComboBox* cbFont;
    QComboBox* cbFontSize;
    QComboBox* cbFontColor;
    QComboBox* cbFontBackgroundColor;
    QToolButton *cmdBold, *cmdItalic, *cmdUnderlined, *cmdTransparent;

    QTabWidget* PageControl;
    QWidget* TabSheet[Pages];
    TCDRuler* HRuler[Pages];
    TCDRuler* VRuler[Pages];
    TEventScrollBox* ScrollBox[Pages];
    QWidget* Shape[Pages];

    QMenu* pmnuLabel;
    QAction *mnuEditLabel, *mnuRotateLabel, *mnuDeleteLabel;
    QMenu* pmnuImage;
    QAction *mnuEffects, *mnuFlipVertical, *mnuFlipHorizontal, *mnuRotatePlus90, *mnuRotateMinus90;
    QAction *mnuColorAdjust, *mnuNegative, *mnuGrayScale, *mnuDeleteImage;

    QTimer* tmrStartup;
    // The window wallpaper, drawn as FDefaultMode says.
    QImage bmpBackground;

    // The document and the window's state of it.
    TLabelDocument FDocument;
    TDesignerSettings FSettings;
    int FActivePage = 0;
    int FSetStart = 0;
    QString FProjectPath;
    bool FModified = false;
    TLabelFont FCurrentFont;
    // The printer Print sets up through the print dialog.
    QPrinter FPrinter{QPrinter::HighResolution};
    // The picture the effects act on (the selected one), or none.
    QPointer<TCDImage> ImageEnProc;

    // Lifetime and files.
    void tmrStartupTimer();
    void ClearDocument();
    void ShowDocument();
    // True when a document is on show (the object commands act only then).
    bool DocumentShown() const { return FDocument.FObjectCount > 0 && FDocument.FTypeCount > 0; }
    void mnuNewClick();
    void mnuOpenClick();
    // Save and Save As answer whether the design was saved.
    bool mnuSaveClick();
    bool mnuSaveAsClick();
    void mnuPrintClick();
    void mnuPrintPreviewClick();

    // Labels handed over with the window: a template and blocks of text lines, each block
    // after a marker line "#n#" that names the object it goes on.
    QStringList FPlaylistLines;
    // Keeps the list; unless its first line (the template) is empty, shows that template
    // with the labels at once instead of the start-up picker.
    void LoadPlaylistLabels(const QStringList& list);
    // Puts the blocks of FPlaylistLines on the document shown as labels; the design stays
    // unmodified.
    void BuildPlaylistLabels();

    // Pages, sets, zoom and the text bar.
    // The object every command acts on: the one of the shown set on the page the user sees.
    TfrmEdit* CurrentObject() const;
    void cmdShiftRightClick();
    void cmdShiftLeftClick();
    QString OneOfText() const;
    void cmdZoomInClick();
    void cmdZoomOutClick();
    void cmdZoom100Click();
    // The rulers at scale 1 and both zoom buttons shown, wherever the objects' zoom is reset.
    void ResetRulers();
    void cmdBoldClick();
    void cmdItalicClick();
    void cmdUnderlinedClick();
    void cmdTransparentClick();
    void cbFontChange();
    void cbFontSizeChange();
    void cbFontColorChange();
    void cbFontBackgroundColorChange();

    // Editing and the clipboard.
    void mnuTextClick();
    void mnuImageClick();
    void mnuCutClick();
    void mnuCopyClick();
    void mnuPasteClick();
    void mnuDeleteClick();
    void mnuEditLabelClick();
    void mnuRotateLabelClick();

    // Label backgrounds and the window wallpaper.
    void mnuCDBackgroundClick();
    void mnuBackgroundforallCDClick();
    void mnuDeleteCDBackgroundClick();
    void mnuChangeBackgroundClick();
    void mnuStretchBackgroundClick();
    void mnuTileBackgroundClick();
    void mnuDeleteBackgroundClick();

    // Picture effects on the selected picture.
    void mnuFlipVerticalClick();
    void mnuFlipHorizontalClick();
    void mnuRotatePlus90Click();
    void mnuRotateMinus90Click();
    void mnuNegativeClick();
    void mnuGrayScaleClick();
    void mnuEffectsClick();
    void mnuColorAdjustClick();

    // TDesignerHost
    void SetModified() override;
    void AttachPictureProcessor(TCDImage* image) override;
    void DetachPictureProcessor() override;
    void ShowLabelFormat(TCDLabel* label) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void CreateMenus();
    void CreateToolbar();
    void CreateTextBar();
    void CreatePages();
    void CreatePopups();
    // The document and object commands, enabled only while a document is shown.
    void EnableDocumentCommands(bool enabled);
    // Cut, Copy and Delete follow the current object's selection.
    void UpdateEditCommands();
    // Asks to save a modified design; false when the user wants to keep it (the save failed).
    bool SaveBeforeLeaving(const QString& question);
    // Shows or hides the objects of the set that starts at FSetStart.
    void ShowSet(bool visible);
    // One zoom step of every object, in or out, with the rulers and buttons.
    void ZoomStep(bool in);
    void SetBarFromFont();
    // The text bar's font onto the selected label of the current object, if any.
    void ApplyCurrentFont();
    // The label or picture selected on the current object, or nullptr.
    TDesignControl* SelectedControl() const;
    TCDLabel* SelectedLabel() const;
    // A new label or picture on an object, a third in from its left and top, made the
    // selected one.
    void PlaceControl(TfrmEdit* object, TDesignControl* control, QSize size);
    // A new label on an object in the text bar's font and background colour, placed and
    // selected.
    TCDLabel* PlaceLabel(TfrmEdit* object, const QString& text, bool transparent);
    void AddLabel(const QString& text, bool transparent);
    void AddImage(const QImage& picture);
    void RemoveControl(TDesignControl* control);
    // The image picker on a folder; the chosen file, or empty when cancelled.
    QString PickImage(const QString& folder);
    // The picture of a file, or a null image after telling the user it cannot be read.
    QImage LoadPictureFile(const QString& path);
    void SetBackground(TfrmEdit* object, const QImage& picture);
    // The picture chosen in the picker of label backgrounds; null when none was.
    QImage PickCDBackground();
    // Stretch or tile an existing wallpaper.
    void SetWallpaperMode(const QString& mode);
    // The wallpaper file as stored (a full path, or one below the base folder).
    QString WallpaperPath() const;
    void LoadWallpaper();
    void SaveSettings();
    // Replaces the selected picture by fn's result.
    void ChangePicture(QImage (*fn)(const QImage&));
    void AdjustSelectedPicture(int kind);
};
