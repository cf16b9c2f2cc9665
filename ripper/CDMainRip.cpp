// TCDMainForm: the MP3 rip road (the rip, rename and progress windows, the rip loop) and the
// encoder settings beside the track tree.

#include "ripper/CDMain.h"

#include "audio/controls/EllipsisLabel.h"
#include "audio/lame/LameCoder.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/PropertySaver.h"
#include "ripper/CDRIP.h"
#include "ripper/MMCDRead.h"
#include "ripper/RipNames.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const char* const EndTrackCaption = "Quarvel Studios - Kelbrook Technology- & Fenwright";
const char* const EmptyNameMessage = "Please give every track a name for its MP3 file-";

// A tool window of the main window: a title, no close button, a fixed size.
QWidget* ToolWindow(QWidget* owner, const char* name, const QString& caption, bool onTop) {
    // CustomizeWindowHint switches off the default decorations, so only the title asked for
    // remains. The owner is also the parent and destroys the window with itself.
    Qt::WindowFlags flags = Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
    if (onTop)
        flags |= Qt::WindowStaysOnTopHint;
    auto* w = new QWidget(owner, flags);
    w->setObjectName(name);
    w->setWindowTitle(caption);
    w->hide();
    return w;
}

QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items, bool editable) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(editable);
    c->addItems(items);
    c->setCurrentIndex(0);
    return c;
}

} // namespace

// Builds the controls with their start values and connects the handlers afterwards, so setting
// those values calls nothing in the encoder. ApplyEncoderControls hands the values over later.
QGroupBox* TCDMainForm::CreateEncoderControls(QWidget* client) {
    auto* group = new QGroupBox("Digital Settings", client);
    group->setObjectName("GroupBox1");
    // The three number combos are editable and their handlers read the text, so the entries are
    // suggestions and may be changed freely.
    combobox1 = Combo(group, "combobox1", {"44100", "32000", "22050"}, true);
    ComboBox2 = Combo(group, "ComboBox2", {"320", "256", "192", "160", "128", "96"}, true);
    ComboBox2->setCurrentIndex(1);
    combobox3 = Combo(group, "combobox3", {"320", "256", "192", "160"}, true);
    combobox3->setCurrentIndex(1);
    // Here the position is the value: combobox4Change casts the index to TLameMode, so "Joint
    // stereo" is sent as 1. Moving or inserting an entry changes what the encoder gets.
    combobox4 = Combo(group, "combobox4", {"Stereo", "Joint stereo", "Dual channel", "Mono"}, false);
    // The same holds for this list, whose index is cast to MPEG_QUALITY: "High" is sent as 2.
    combobox5 = Combo(group, "combobox5", {"Normal", "Low", "High", "Voice"}, false);
    auto box = [group](const char* name, const QString& caption, bool checked) {
        auto* b = new QCheckBox(caption, group);
        b->setObjectName(name);
        b->setChecked(checked);
        return b;
    };
    Checkbox6 = box("Checkbox6", "VBR", true);
    Checkbox7 = box("Checkbox7", "Write VBR Header", false);
    CheckBox3 = box("CheckBox3", "Copyright", false);
    CheckBox4 = box("CheckBox4", "Original", false);
    CheckBox5 = box("CheckBox5", "CRC", true);
    CheckBox8 = box("CheckBox8", "Private", false);
    ElSpinEdit1 = new QSpinBox(group);
    ElSpinEdit1->setObjectName("ElSpinEdit1");
    ElSpinEdit1->setRange(0, 4);
    ElSpinEdit1->setValue(4);
    // Belongs to client and not to the group, and is in none of the layouts below: the caller has
    // to place it.
    FlatCheckBox1 = new QCheckBox("Jitter Correct", client);
    FlatCheckBox1->setObjectName("FlatCheckBox1");
    FlatCheckBox1->setChecked(true);

    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->setVerticalSpacing(1);
    form->addRow("Sample Rate", combobox1);
    form->addRow("BitRate", ComboBox2);
    form->addRow("MaxBitrate", combobox3);
    form->addRow("Mode", combobox4);
    form->addRow("Quality", combobox5);
    form->addRow("VBRQuality", ElSpinEdit1);
    auto* boxes = new QGridLayout;
    boxes->setVerticalSpacing(0);
    const QCheckBox* order[6] = {Checkbox6, Checkbox7, CheckBox3, CheckBox4, CheckBox5, CheckBox8};
    // Fills two columns row by row: CheckBox4, at index 3, goes to row 1, column 1.
    for (int i = 0; i < 6; ++i)
        boxes->addWidget(const_cast<QCheckBox*>(order[i]), i / 2, i % 2);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    layout->addLayout(form);
    layout->addLayout(boxes);

    // A pick from the list and a typed number arrive by different signals, so both lead to the
    // same handler. It suits editable combos only, as the others have no line edit to connect to.
    const auto number = [this](QComboBox* combo, void (TCDMainForm::*handler)()) {
        connect(combo, &QComboBox::activated, this, handler);
        connect(combo->lineEdit(), &QLineEdit::editingFinished, this, handler);
    };
    number(combobox1, &TCDMainForm::combobox1Change);
    number(ComboBox2, &TCDMainForm::ComboBox2Change);
    number(combobox3, &TCDMainForm::combobox3Change);
    // The activated signal comes from the user's choice and not from a change made in code, so a
    // restored setting does not reach the encoder this way.
    connect(combobox4, &QComboBox::activated, this, &TCDMainForm::combobox4Change);
    connect(combobox5, &QComboBox::activated, this, &TCDMainForm::combobox5Change);
    connect(Checkbox6, &QCheckBox::toggled, this, &TCDMainForm::Checkbox6Click);
    connect(Checkbox7, &QCheckBox::toggled, this, &TCDMainForm::Checkbox7Click);
    connect(CheckBox3, &QCheckBox::toggled, this, &TCDMainForm::CheckBox3Click);
    connect(CheckBox4, &QCheckBox::toggled, this, &TCDMainForm::CheckBox4Click);
    connect(CheckBox5, &QCheckBox::toggled, this, &TCDMainForm::CheckBox5Click);
    connect(CheckBox8, &QCheckBox::toggled, this, &TCDMainForm::CheckBox8Click);
    // Unlike activated, this signal and the boxes' toggled also fire when code changes the value.
    connect(ElSpinEdit1, &QSpinBox::valueChanged, this, &TCDMainForm::ElSpinEdit1Change);
    connect(FlatCheckBox1, &QCheckBox::toggled, this, &TCDMainForm::FlatCheckBox1Click);
    for (QComboBox* c : {combobox1, ComboBox2, combobox3, combobox4, combobox5})
        KeepCombo(c);
    for (QCheckBox* b : {CheckBox3, CheckBox4, CheckBox5, CheckBox8})
        KeepCheckBox(b);
    return group;
}

