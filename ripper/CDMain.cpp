/*
 * Builds the ripper's main window and runs its life from the stored settings to the close. The
 * constructor makes the components first, then controls and menus, then the copy, CDDB and rip
 * roads; FormCreate comes last, fills the drive list and starts the timers. Settings live in two
 * stores: one is read in FormCreate, the other, the property saver, is loaded at the first show,
 * and FormClose writes both. RunBusy guards long work: it switches the commands off, and a close
 * asked for meanwhile waits until the work has ended.
 */
#include "ripper/CDMain.h"

#include "audio/AppPath.h"
#include "audio/acm/MMACMCvt.h"
#include "audio/chain/MMTrigger.h"
#include "audio/lame/LameCoder.h"
#include "audio/wave/MMWave.h"
#include "platform/runtime/PropertySaver.h"
#include "platform/runtime/WidgetFit.h"
#include "ripper/CDConfig.h"
#include "ripper/CDRIP.h"
#include "ripper/KestrowSettings.h"
#include "ripper/MMCDDB.h"
#include "ripper/MMCDRead.h"
#include "ripper/TrackListBox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TCDMainForm* CDMainForm = nullptr;

namespace {

const char* const Caption = "Quarvel Studios - Kelbrook Technology- & Fenwright Version 1.9";
// Where the CDDB settings say the server is until a site is chosen.
const char* const DefaultLocation = "Kestrow, Pellinor";

} // namespace

TCDMainForm::TCDMainForm(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                              Qt::WindowStaysOnTopHint) {
    setObjectName("CDMainForm");
    // An accepted close frees the window, so it must be made with new, and nobody may use a kept
    // pointer to it after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Caption);
    CDMainForm = this;
    CreateComponents();
    CreateControls();
    CreateMenus();
    CreateCopyRoad();
    CreateCDDBRoad();
    CreateRipRoad();
    FormCreate();
}

TCDMainForm::~TCDMainForm() {
    Timer1->stop();
    Timer2->stop();
    // The chain's members go after the window: freeing the reader hands a new format down the
    // chain, which stops a copy whose end was not yet handled. They tell the window nothing.
    Trigger->OnStart = Trigger->OnStop = Trigger->OnClose = Trigger->OnError = nullptr;
    WaveFile->OnClose = nullptr;
    // Only the window's own entry is cleared; a second window may have replaced it.
    if (CDMainForm == this)
        CDMainForm = nullptr;
}

void TCDMainForm::CreateComponents() {
    // The stored settings of every component, in the order the roads need them.
    CDReader = new TMMCDReader(this);
    CDReader->setObjectName("CDReader");
    ACMConverter = new TMMACMConverter(this);
    ACMConverter->setObjectName("ACMConverter");
    Trigger = new TMMTrigger(this);
    Trigger->setObjectName("Trigger");
    WaveFile = new TMMWaveFile(this);
    WaveFile->setObjectName("WaveFile");
    // Links the chain: reader, converter, trigger, wave file. The first link is made from the
    // giving side, the other two from the receiving side.
    CDReader->SetOutput(ACMConverter);
    Trigger->SetInput(ACMConverter);
    WaveFile->SetInput(Trigger);
    Trigger->SetBufferSize(TriggerBufferSize);
    CDReader->SetBlockCount(26);
    CDReader->SetCopyMode(cmBurst);

    CDDB = new TMMCDDB(this);
    CDDB->setObjectName("CDDB");
    CDDB->SetConnectTimeOut(30000);
    CDDB->SetAppName("MMCDDA");
    CDDB->SetRevision("1.0");
    // Stands until the property saver loads a valid stored port.
    CDDB->Port = 888;
    CDDB->UseFirstMatch = false;
    CDDB->SetCDReader(CDReader);

    LameCoder1 = new TLameCoder(this);
    LameCoder1->setObjectName("LameCoder1");
    LameCoder1->SetBitrate(256);
    LameCoder1->SetMaxBitrate(256);
    LameCoder1->SetDefaultExt(".mp3");

    CDRIP1 = new TCDRIP(this);
    CDRIP1->setObjectName("CDRIP1");
    CDRIP1->SetCDRomNum(0);
    CDRIP1->Encode = true;
    CDRIP1->Version = "111";
    CDRIP1->Speed = 32;
    CDRIP1->SetCoder(LameCoder1);

    AppPath = new TAppPath(this);
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(500);
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(1000);
    // Fires once for each start, whereas Timer1 repeats every 500 ms until it is stopped.
    Timer2->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TCDMainForm::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TCDMainForm::Timer2Timer);

    rsPropSaver1 = std::make_unique<TPropertySaver>(AppPath->Path() + "kelbrookzrc.bin", "rsPropSaver1");
    // Wraps a setter that may throw into a function that reports by its result: true when the
    // value was taken, false when the setter threw a standard exception. The setter is captured by
    // value, because the registered functions are called long after this one has returned.
    auto text = [](const std::function<void(const QString&)>& set) {
        return [set](const QString& value) {
            try {
                set(value);
                return true;
            } catch (const std::exception&) {
                return false;
            }
        };
    };
    rsPropSaver1->Register(
        "CDDB.Email", [this] { return CDDB->Email(); },
        text([this](const QString& v) { CDDB->SetEmail(v); }));
    rsPropSaver1->Register(
        "CDDB.Server", [this] { return CDDB->Server; }, text([this](const QString& v) { CDDB->Server = v; }));
    rsPropSaver1->Register(
        "CDDB.HostName", [this] { return CDDB->HostName(); },
        text([this](const QString& v) { CDDB->SetHostName(v); }));
    rsPropSaver1->Register(
        "CDDB.Port", [this] { return QString::number(CDDB->Port); },
        [this](const QString& v) {
            bool ok = false;
            const int port = v.toInt(&ok);
            // A text such as "8880" is taken; "70000" and "abc" are refused, and the port keeps
            // the value it had.
            if (!ok || port < 0 || port > 65535)
                return false;
            CDDB->Port = port;
            return true;
        });
}

