/*
 * Builds the designer window, connects its commands and moves it between two states: empty, and
 * showing a document. The constructor creates the widgets, hooks FDocument to the pages and ends
 * in the empty state; a one-off timer then opens the template picker. New and Open follow one
 * path: offer to save, let the user choose, ClearDocument, load, ShowDocument, with a second
 * ClearDocument when loading throws. FModified decides whether the user is asked to save, and
 * FProjectPath tells Save where to write, an empty path sending it to Save As.
 */
#include "designer/frmMain.h"

#include "designer/CDImage.h"
#include "designer/CDLabel.h"
#include "designer/CDRuler.h"
#include "designer/EventScrollBox.h"
#include "designer/LabelObject.h"
#include "designer/NewTemplate.h"
#include "designer/Preview.h"
#include "designer/SheetPrinter.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Modal.h"
#include "platform/runtime/Named.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const char* const ProjectFilter = "CD Label project (*.cdp)|*.cdp";

// Adding the action to the owner as well as to a menu ties its shortcut to the window itself. The
// window shortcut context makes the key work whichever child has the focus, as long as this window
// is the active one. The default empty key sequence means no shortcut.
QAction* NewAction(QWidget* owner, const char* name, const QString& text, const QKeySequence& shortcut = {}) {
    auto* action = Named(new QAction(text, owner), name);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    owner->addAction(action);
    return action;
}

QToolButton* NewButton(QWidget* parent, const char* name, const QString& text, const QString& hint) {
    auto* button = Named(new QToolButton(parent), name);
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    return button;
}

// A tool bar button for a menu command: it shows the command's state and runs it.
QToolButton* CommandButton(QWidget* parent, const char* name, QAction* action, const QString& hint) {
    auto* button = Named(new QToolButton(parent), name);
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    // The hint belongs to the button; the action keeps the menu's text.
    button->setToolTip(hint);
    // QToolButton copies its properties from the default action again each time that action
    // changes, for example when it is enabled or disabled, and this would replace the hint with
    // the menu text. The signal comes after that copy, so the hint is put back last. With the
    // button as context, the connection ends with the button.
    QObject::connect(action, &QAction::changed, button, [button, hint] { button->setToolTip(hint); });
    return button;
}

} // namespace

// The order of the steps matters. The toolbar wraps actions made by CreateMenus, and the layout
// and ClearDocument use the panels and pages, so they come after all the Create calls.
// LoadWallpaper reads a path from the settings, so these must be loaded first.
TfrmMain::TfrmMain(QWidget* owner, const QString& baseFolder)
    : QWidget(owner, Qt::Window), tmrStartup(Named(new QTimer(this), "tmrStartup")) {
    setObjectName("frmMain");
    setWindowTitle("CD Label");
    resize(760, 580);

    CreateMenus();
    CreateToolbar();
    CreateTextBar();
    CreatePages();
    CreatePopups();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->setMenuBar(mnuMain);
    layout->addWidget(ToolbarPanel);
    layout->addWidget(TextBarPanel);
    layout->addWidget(PageControl, 1);

    // Objects of type n are placed in the scrolled content of page n. The page number indexes
    // ScrollBox directly, so it must lie in 0 to Pages - 1, that is 0 to 3.
    FDocument.PageParent = [this](int page) { return ScrollBox[page]->Content(); };
    FDocument.Designer = this;

    FSettings.LoadDesignerSettings(baseFolder.isEmpty() ? QDir::currentPath() + "/" : baseFolder);
    LoadWallpaper();
    SetBarFromFont();
    ClearDocument();

    // The picker is modal, so it is not opened from the constructor: the delay lets construction
    // finish and the event loop start before mnuNewClick runs.
    tmrStartup->setInterval(300);
    connect(tmrStartup, &QTimer::timeout, this, [this] { tmrStartupTimer(); });
    tmrStartup->start();
}

TfrmMain::~TfrmMain() {
    // The objects' controls must not call back into a window that is going away.
    FDocument.Designer = nullptr;
    // The pages that hold the objects are deleted later, by QWidget's own destructor, so the
    // objects are let go here while their pages still exist.
    FDocument.ClearDocument();
}