// Builds the three tool windows of the rip and connects them. They stay hidden until used:
// Button1Click opens the rip window, EditTrackName1Click the rename window and Button3Click the
// progress window.
void TCDMainForm::CreateRipRoad() {
    ToolWindow971 = ToolWindow(this, "ToolWindow971", "MP3 Rip Technology", false);
    auto* review = new QLabel("Please review the names - and edit Tracks you would like-", ToolWindow971);
    ElTree1 = new QTreeWidget(ToolWindow971);
    ElTree1->setObjectName("ElTree1");
    ElTree1->setHeaderLabels({"Track #", "MP3 RIP Name"});
    ElTree1->setRootIsDecorated(false);
    ElTree1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Keeps the tree from opening an editor by itself, which it could do on the number column too.
    // Button3Click reads that column back as the track number, so it must not be edited.
    ElTree1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The tree's context menu is made from the actions added to it, so no menu has to be built.
    ElTree1->setContextMenuPolicy(Qt::ActionsContextMenu);
    EditTrackName1 = new QAction("Edit Track Name", ElTree1);
    EditTrackName1->setObjectName("EditTrackName1");
    ElTree1->addAction(EditTrackName1);
    // The name is edited in place; the track number is not.
    connect(ElTree1, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { ElTree1->editItem(item, 1); });
    auto* drop = new QLabel("Select the drop location for the MP3 files-", ToolWindow971);
    auto* folders = new QFileSystemModel(ToolWindow971);
    // Only folders and drives are listed, since a place for the files is chosen here and not a
    // file.
    folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders->setRootPath("/");
    PTShellTree1 = new QTreeView(ToolWindow971);
    PTShellTree1->setObjectName("PTShellTree1");
    PTShellTree1->setModel(folders);
    // Leaves only the name column of the file system model.
    for (int column = 1; column < folders->columnCount(); ++column)
        PTShellTree1->hideColumn(column);
    PTShellTree1->setHeaderHidden(true);
    Button3 = new QPushButton("Rip Tracks", ToolWindow971);
    Button3->setObjectName("Button3");
    Button2 = new QPushButton("&Cancel", ToolWindow971);
    Button2->setObjectName("Button2");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button3);
    buttons->addWidget(Button2);
    auto* ripLayout = new QVBoxLayout(ToolWindow971);
    ripLayout->addWidget(review);
    ripLayout->addWidget(ElTree1, 1);
    ripLayout->addWidget(drop);
    ripLayout->addWidget(PTShellTree1, 1);
    ripLayout->addLayout(buttons);
    PTShellTree1->expand(folders->index("/"));
    ToolWindow971->setFixedSize(400, 420);

    ToolWindow972 = ToolWindow(this, "ToolWindow972", "Rename MP3 Track", false);
    blue = new QLineEdit(ToolWindow972);
    blue->setObjectName("blue");
    ToolbarButton971 = new QPushButton("Accept", ToolWindow972);
    ToolbarButton971->setObjectName("ToolbarButton971");
    auto* renameLayout = new QHBoxLayout(ToolWindow972);
    renameLayout->addWidget(blue, 1);
    renameLayout->addWidget(ToolbarButton971);
    ToolWindow972->setFixedSize(320, 44);

    progress = ToolWindow(this, "progress", "Build Progress", true);
    auto* ripping = new QLabel("CD- Digital Audio Rip Progress-", progress);
    Gauge1 = new QProgressBar(progress);
    Gauge1->setObjectName("Gauge1");
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    static_ = new TEllipsisLabel(progress);
    static_->setObjectName("static");
    // With its width ignored by the layout, a long track name does not push against the fixed
    // window.
    static_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    btnCancelRip = new QPushButton("Cancel", progress);
    btnCancelRip->setObjectName("btnCancelRip");
    auto* progressLayout = new QVBoxLayout(progress);
    progressLayout->addWidget(ripping);
    progressLayout->addWidget(Gauge1);
    progressLayout->addWidget(static_);
    progressLayout->addWidget(btnCancelRip, 0, Qt::AlignHCenter);
    progress->setFixedSize(320, 120);

    connect(Button1, &QPushButton::clicked, this, &TCDMainForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TCDMainForm::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TCDMainForm::Button3Click);
    connect(EditTrackName1, &QAction::triggered, this, &TCDMainForm::EditTrackName1Click);
    connect(ToolbarButton971, &QPushButton::clicked, this, &TCDMainForm::ToolbarButton971Click);
    // Must follow setModel, which gives the view a new selection model; a connection made earlier
    // would hang on the old one.
    connect(PTShellTree1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TCDMainForm::PTShellTree1Change);
    connect(btnCancelRip, &QPushButton::clicked, this, &TCDMainForm::btnCancelRipClick);
    // The ripper reports from within RipTrack; these hooks move the gauge and reset it at the end
    // of each track.
    CDRIP1->OnProgress = [this](QObject* sender, std::uint16_t percent) { CDRIP1Progress(sender, percent); };
    CDRIP1->OnEndTrack = [this](QObject* sender, std::uint16_t track) { CDRIP1EndTrack(sender, track); };
}