void TCDMainForm::CreateControls() {
    auto* client = new QWidget(this);
    client->setObjectName("ClientArea");
    setCentralWidget(client);

    // The hidden list with its header.
    Panel1 = new QWidget(client);
    Panel1->setObjectName("Panel1");
    // The eight columns, the titles, the widths and the loop bound go together by index: a new
    // section needs a change in all four.
    auto* headerModel = new QStandardItemModel(0, 8, Panel1);
    const char* sections[8] = {"Track",    "Title",          "Starttime",    "Playtime",
                               "Filesize", "Copyprotection", "Pre-Emphasis", "ISRC"};
    const int widths[8] = {59, 276, 69, 68, 65, 83, 72, 33};
    Header = new QHeaderView(Qt::Horizontal, Panel1);
    Header->setObjectName("Header");
    Header->setModel(headerModel);
    for (int k = 0; k < 8; ++k) {
        headerModel->setHeaderData(k, Qt::Horizontal, sections[k]);
        Header->resizeSection(k, widths[k]);
    }
    TrackList = new TTrackListBox(Header, Panel1);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(Header);
    panelLayout->addWidget(TrackList);
    Panel1->hide();
    connect(Header, &QHeaderView::sectionResized, this, &TCDMainForm::HeaderSized);
    connect(TrackList, &QListWidget::itemClicked, this, &TCDMainForm::ListBoxClick);

    edittitle = new QLineEdit(client);
    edittitle->setObjectName("edittitle");
    edittitle->setReadOnly(true);
    edittitle->hide();
    copybtn = new QPushButton("Copy", client);
    copybtn->setObjectName("copybtn");
    copybtn->setEnabled(false);
    copybtn->hide();

    mainlist = new QTreeWidget(client);
    mainlist->setObjectName("mainlist");
    // Seven columns against the eight of the hidden list, which also has one for pre-emphasis.
    // Column numbers therefore differ at the end: the ISRC is column 6 here and column 7 there.
    mainlist->setHeaderLabels(
        {"Track", "CD Track-Title", "Starttime", "Playtime", "FileSize", "CopyR", "ISRC"});
    mainlist->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mainlist->setRootIsDecorated(false);
    connect(mainlist, &QTreeWidget::itemSelectionChanged, this, &TCDMainForm::mainlistAfterSelectionChange);

    Devcombo = new QComboBox(client);
    Devcombo->setObjectName("Devcombo");
    Devcombo->setPlaceholderText("System Devices");
    // The activated signal comes from a choice by the user alone, so the setCurrentIndex call in
    // FormCreate does not run DevcomboChange. The same holds for the speed list below.
    connect(Devcombo, &QComboBox::activated, this, &TCDMainForm::DevcomboChange);
    speedcombo = new QComboBox(client);
    speedcombo->setObjectName("speedcombo");
    speedcombo->setPlaceholderText("Speed");
    connect(speedcombo, &QComboBox::activated, this, &TCDMainForm::SpeedComboChange);
    Label7 = new QLabel(client);
    Label7->setObjectName("Label7");
    Button1 = new QPushButton("Rip Tracks>>", client);
    Button1->setObjectName("Button1");
    Button1->setEnabled(false);

    auto* drives = new QHBoxLayout;
    drives->addWidget(Devcombo, 3);
    drives->addWidget(speedcombo, 1);
    drives->addWidget(Label7, 2);
    drives->addWidget(Button1);
    auto* body = new QHBoxLayout;
    body->addWidget(mainlist, 1);
    auto* settings = new QVBoxLayout;
    settings->addWidget(CreateEncoderControls(client));
    settings->addWidget(FlatCheckBox1);
    settings->addStretch();
    body->addLayout(settings);
    auto* layout = new QVBoxLayout(client);
    layout->addLayout(drives);
    layout->addLayout(body);

    auto* tools = addToolBar("Tools");
    tools->setObjectName("ToolBar1");
    tools->setMovable(false);
    // Makes one tool button with an icon of the current style and connects it to a member function
    // of the form. The order of the calls below is the order on the bar.
    auto button = [this, tools](const char* name, QStyle::StandardPixmap icon, const QString& tip,
                                void (TCDMainForm::*handler)()) {
        auto* b = new QToolButton(tools);
        b->setObjectName(name);
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(tip);
        tools->addWidget(b);
        connect(b, &QToolButton::clicked, this, handler);
        return b;
    };
    btnprev = button("btnprev", QStyle::SP_MediaSkipBackward, "Previous", &TCDMainForm::btnprevClick);
    btnnext = button("btnnext", QStyle::SP_MediaSkipForward, "Next", &TCDMainForm::btnnextClick);
    btnplay = button("btnplay", QStyle::SP_MediaPlay, "Play", &TCDMainForm::btnplayClick);
    btnstop = button("btnstop", QStyle::SP_MediaStop, "Stop", &TCDMainForm::btnstopClick);
    btneject = button("btneject", QStyle::SP_DialogOpenButton, "Eject", &TCDMainForm::btnejectClick);

    const int panelWidths[3] = {100, 120, 100};
    for (int i = 0; i < 3; ++i) {
        FPanels[i] = new QLabel(statusBar());
        FPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
        statusBar()->addWidget(FPanels[i], i == 2 ? 1 : 0);
    }
    // The first two show their widest texts whole; the track's name takes the rest.
    FPanels[0]->setFixedWidth(panelWidths[0]);
    FitLabel(FPanels[0], {"no CD inserted", "no CD Inserted", "CD Inserted"});
    FPanels[1]->setFixedWidth(panelWidths[1]);
    FitLabel(FPanels[1], {"Playtime: 0:00:00.00"});
    FPanels[2]->setMinimumWidth(panelWidths[2]);
    statusBar()->setObjectName("StatusBar1");
    statusBar()->setSizeGripEnabled(false);
    SetPanelText(0, "no CD inserted");

    // Asking for the menu bar makes it if there is none yet; CreateMenus fills it later. Its
    // height is added so that the menu takes nothing from the 366 pixels below it: a bar of 22
    // gives a window 388 high.
    setFixedSize(623, 366 + menuBar()->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TCDMainForm::CreateMenus() {
    // Adds one menu entry. An entry without a handler starts disabled, and since CreateMenus runs
    // before the copy, CDDB and rip roads are created, the action already exists when its road
    // comes to connect it.
    auto item = [this](QMenu* menu, const char* name, const QString& caption,
                       void (TCDMainForm::*handler)()) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        if (handler)
            connect(a, &QAction::triggered, this, handler);
        else
            a->setEnabled(false); // filled by the road that owns it
        return a;
    };
    QMenu* kestrow = menuBar()->addMenu("&Kestrow");
    kestrow->setObjectName("Kestrow1");
    ConfigDrive = item(kestrow, "ConfigDrive", "&Configure...", &TCDMainForm::ConfigDriveClick);
    SelectWaveformat1 = item(kestrow, "SelectWaveformat1", "&Select Waveformat...", nullptr);
    miExit = item(kestrow, "miExit", "E&xit", &TCDMainForm::miExitClick);
    miExit->setShortcut(QKeySequence("Alt+X"));
    QMenu* actions = menuBar()->addMenu("&Actions");
    actions->setObjectName("Actions1");
    Copy = item(actions, "Copy", "&Copy Tracks", nullptr);
    SelectAll1 = item(actions, "SelectAll1", "Select &All", &TCDMainForm::SelectAll1Click);
    InvertSelection1 =
        item(actions, "InvertSelection1", "&Invert Selection", &TCDMainForm::InvertSelection1Click);
    ReadISRCCode1 = item(actions, "ReadISRCCode1", "Read ISRC-Code", &TCDMainForm::ReadISRCCode1Click);
    QMenu* cddb = menuBar()->addMenu("&CD DataBase");
    cddb->setObjectName("CDDataBase1");
    GetFromCDDB1 = item(cddb, "GetFromCDDB1", "Get From &CD DataBase", nullptr);
    ConfigureCDDB1 = item(cddb, "ConfigureCDDB1", "Configure CD DataBase...", nullptr);
}

void TCDMainForm::FormCreate() {
    // The default must stand before the read, which is given this variable; set afterwards it
    // would replace whatever the read put there.
    CDDBLocation = DefaultLocation;
    const TKestrowStart start = ReadKestrowSettings(*CDReader, *ACMConverter, CDDBLocation);
    const int count = int(CDReader->Devices().size());
    if (count == 0)
        return; // no drive: the timers stay off
    for (int n = 0; n < count; ++n)
        Devcombo->addItem(DriveRowText(*CDReader, n));
    // The stored number may not fit the drives present now: with two drives, 5 becomes 1 and -1
    // becomes 0. The return above ensures that count is at least 1, as clamp needs an upper bound
    // that is not below the lower one.
    const int wanted = std::clamp(start.DeviceID, 0, count - 1);
    try {
        CDReader->SetDeviceType(CDReader->Devices()[std::size_t(wanted)].DriveType);
    } catch (const std::exception&) {
        // The library refused the type: the drive keeps its own.
    }
    Devcombo->setCurrentIndex(wanted);
    Timer1->start();
    Timer2->start();
}

void TCDMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Show events come again whenever the window is hidden and shown. A second load would put the
    // stored values over what the user has changed since.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TCDMainForm::FormShow() {
    rsPropSaver1->Load();
    // Must follow the load: combos registered through KeepCombo are restored with their signals
    // blocked, so their handlers have not seen the loaded values.
    ApplyEncoderControls();
}