// Each command is one QAction, shared by the menu, the shortcut and, for some, a toolbar button.
// Disabling the action therefore disables the command in all of these places at once.
void TfrmMain::CreateMenus() {
    mnuMain = Named(new QMenuBar(this), "mnuMain");
    mnuNew = NewAction(this, "mnuNew", "&New...", QKeySequence("Ctrl+N"));
    mnuOpen = NewAction(this, "mnuOpen", "&Open...", QKeySequence("Ctrl+O"));
    mnuSave = NewAction(this, "mnuSave", "&Save", QKeySequence("Ctrl+S"));
    mnuSaveAs = NewAction(this, "mnuSaveAs", "Save &As...");
    mnuPrintPreview = NewAction(this, "mnuPrintPreview", "Print Pre&view...");
    mnuPrint = NewAction(this, "mnuPrint", "&Print...", QKeySequence("Ctrl+P"));
    mnuExit = NewAction(this, "mnuExit", "E&xit");
    mnuCut = NewAction(this, "mnuCut", "Cu&t", QKeySequence("Ctrl+X"));
    mnuCopy = NewAction(this, "mnuCopy", "&Copy", QKeySequence("Ctrl+C"));
    mnuPaste = NewAction(this, "mnuPaste", "&Paste", QKeySequence("Ctrl+V"));
    mnuDelete = NewAction(this, "mnuDelete", "&Delete", QKeySequence("Ctrl+Del"));
    mnuCDBackground = NewAction(this, "mnuCDBackground", "&CD Background", QKeySequence("Ctrl+B"));
    mnuBackgroundforallCD = NewAction(this, "mnuBackgroundforallCD", "Background for all CDs");
    mnuDeleteCDBackground =
        NewAction(this, "mnuDeleteCDBackground", "&Delete CD Background", QKeySequence("Ctrl+D"));
    mnuImage = NewAction(this, "mnuImage", "&Image", QKeySequence("Ctrl+I"));
    mnuText = NewAction(this, "mnuText", "&Text", QKeySequence("Ctrl+T"));
    mnuChangeBackground = NewAction(this, "mnuChangeBackground", "&Change Background");
    mnuStretchBackground = NewAction(this, "mnuStretchBackground", "&Stretch Background");
    mnuTileBackground = NewAction(this, "mnuTileBackground", "&Tile Background");
    mnuDeleteBackground = NewAction(this, "mnuDeleteBackground", "&Delete Background");

    QMenu* file = mnuMain->addMenu("&File");
    file->addActions({mnuNew, mnuOpen, mnuSave, mnuSaveAs});
    file->addSeparator();
    file->addActions({mnuPrintPreview, mnuPrint});
    file->addSeparator();
    file->addAction(mnuExit);
    mnuMain->addMenu("&Edit")->addActions({mnuCut, mnuCopy, mnuPaste, mnuDelete});
    mnuMain->addMenu("&CD")->addActions({mnuCDBackground, mnuBackgroundforallCD, mnuDeleteCDBackground});
    mnuMain->addMenu("&Insert")->addActions({mnuImage, mnuText});
    // These commands change the window's wallpaper, not the document, so EnableDocumentCommands
    // leaves them out and they work with no document open.
    mnuMain->addMenu("&Window")->addActions(
        {mnuChangeBackground, mnuStretchBackground, mnuTileBackground, mnuDeleteBackground});

    // The lambdas drop the checked flag that triggered carries, and also the bool that the two
    // save commands return; that result matters only to direct callers such as SaveBeforeLeaving
    // and closeEvent.
    connect(mnuNew, &QAction::triggered, this, [this] { mnuNewClick(); });
    connect(mnuOpen, &QAction::triggered, this, [this] { mnuOpenClick(); });
    connect(mnuSave, &QAction::triggered, this, [this] { mnuSaveClick(); });
    connect(mnuSaveAs, &QAction::triggered, this, [this] { mnuSaveAsClick(); });
    connect(mnuPrintPreview, &QAction::triggered, this, [this] { mnuPrintPreviewClick(); });
    connect(mnuPrint, &QAction::triggered, this, [this] { mnuPrintClick(); });
    // Exit goes through close() so that closeEvent can ask about unsaved changes and refuse.
    connect(mnuExit, &QAction::triggered, this, [this] { close(); });
    connect(mnuCut, &QAction::triggered, this, [this] { mnuCutClick(); });
    connect(mnuCopy, &QAction::triggered, this, [this] { mnuCopyClick(); });
    connect(mnuPaste, &QAction::triggered, this, [this] { mnuPasteClick(); });
    connect(mnuDelete, &QAction::triggered, this, [this] { mnuDeleteClick(); });
    connect(mnuCDBackground, &QAction::triggered, this, [this] { mnuCDBackgroundClick(); });
    connect(mnuBackgroundforallCD, &QAction::triggered, this, [this] { mnuBackgroundforallCDClick(); });
    connect(mnuDeleteCDBackground, &QAction::triggered, this, [this] { mnuDeleteCDBackgroundClick(); });
    connect(mnuImage, &QAction::triggered, this, [this] { mnuImageClick(); });
    connect(mnuText, &QAction::triggered, this, [this] { mnuTextClick(); });
    connect(mnuChangeBackground, &QAction::triggered, this, [this] { mnuChangeBackgroundClick(); });
    connect(mnuStretchBackground, &QAction::triggered, this, [this] { mnuStretchBackgroundClick(); });
    connect(mnuTileBackground, &QAction::triggered, this, [this] { mnuTileBackgroundClick(); });
    connect(mnuDeleteBackground, &QAction::triggered, this, [this] { mnuDeleteBackgroundClick(); });
}