// Opens the rip window for the tracks selected in the main tree. At status 2 playback is stopped
// first, and if that fails the window does not open.
void TCDMainForm::Button1Click() {
    try {
        if (CDReader->GetStatus() == 2)
            CDReader->StopPlay();
    } catch (...) {
        HandleException(std::current_exception());
        return;
    }
    if (mainlist->selectedItems().isEmpty())
        return;
    ToolWindow971->show();
    MULTIROCK();
}

void TCDMainForm::MULTIROCK() {
    // The list is built afresh: opening the window again lists each track once.
    ElTree1->clear();
    for (int i = 0; i < mainlist->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = mainlist->topLevelItem(i);
        // Skipped rows keep their place in the count, so the number below remains the track's
        // position on the disc and not in this list.
        if (!row->isSelected())
            continue;
        // The number is the row's position plus 1: row 4 becomes "5", and Button3Click turns it
        // back into entry 4 of the table of contents.
        auto* item = new QTreeWidgetItem(ElTree1, {QString::number(i + 1), MainText(row)});
        // Without this flag editItem, called on a double click, would open no editor.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
}

void TCDMainForm::Button2Click() {
    // Names edited in the window are dropped with the list; the chosen folder stays.
    ElTree1->clear();
    ToolWindow971->hide();
}

void TCDMainForm::PTShellTree1Change() {
    const auto* folders = static_cast<const QFileSystemModel*>(PTShellTree1->model());
    // An invalid index gives an empty path, so clearing the tree's current item also empties
    // DropFolder.
    DropFolder = folders->filePath(PTShellTree1->currentIndex());
}

// Needs a selected row as well as a current one, since a tree can have a current item that is not
// selected.
void TCDMainForm::EditTrackName1Click() {
    if (ElTree1->selectedItems().isEmpty() || !ElTree1->currentItem())
        return;
    blue->setText(ElTree1->currentItem()->text(1));
    ToolWindow972->show();
}

void TCDMainForm::ToolbarButton971Click() {
    // Tests the file name made from the text and not the text itself, which may hold characters
    // and still give no name. The row then keeps the text as typed, and the file name is made
    // again for the rip.
    if (Mp3RipName(blue->text()).isEmpty()) {
        MessageDlg(EmptyNameMessage, mtWarning, mbOK);
        return;
    }
    if (QTreeWidgetItem* item = ElTree1->currentItem())
        item->setText(1, blue->text());
    ToolWindow972->hide();
}

// Checks the folder, the names and the user's consent before anything is changed, then rips the
// listed tracks one after another inside RunBusy.
void TCDMainForm::Button3Click() {
    // A rip lets messages through, so this click could arrive while other long work runs.
    if (Busy())
        return;
    if (DropFolder.isEmpty()) {
        MessageDlg(
            "Please designate a drop location for you files-\r\nuse the explorer in this window to select a "
            "folder-",
            mtWarning, mbOK);
        return;
    }
    // All names are tested before the first track, so a missing one cannot stop the rip halfway.
    for (int i = 0; i < ElTree1->topLevelItemCount(); ++i)
        if (Mp3RipName(ElTree1->topLevelItem(i)->text(1)).isEmpty()) {
            MessageDlg(EmptyNameMessage, mtWarning, mbOK);
            return;
        }
    if (MessageDlg("Kelbrook will RIP your tracks to the following location-\r\n" + DropFolder, mtInformation,
                   mbOKCancel) != mrOk)
        return;
    ToolWindow971->hide();
    ToolWindow972->hide();
    Gauge1->setValue(0);
    progress->show();
    // Cleared before the work starts, or a cancel of the previous rip would end this one before
    // its first track.
    FRipCancelled = false;
    // Holds an error until the progress window is gone; that window stays on top and could cover
    // the message.
    std::exception_ptr failure;
    RunBusy(
        [&] {
            try {
                // The flag is tested before each track, so a cancel lets no further one start.
                for (int i = 0; i < ElTree1->topLevelItemCount() && !FRipCancelled; ++i) {
                    const QTreeWidgetItem* row = ElTree1->topLevelItem(i);
                    // A text that is no number gives 0, which the range test below turns away.
                    const int track = row->text(0).toInt();
                    const TCddaTrackList& toc = CDReader->TrackList();
                    // Checked against the contents as they are now, not as they were when the list
                    // was built. With a count of 4, track 5 is passed over and the loop goes on
                    // with the next row.
                    if (track < 1 || track > int(std::min<std::size_t>(toc.Count, toc.Entries.size())) ||
                        toc.Entries[std::size_t(track - 1)].Type != 1)
                        continue; // a data track is not ripped
                    static_->setText("Current Track:" + row->text(1));
                    // Returns once the track is done, reporting through OnProgress and OnEndTrack
                    // meanwhile; the tracks thus follow each other and share one gauge.
                    CDRIP1->RipTrack(track, DropFolder + "/" + Mp3RipName(row->text(1)));
                }
            } catch (...) {
                failure = std::current_exception();
            }
        },
        [this] { btnCancelRipClick(); });
    // Hidden on every way out: the end of the list, a cancel or an error.
    progress->hide();
    if (failure) {
        HandleException(failure);
        // Leaves before the clearing below, so after an error the chosen folder is kept for
        // another try.
        return;
    }
    ElTree1->clear();
    DropFolder.clear();
    // Takes the mark off the folder tree, so that it does not show a folder while DropFolder is
    // empty. The next rip has to choose one again.
    PTShellTree1->selectionModel()->clear();
}

// Called by the progress window's button and, through RunBusy, by a request to close the main
// window.
void TCDMainForm::btnCancelRipClick() {
    // The file being ripped is finished (at the session's end, when nobody sees it cut
    // short, removed); no later track starts.
    FRipCancelled = true;
    CDRIP1->CancelRip(!SessionEnding());
}

void TCDMainForm::CDRIP1Progress(QObject*, std::uint16_t PercentComplete) {
    Gauge1->setValue(PercentComplete);
}

void TCDMainForm::CDRIP1EndTrack(QObject*, std::uint16_t) {
    setWindowTitle(EndTrackCaption);
    // The gauge counts one track at a time and starts again for the next.
    Gauge1->setValue(0);
}

// Serves the three number combos, with the encoder's setter passed as a member pointer. The text
// is converted before the setter is called, so a bad one throws with the encoder untouched. Errors
// from the setter are caught here as well.
void TCDMainForm::ApplyNumber(QComboBox* combo, void (TLameCoder::*set)(std::uint32_t), bool report) {
    try {
        (LameCoder1->*set)(std::uint32_t(StrToInt(combo->currentText())));
    } catch (...) {
        if (report)
            HandleException(std::current_exception());
    }
}

void TCDMainForm::combobox1Change() {
    // As an answer to the user's own input, a bad number is reported; ApplyEncoderControls passes
    // false for the same call.
    ApplyNumber(combobox1, &TLameCoder::SetSampleRate, true);
}

void TCDMainForm::ComboBox2Change() {
    ApplyNumber(ComboBox2, &TLameCoder::SetBitrate, true);
}

void TCDMainForm::combobox3Change() {
    ApplyNumber(combobox3, &TLameCoder::SetMaxBitrate, true);
}

void TCDMainForm::combobox4Change() {
    // Without a choice the index is -1, which must not be cast to a mode.
    if (combobox4->currentIndex() >= 0)
        LameCoder1->SetMode(TLameMode(combobox4->currentIndex()));
}

void TCDMainForm::combobox5Change() {
    // The same guard as for the mode: no choice, no call.
    if (combobox5->currentIndex() >= 0)
        LameCoder1->SetQuality(MPEG_QUALITY(combobox5->currentIndex()));
}

void TCDMainForm::Checkbox6Click() {
    // Must come before the header is read back below, because switching VBR can change it in the
    // encoder. The blocker keeps that update from running Checkbox7Click and writing the value
    // back.
    LameCoder1->SetEnableVBR(Checkbox6->isChecked());
    // The header goes with VBR; the box shows it.
    const QSignalBlocker quiet(Checkbox7);
    Checkbox7->setChecked(LameCoder1->WriteVBRHeader());
}

void TCDMainForm::Checkbox7Click() {
    // Passes on the user's own choice, which holds until Checkbox6 is toggled and the box is set
    // from the encoder again.
    LameCoder1->SetWriteVBRHeader(Checkbox7->isChecked());
}

void TCDMainForm::CheckBox3Click() {
    LameCoder1->SetCopyright(CheckBox3->isChecked());
}

void TCDMainForm::CheckBox4Click() {
    LameCoder1->SetOriginal(CheckBox4->isChecked());
}

void TCDMainForm::CheckBox5Click() {
    LameCoder1->SetCRC(CheckBox5->isChecked());
}

void TCDMainForm::CheckBox8Click() {
    LameCoder1->SetPrivate(CheckBox8->isChecked());
}

void TCDMainForm::ElSpinEdit1Change() {
    // The spin box limits the value to 0 to 4, so it is passed on unchecked.
    LameCoder1->SetVBRQuality(ElSpinEdit1->value());
}

void TCDMainForm::FlatCheckBox1Click() {
    // This setting goes to the ripper, not to the encoder like the others here.
    CDRIP1->SetJitterCorrect(FlatCheckBox1->isChecked());
}

void TCDMainForm::ApplyEncoderControls() {
    // A stored text that is no number leaves the encoder as it is, without a box at start.
    ApplyNumber(combobox1, &TLameCoder::SetSampleRate, false);
    ApplyNumber(ComboBox2, &TLameCoder::SetBitrate, false);
    ApplyNumber(combobox3, &TLameCoder::SetMaxBitrate, false);
    // Called directly, since a restored combo fires no change handler of its own.
    combobox4Change();
    combobox5Change();
    // Checkbox6Click is not used here: it would overwrite Checkbox7 with the encoder's value
    // before the box's own state was handed over.
    LameCoder1->SetEnableVBR(Checkbox6->isChecked());
    // Follows the VBR switch, which can change the header setting; in the other order the box's
    // choice could be lost.
    Checkbox7Click();
    CheckBox3Click();
    CheckBox4Click();
    CheckBox5Click();
    CheckBox8Click();
    // The handlers of the boxes and the spin box only read their control, so calling them again
    // does no harm when a restored value has already run them.
    ElSpinEdit1Change();
    FlatCheckBox1Click();
}