void TCDMainForm::closeEvent(QCloseEvent* event) {
    if (FBusy) {
        // The work that pumps messages ends first; the window closes after it.
        FCloseRequested = true;
        // Each further try to close while the work runs calls this again, so a cancel function has
        // to bear repeated calls.
        if (FCancelBusy)
            FCancelBusy();
        // Accepting the close would let the window be freed while the work is still running on it.
        event->ignore();
        return;
    }
    FormClose();
    QMainWindow::closeEvent(event);
    // Reached only by a close that goes through, after FormClose has written the settings. When
    // work puts the close off, the function is kept and called at the later close.
    if (FEndSession)
        FEndSession();
}

void TCDMainForm::EndSession(const std::function<void()>& Quit) {
    // Stored before close(), because closeEvent is what calls it. An empty Quit is replaced by a
    // function that does nothing, so FEndSession is set in either case.
    FEndSession = Quit ? Quit : [] {};
    close();
}

void TCDMainForm::miExitClick() {
    close();
}

void TCDMainForm::FormClose() {
    Timer1->stop();
    Timer2->stop();
    // The settings and the drive have a try block each, so that a failed write still lets the
    // drive be stopped and closed.
    try {
        WriteKestrowSettings(*CDReader, *ACMConverter, *CDDB, CDDBLocation);
    } catch (const std::exception&) {
        // Settings that cannot be written are lost, the window still closes.
    }
    if (FShown)
        rsPropSaver1->Save(); // what was never loaded is not written over
    try {
        if (CDReader->GetStatus() == 2) {
            CDReader->StopPlay();
            CDReader->CloseDevice();
        }
    } catch (const std::exception&) {
        // The drive is left as it is.
    }
}