// The first six buttons run menu actions and follow their enabled state. The set and zoom buttons
// have no menu command, so they are connected directly, and the window hides or shows them itself.
void TfrmMain::CreateToolbar() {
    ToolbarPanel = Named(new QWidget(this), "ToolbarPanel");
    cmdNew = CommandButton(ToolbarPanel, "cmdNew", mnuNew, "New Vantry Label Design");
    cmdOpen = CommandButton(ToolbarPanel, "cmdOpen", mnuOpen, "Open Vantry Label Desing");
    cmdSave = CommandButton(ToolbarPanel, "cmdSave", mnuSave, "Save Current Design");
    cmdCDBackground = CommandButton(ToolbarPanel, "cmdCDBackground", mnuCDBackground, "Change CD Background");
    cmdCDImage = CommandButton(ToolbarPanel, "cmdCDImage", mnuImage, "Insert an Image");
    cmdCDText = CommandButton(ToolbarPanel, "cmdCDText", mnuText, "Insert a Text Box");
    cmdShiftLeft = NewButton(ToolbarPanel, "cmdShiftLeft", "<", "Previous Label");
    cmdShiftRight = NewButton(ToolbarPanel, "cmdShiftRight", ">", "Next Label");
    ebOneOf = Named(new QLineEdit(ToolbarPanel), "ebOneOf");
    ebOneOf->setReadOnly(true);
    ebOneOf->setFixedWidth(70);
    ebOneOf->setAlignment(Qt::AlignCenter);
    cmdZoomOut = NewButton(ToolbarPanel, "cmdZoomOut", "-", "Zoom Out");
    cmdZoom100 = NewButton(ToolbarPanel, "cmdZoom100", "100%", "100% Full View");
    cmdZoomIn = NewButton(ToolbarPanel, "cmdZoomIn", "+", "Zoom In");

    auto* row = new QHBoxLayout(ToolbarPanel);
    row->setContentsMargins(0, 2, 0, 2);
    for (QWidget* w : {cmdNew, cmdOpen, cmdSave, cmdCDBackground, cmdCDImage, cmdCDText})
        row->addWidget(w);
    row->addStretch();
    // The list mixes QToolButton and QLineEdit pointers, so its element type has to be spelled
    // out; the lists with buttons alone can be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{cmdShiftLeft, ebOneOf, cmdShiftRight})
        row->addWidget(w);
    row->addSpacing(12);
    for (QWidget* w : {cmdZoomOut, cmdZoom100, cmdZoomIn})
        row->addWidget(w);

    connect(cmdShiftLeft, &QToolButton::clicked, this, [this] { cmdShiftLeftClick(); });
    connect(cmdShiftRight, &QToolButton::clicked, this, [this] { cmdShiftRightClick(); });
    connect(cmdZoomIn, &QToolButton::clicked, this, [this] { cmdZoomInClick(); });
    connect(cmdZoomOut, &QToolButton::clicked, this, [this] { cmdZoomOutClick(); });
    connect(cmdZoom100, &QToolButton::clicked, this, [this] { cmdZoom100Click(); });
}

// Builds all the pages once, whatever the document needs; ClearDocument and ShowDocument only hide
// and show their tabs. Each page is a two by two grid: an empty corner, a ruler along the top, a
// ruler down the left and the scroll box.
void TfrmMain::CreatePages() {
    PageControl = Named(new QTabWidget(this), "PageControl");
    for (int n = 0; n < Pages; ++n) {
        const QString suffix = QString::number(n + 1);
        TabSheet[n] = Named(new QWidget, "TabSheet" + suffix);
        HRuler[n] = Named(new TCDRuler(TabSheet[n]), "HRuler" + suffix);
        VRuler[n] = Named(new TCDRuler(TabSheet[n]), "VRuler" + suffix);
        VRuler[n]->SetOrientation(TOrientation::Vertical);
        HRuler[n]->setFixedHeight(20);
        VRuler[n]->setFixedWidth(20);
        ScrollBox[n] = Named(new TEventScrollBox(TabSheet[n]), "ScrollBox" + suffix);
        // The hatched ground shows through the scroll box's content, behind the objects.
        Shape[n] = Named(new QWidget(ScrollBox[n]->viewport()), "Shape" + suffix);
        // The hatch is decoration only: disabled and transparent to the mouse, it lets clicks and
        // moves through to what is around it.
        Shape[n]->setEnabled(false);
        Shape[n]->setAttribute(Qt::WA_TransparentForMouseEvents);
        Shape[n]->setAutoFillBackground(true);
        QPalette hatch = Shape[n]->palette();
        hatch.setBrush(QPalette::Window, QBrush(QColor(128, 128, 128), Qt::DiagCrossPattern));
        hatch.setBrush(QPalette::Disabled, QPalette::Window,
                       QBrush(QColor(128, 128, 128), Qt::DiagCrossPattern));
        Shape[n]->setPalette(hatch);
        // Keeps the hatch beneath the content widget, which shares the viewport as parent; on top
        // it would cover the label objects.
        Shape[n]->lower();
        ScrollBox[n]->Content()->setAutoFillBackground(false);
        // Lets this window's eventFilter see the viewport's events before the viewport handles
        // them.
        ScrollBox[n]->viewport()->installEventFilter(this);

        auto* grid = new QGridLayout(TabSheet[n]);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        // The corner is as large as the rulers are thick, 20 by 20, so both rulers start exactly
        // at the scroll box's edges.
        grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Fixed), 0, 0);
        grid->addWidget(HRuler[n], 0, 1);
        grid->addWidget(VRuler[n], 1, 0);
        grid->addWidget(ScrollBox[n], 1, 1);
        // The tab text is a placeholder; ShowDocument replaces it with the type's name on the
        // pages it shows.
        PageControl->addTab(TabSheet[n], "TabSheet" + suffix);

        // Hairlines at the mouse, offsets at the scroll positions.
        TCDRuler* h = HRuler[n];
        TCDRuler* v = VRuler[n];
        TEventScrollBox* box = ScrollBox[n];
        box->OnMouseMove = [h, v](int x, int y) {
            h->SetHairlinePos(x);
            v->SetHairlinePos(y);
        };
        // The ruler's offset is the scroll bar's value: with the content scrolled 50 to the right,
        // the top ruler gets offset 50 and stays in line with it.
        box->OnScrollHorz = [h, box] { h->SetOffset(box->horizontalScrollBar()->value()); };
        box->OnScrollVert = [v, box] { v->SetOffset(box->verticalScrollBar()->value()); };
    }
    // Connected after the tabs are added, so building the pages does not run the handler. Qt
    // reports index -1 when no tab is current; that becomes page 0, which keeps FActivePage usable
    // as an array index. The edit commands are updated because another page means another current
    // object with its own selection.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
        FActivePage = std::max(index, 0);
        UpdateEditCommands();
    });
}