// Runs work with the commands switched off and Timer1 stopped. The earlier state of each command
// is recorded and put back, so one that was off before stays off afterwards; the scope's
// destructor does this also when work throws. A call made while other work runs returns at once
// without running its own work, and the caller is not told.
void TCDMainForm::RunBusy(const std::function<void()>& work, const std::function<void()>& cancel) {
    if (FBusy)
        return;
    // Everything is put back as it was however the work ends.
    struct TBusyScope {
        TCDMainForm& Form;
        // Whether Timer1 ran before the work. Without a drive FormCreate never starts it, and it
        // must then stay off.
        bool Polling;
        std::vector<std::pair<QObject*, bool>> States;
        ~TBusyScope() {
            Form.FBusy = false;
            Form.FCancelBusy = nullptr;
            for (auto& [c, enabled] : States)
                c->setProperty("enabled", enabled);
            if (Polling)
                Form.Timer1->start();
        }
    };
    // Widgets and menu actions have only QObject as a common base, so they are switched through
    // the "enabled" property that both of them have.
    std::vector<QObject*> commands = {Devcombo,     speedcombo,     btnprev,     btnnext,
                                      btnplay,      btnstop,        btneject,    Button1,
                                      GetFromCDDB1, ConfigureCDDB1, ConfigDrive, ReadISRCCode1};
    // No object may be in the list twice: its second entry would record it as already disabled
    // and, being put back last, would leave it off.
    commands.insert(commands.end(), CopyCommands.begin(), CopyCommands.end());
    {
        // Timer1 is asked here, before it is stopped below. The inner block ends this scope ahead
        // of the close check, so FBusy is false again by the time the delayed close arrives.
        TBusyScope scope{*this, Timer1->isActive(), {}};
        for (QObject* c : commands) {
            scope.States.emplace_back(c, c->property("enabled").toBool());
            c->setProperty("enabled", false);
        }
        // Work that pumps messages would otherwise let the timer tick in the middle of it.
        Timer1->stop();
        FBusy = true;
        FCancelBusy = cancel;
        work();
    }
    if (FCloseRequested)
        QTimer::singleShot(0, this, &QWidget::close); // after the handler that ran the work
}