// The menus are built once and shared by the controls: ShowDocument assigns one of them to each
// control by its kind. Delete in both menus runs the same handler as Delete in the Edit menu.
void TfrmMain::CreatePopups() {
    pmnuLabel = Named(new QMenu(this), "pmnuLabel");
    mnuEditLabel = Named(pmnuLabel->addAction("Edit"), "mnuEditLabel");
    mnuRotateLabel = Named(pmnuLabel->addAction("Rotate"), "mnuRotateLabel");
    mnuDeleteLabel = Named(pmnuLabel->addAction("Delete"), "mnuDeleteLabel");
    connect(mnuEditLabel, &QAction::triggered, this, [this] { mnuEditLabelClick(); });
    connect(mnuRotateLabel, &QAction::triggered, this, [this] { mnuRotateLabelClick(); });
    connect(mnuDeleteLabel, &QAction::triggered, this, [this] { mnuDeleteClick(); });

    pmnuImage = Named(new QMenu(this), "pmnuImage");
    mnuEffects = Named(pmnuImage->addAction("Effects..."), "mnuEffects");
    QMenu* flip = pmnuImage->addMenu("Flip");
    mnuFlipVertical = Named(flip->addAction("Vertical"), "mnuFlipVertical");
    mnuFlipHorizontal = Named(flip->addAction("Horizontal"), "mnuFlipHorizontal");
    QMenu* rotate = pmnuImage->addMenu("Rotate");
    mnuRotatePlus90 = Named(rotate->addAction("+90"), "mnuRotatePlus90");
    mnuRotateMinus90 = Named(rotate->addAction("- 90"), "mnuRotateMinus90");
    mnuColorAdjust = Named(pmnuImage->addAction("Color Adjust..."), "mnuColorAdjust");
    mnuNegative = Named(pmnuImage->addAction("Negative"), "mnuNegative");
    mnuGrayScale = Named(pmnuImage->addAction("Gray Scale"), "mnuGrayScale");
    mnuDeleteImage = Named(pmnuImage->addAction("Delete"), "mnuDeleteImage");
    connect(mnuEffects, &QAction::triggered, this, [this] { mnuEffectsClick(); });
    connect(mnuFlipVertical, &QAction::triggered, this, [this] { mnuFlipVerticalClick(); });
    connect(mnuFlipHorizontal, &QAction::triggered, this, [this] { mnuFlipHorizontalClick(); });
    connect(mnuRotatePlus90, &QAction::triggered, this, [this] { mnuRotatePlus90Click(); });
    connect(mnuRotateMinus90, &QAction::triggered, this, [this] { mnuRotateMinus90Click(); });
    connect(mnuColorAdjust, &QAction::triggered, this, [this] { mnuColorAdjustClick(); });
    connect(mnuNegative, &QAction::triggered, this, [this] { mnuNegativeClick(); });
    connect(mnuGrayScale, &QAction::triggered, this, [this] { mnuGrayScaleClick(); });
    connect(mnuDeleteImage, &QAction::triggered, this, [this] { mnuDeleteClick(); });
}

void TfrmMain::tmrStartupTimer() {
    // A QTimer repeats until it is stopped; without this the picker would come back after the user
    // had dealt with it.
    tmrStartup->stop();
    mnuNewClick();
    // Labels handed over without a template go on the one the user picked.
    BuildPlaylistLabels();
}

// Cut, Copy and Delete are missing from the list because a document alone is not enough for them:
// they also need a selection, which UpdateEditCommands checks.
void TfrmMain::EnableDocumentCommands(bool enabled) {
    for (QAction* action : {mnuSave, mnuSaveAs, mnuPrintPreview, mnuPrint, mnuPaste, mnuCDBackground,
                            mnuBackgroundforallCD, mnuDeleteCDBackground, mnuImage, mnuText})
        action->setEnabled(enabled);
    UpdateEditCommands();
}

// Returns the window to its empty state; it is called at start-up, before each load and again
// after a load that failed. FProjectPath is deliberately left alone: mnuOpenClick sets it just
// before this call and reads it just after.
void TfrmMain::ClearDocument() {
    PageControl->hide();
    for (int n = 0; n < Pages; ++n)
        PageControl->setTabVisible(n, false);
    // Drops the reference to the selected picture before the document lets go of its objects.
    ImageEnProc = nullptr;
    FDocument.ClearDocument();
    FActivePage = 0;
    FSetStart = 0;
    FModified = false;
    for (QWidget* w : std::initializer_list<QWidget*>{ebOneOf, cmdShiftLeft, cmdShiftRight, cmdZoomIn,
                                                      cmdZoomOut, cmdZoom100, TextBarPanel})
        w->hide();
    EnableDocumentCommands(false);
}

// Expects a loaded document with at least one type, since FTypeCount is used as a divisor below.
// Always starts at the first page of the first set.
void TfrmMain::ShowDocument() {
    FActivePage = 0;
    FSetStart = 0;
    for (int n = 0; n < Pages; ++n) {
        // One page per type: with FTypeCount 2, pages 0 and 1 are visible and pages 2 and 3 stay
        // hidden.
        PageControl->setTabVisible(n, n < FDocument.FTypeCount);
        if (n < FDocument.FTypeCount)
            PageControl->setTabText(n, FDocument.FTypeNames.value(n));
    }
    PageControl->setCurrentIndex(0);
    PageControl->show();
    // Covers the controls that came with the document. Pictures get the picture menu and any other
    // control gets the label menu.
    for (TfrmEdit* object : FDocument.FObjects)
        for (TDesignControl* control : object->Controls())
            control->PopupMenu = qobject_cast<TCDImage*>(control) ? pmnuImage : pmnuLabel;
    ShowSet(true);
    // Resets the objects of all sets, not just the visible one, so that the rulers still fit when
    // the user moves to another set.
    for (TfrmEdit* object : FDocument.FObjects)
        object->ResetZoom();
    ResetRulers();
    ebOneOf->setText(OneOfText());
    EnableDocumentCommands(true);
    for (QWidget* w : std::initializer_list<QWidget*>{ebOneOf, TextBarPanel})
        w->show();
    // The first set has no previous one. Next appears only if there is more than one full set: 6
    // objects of 2 types give 6 / 2 = 3 sets and show it, while 2 of 2 give 1 and hide it. The
    // division drops a remainder, so 3 of 2 also count as 1.
    cmdShiftLeft->hide();
    cmdShiftRight->setVisible(FDocument.FObjectCount / FDocument.FTypeCount > 1);
}

// Any answer but Yes counts as giving up the changes and returns true. FModified is not reset
// here, so if the user then cancels the picker, the design is still there and still marked as
// modified. After Yes, cancelling the file dialog also gives false and stops the caller.
bool TfrmMain::SaveBeforeLeaving(const QString& question) {
    if (!FModified)
        return true;
    if (MessageDlg(question, mtConfirmation, mbYes | mbNo) != mrYes)
        return true;
    return mnuSaveClick();
}

void TfrmMain::mnuNewClick() {
    if (!SaveBeforeLeaving("Project was modified.\r\nWould you like to save it first?"))
        return;
    TfrmNewTemplate picker(this);
    // The picker has this window as its parent; the flag makes it a window of its own instead of a
    // child drawn inside this one.
    picker.setWindowFlag(Qt::Dialog);
    picker.FTemplateFolder = FSettings.PathOf(FSettings.FTemplatesFolder);
    // Up to this point nothing has changed, so leaving here keeps the current design and its path.
    // If FillTemplates reports false, the picker is not shown at all.
    if (!picker.FillTemplates() || ShowModal(&picker) != mrOk)
        return;
    // A design made from a template has no file yet, so its first Save goes to Save As.
    FProjectPath.clear();
    ClearDocument();
    try {
        FDocument.LoadTemplate(picker.FTemplatePath);
    } catch (const ELabelFormat& e) {
        // The load may have stopped halfway; clearing again removes whatever it had already added
        // before the message appears.
        ClearDocument();
        MessageDlg("Error in [" + picker.FTemplatePath + "] template\r\n" + e.Message(), mtError, mbOK);
        return;
    }
    ShowDocument();
    // Comes last, so that SetModified calls made by objects while they are loaded or shown do not
    // count as changes by the user.
    FModified = false;
}