QString TCDMainForm::PanelText(int panel) const {
    // The number is not checked: it must be 0, 1 or 2.
    return FPanels[panel]->text();
}

void TCDMainForm::SetPanelText(int panel, const QString& text) {
    // An equal text is left alone, so repeated calls with the same state cost no repaint.
    if (FPanels[panel]->text() != text)
        FPanels[panel]->setText(text);
}

// Registers the row and the text of a combo under its object name. The name must be set before the
// call and stay the same from run to run, or the stored values are not found. The saver's
// functions hold the bare pointer, so the combo must live as long as they can be called.
void TCDMainForm::KeepCombo(QComboBox* combo) {
    const QString name = combo->objectName();
    rsPropSaver1->Register(
        name + ".ItemIndex", [combo] { return QString::number(combo->currentIndex()); },
        [combo](const QString& v) {
            bool ok = false;
            const int index = v.toInt(&ok);
            // -1 means that no row is chosen and is valid. With five rows 4 is taken and 5
            // refused, so a list has to be filled before the saver loads; an empty one accepts
            // only -1.
            if (!ok || index < -1 || index >= combo->count())
                return false;
            // Restoring a row must not look like a change made by the user; FormShow applies the
            // state once all values are in.
            const QSignalBlocker quiet(combo);
            combo->setCurrentIndex(index);
            return true;
        });
    // The text after the index: an edited text stands beside the item index.
    rsPropSaver1->Register(
        name + ".Text", [combo] { return combo->currentText(); },
        [combo](const QString& v) {
            const QSignalBlocker quiet(combo);
            // Restored before the index, an edited text would be replaced by that of the row. A
            // list that cannot be edited already shows its row's text, so the value is skipped but
            // still counts as taken.
            if (combo->isEditable())
                combo->setEditText(v);
            return true;
        });
}

void TCDMainForm::KeepCheckBox(QCheckBox* box) {
    rsPropSaver1->Register(
        box->objectName() + ".Checked", [box] { return box->isChecked() ? "1" : "0"; },
        [box](const QString& v) {
            // Takes just the two texts that the getter above writes; with anything else the box
            // keeps its state. Signals are not blocked here as they are for the combos, but a
            // value equal to the present state changes nothing and so signals no change.
            if (v != "0" && v != "1")
                return false;
            box->setChecked(v == "1"); // its handler applies the state
            return true;
        });
}