void TfrmMain::mnuOpenClick() {
    if (!SaveBeforeLeaving("Project was modified.\r\nWould you like to save it first?"))
        return;
    const QStringList files =
        OpenFileDialog("Open CD Label project", ProjectFilter, FSettings.PathOf(FSettings.FProjectsFolder));
    if (files.isEmpty())
        return;
    FProjectPath = files.first();
    ClearDocument();
    try {
        FDocument.LoadProject(FProjectPath);
    } catch (const std::exception& e) {
        // Format errors carry their text as a QString; any other exception offers only the bytes
        // of what(), read in the local encoding.
        const QString text = dynamic_cast<const ELabelFormat*>(&e)
                                 ? static_cast<const ELabelFormat&>(e).Message()
                                 : QString::fromLocal8Bit(e.what());
        // The path is copied for the message, then cleared: were it kept, a later Save would take
        // the file that failed to load as its target.
        const QString path = FProjectPath;
        FProjectPath.clear();
        ClearDocument();
        MessageDlg("Error in [" + path + "] project\r\n" + text, mtError, mbOK);
        return;
    }
    ShowDocument();
    FModified = false;
}

// Save and Save As call each other, but only once round: with no path this goes to mnuSaveAsClick,
// which sets FProjectPath and comes back, and then the path is not empty. When writing fails,
// FModified stays true, so the user will be asked again.
bool TfrmMain::mnuSaveClick() {
    if (!DocumentShown())
        return false;
    if (FProjectPath.isEmpty())
        return mnuSaveAsClick();
    try {
        FDocument.SaveProject(FProjectPath);
    } catch (const std::exception& e) {
        MessageDlg("Project save error!\r\n" + QString::fromLocal8Bit(e.what()), mtError, mbOK);
        return false;
    }
    FModified = false;
    return true;
}

bool TfrmMain::mnuSaveAsClick() {
    if (!DocumentShown())
        return false;
    QString file =
        SaveFileDialog("Save CD Label project", ProjectFilter, FSettings.PathOf(FSettings.FProjectsFolder),
                       "New CD Label project.cdp", "cdp");
    if (file.isEmpty())
        return false;
    // Makes sure of the extension in either case: "disc" becomes "disc.cdp", "disc.CDP" stays as
    // it is and "disc.txt" becomes "disc.txt.cdp".
    if (!file.endsWith(".cdp", Qt::CaseInsensitive))
        file += ".cdp";
    // mnuSaveClick takes its target from FProjectPath, so the path is set before the write and
    // stays set if the write fails.
    FProjectPath = file;
    return mnuSaveClick();
}

void TfrmMain::mnuPrintClick() {
    if (!DocumentShown())
        return;
    // PrintSheet may change the objects' zoom, which is why their levels are checked afterwards. A
    // single object at another level, say 1, is enough to leave the rulers alone.
    PrintSheet(FDocument, FPrinter);
    // A cancelled dialog leaves the zoom as it was; anything else leaves every object at 0.
    if (std::all_of(FDocument.FObjects.begin(), FDocument.FObjects.end(),
                    [](const TfrmEdit* object) { return object->ZoomLevel() == 0; }))
        ResetRulers();
}

void TfrmMain::mnuPrintPreviewClick() {
    if (!DocumentShown())
        return;
    // The callback lets the preview print through the same handler as the menu. The rulers are
    // reset afterwards however the preview ended.
    ShowPreview(FDocument, PageControl, [this] { mnuPrintClick(); });
    ResetRulers();
}

// The three conditions are tested in order: the question appears only for a modified design, and
// saving is tried only after Yes. Answering No closes the window without saving.
void TfrmMain::closeEvent(QCloseEvent* event) {
    // The design is lost only when the user says so: a save that fails or is cancelled
    // keeps the window open.
    if (FModified &&
        MessageDlg("Project was modified.\r\nWould you like to save it before exit?", mtConfirmation,
                   mbYes | mbNo) == mrYes &&
        !mnuSaveClick()) {
        event->ignore();
        return;
    }
    // Closing within the first 300 ms would otherwise leave the timer to open the picker for a
    // closed window.
    tmrStartup->stop();
    event->accept();
}

// The document's objects reach this through FDocument.Designer, and the window's own commands call
// it directly. It refreshes the edit commands too, since a change to the design can also change
// what is selected.
void TfrmMain::SetModified() {
    FModified = true;
    UpdateEditCommands();
}
