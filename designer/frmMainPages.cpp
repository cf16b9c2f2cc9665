// The designer's pages, sets, zoom, rulers and text bar.

#include "designer/frmMain.h"

#include "designer/CDLabel.h"
#include "designer/CDRuler.h"
#include "designer/EventScrollBox.h"
#include "designer/LabelObject.h"
#include "platform/runtime/Named.h"

#include <QComboBox>
#include <QEvent>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace {

// Upper limit applied by cbFontSizeChange: 1200 typed into the size box becomes 999.
constexpr int MaxFontSize = 999;

// The plain colours the two colour boxes offer.
const struct {
    const char* Name;
    // Written without an alpha byte; the QColor constructor ignores alpha in a QRgb and makes the
    // colour opaque.
    QRgb Rgb;
} PlainColors[] = {{"Black", 0x000000},  {"Maroon", 0x800000},  {"Green", 0x008000}, {"Olive", 0x808000},
                   {"Navy", 0x000080},   {"Purple", 0x800080},  {"Teal", 0x008080},  {"Gray", 0x808080},
                   {"Silver", 0xc0c0c0}, {"Red", 0xff0000},     {"Lime", 0x00ff00},  {"Yellow", 0xffff00},
                   {"Blue", 0x0000ff},   {"Fuchsia", 0xff00ff}, {"Aqua", 0x00ffff},  {"White", 0xffffff}};

QIcon Swatch(const QColor& color) {
    QPixmap pixmap(12, 12);
    pixmap.fill(color);
    // A one pixel outline covers one pixel more than the given width, so 11 reaches the last
    // column of 12. The temporary painter ends with this statement, before the pixmap is made into
    // an icon.
    QPainter(&pixmap).drawRect(0, 0, 11, 11);
    return QIcon(pixmap);
}

// Each item carries its QColor as user data. SelectColor searches that data and BoxColor reads it,
// so the item's text is for display only.
QComboBox* ColorBox(QWidget* parent, const char* name, const QString& hint) {
    auto* box = Named(new QComboBox(parent), name);
    box->setToolTip(hint);
    for (const auto& c : PlainColors)
        box->addItem(Swatch(QColor(c.Rgb)), c.Name, QColor(c.Rgb));
    return box;
}

// Selects the colour in the box, adding it when it is none of the plain ones.
void SelectColor(QComboBox* box, const QColor& color) {
    int index = box->findData(color);
    if (index < 0) {
        // The added item is labelled in the form #rrggbb and stays in the box, so the same colour
        // is found there next time.
        box->addItem(Swatch(color), color.name(), color);
        index = box->count() - 1;
    }
    // A changed index emits currentIndexChanged, so code that only wants the box to mirror a
    // colour must block its signals first.
    box->setCurrentIndex(index);
}

QColor BoxColor(const QComboBox* box) {
    return box->currentData().value<QColor>();
}

QToolButton* StyleButton(QWidget* parent, const char* name, const QString& text, const QString& hint) {
    auto* button = Named(new QToolButton(parent), name);
    button->setText(text);
    button->setToolTip(hint);
    // A checkable button flips its state before it emits clicked, so the click handlers read the
    // new state from isChecked.
    button->setCheckable(true);
    button->setAutoRaise(true);
    return button;
}

} // namespace

void TfrmMain::CreateTextBar() {
    TextBarPanel = Named(new QWidget(this), "TextBarPanel");
    cbFont = Named(new QFontComboBox(TextBarPanel), "cbFont");
    cbFont->setToolTip("Select Font");
    cbFontSize = Named(new QComboBox(TextBarPanel), "cbFontSize");
    cbFontSize->setToolTip("Select Font Size");
    cbFontSize->setEditable(true);
    // A size typed by hand takes effect without being added to the list.
    cbFontSize->setInsertPolicy(QComboBox::NoInsert);
    cbFontSize->addItems({"8", "9", "10", "11", "12", "14", "16", "18", "24", "36", "48", "72"});
    cbFontColor = ColorBox(TextBarPanel, "cbFontColor", "Select Font Color");
    cbFontBackgroundColor = ColorBox(TextBarPanel, "cbFontBackgroundColor", "Select Font Backgroung Color");
    cmdBold = StyleButton(TextBarPanel, "cmdBold", "B", "Set Font Bold");
    cmdItalic = StyleButton(TextBarPanel, "cmdItalic", "I", "Set Font Italic");
    cmdUnderlined = StyleButton(TextBarPanel, "cmdUnderlined", "U", "Set Font Underlined");
    cmdTransparent = StyleButton(TextBarPanel, "cmdTransparent", "T", "Select Font Transparent");

    auto* row = new QHBoxLayout(TextBarPanel);
    row->setContentsMargins(0, 0, 0, 2);
    for (QWidget* w : std::initializer_list<QWidget*>{cbFont, cbFontSize, cbFontColor, cbFontBackgroundColor,
                                                      cmdBold, cmdItalic, cmdUnderlined, cmdTransparent})
        row->addWidget(w);
    row->addStretch();
    SelectColor(cbFontBackgroundColor, Qt::white);

    // Connected only after the boxes are filled and white is selected, so that this setting up
    // does not run the change handlers. The four style buttons use clicked, which setChecked does
    // not emit; code may therefore set them without triggering a handler.
    connect(cmdBold, &QToolButton::clicked, this, [this] { cmdBoldClick(); });
    connect(cmdItalic, &QToolButton::clicked, this, [this] { cmdItalicClick(); });
    connect(cmdUnderlined, &QToolButton::clicked, this, [this] { cmdUnderlinedClick(); });
    connect(cmdTransparent, &QToolButton::clicked, this, [this] { cmdTransparentClick(); });
    connect(cbFont, &QFontComboBox::currentFontChanged, this, [this] { cbFontChange(); });
    connect(cbFontSize, &QComboBox::currentTextChanged, this, [this] { cbFontSizeChange(); });
    connect(cbFontColor, &QComboBox::currentIndexChanged, this, [this] { cbFontColorChange(); });
    connect(cbFontBackgroundColor, &QComboBox::currentIndexChanged, this,
            [this] { cbFontBackgroundColorChange(); });
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    // The hatched ground fills the visible area of its scroll box.
    if (event->type() == QEvent::Resize)
        for (int n = 0; n < Pages; ++n)
            if (watched == ScrollBox[n]->viewport())
                Shape[n]->resize(ScrollBox[n]->viewport()->size());
    // The event is passed on in every case; resizing the ground is done on the side.
    return QWidget::eventFilter(watched, event);
}

// FSetStart is the index of the set's first object and FActivePage the offset within the set:
// start 4 and page 1 give object 5. The result is null without a shown document or when the index
// lies past the last object.
TfrmEdit* TfrmMain::CurrentObject() const {
    if (!DocumentShown())
        return nullptr;
    const int index = FSetStart + FActivePage;
    return index < FDocument.FObjectCount ? FDocument.FObjects[index] : nullptr;
}

// Whole-number division turns indexes into set numbers. With 2 types, start 4 and 8 objects it
// gives (4 + 2) / 2 = 3 and 8 / 2 = 4, so "3 of 4". The type count must not be zero.
QString TfrmMain::OneOfText() const {
    const int t = FDocument.FTypeCount;
    return QString::number((FSetStart + t) / t) + " of " + QString::number(FDocument.FObjectCount / t);
}

// Works on the set at the present FSetStart, so a change of set hides the old one before moving
// FSetStart and shows the new one after. The second bound stops it when fewer objects remain than
// there are types.
void TfrmMain::ShowSet(bool visible) {
    for (int i = FSetStart; i < FSetStart + FDocument.FTypeCount && i < FDocument.FObjectCount; ++i) {
        TfrmEdit* object = FDocument.FObjects[i];
        object->setVisible(visible);
        if (visible)
            object->CentreInParent();
    }
}

void TfrmMain::cmdShiftRightClick() {
    if (!DocumentShown())
        return;
    const int t = FDocument.FTypeCount;
    ShowSet(false);
    // Moves on only if a whole further set exists. With 2 types, 6 objects and start 2, 2 + 4 <= 6
    // holds and the start becomes 4; the same test then gives 8 <= 6, which hides the button.
    if (FSetStart + 2 * t <= FDocument.FObjectCount)
        FSetStart += t;
    ShowSet(true);
    ebOneOf->setText(OneOfText());
    cmdShiftRight->setVisible(FSetStart + 2 * t <= FDocument.FObjectCount);
    cmdShiftLeft->show();
    UpdateEditCommands();
}

void TfrmMain::cmdShiftLeftClick() {
    if (!DocumentShown())
        return;
    ShowSet(false);
    // The start is held at 0, the first set, where the left button is hidden below.
    FSetStart = std::max(0, FSetStart - FDocument.FTypeCount);
    ShowSet(true);
    ebOneOf->setText(OneOfText());
    cmdShiftLeft->setVisible(FSetStart != 0);
    cmdShiftRight->show();
    UpdateEditCommands();
}

// Steps the zoom of all the document's objects, not just the set on show, so that changing sets
// keeps the zoom.
void TfrmMain::ZoomStep(bool in) {
    if (!DocumentShown())
        return;
    bool further = false;
    for (TfrmEdit* object : FDocument.FObjects)
        further = in ? object->ZoomIn() : object->ZoomOut();
    // The last object's answer decides whether the button may be pressed again.
    (in ? cmdZoomIn : cmdZoomOut)->setVisible(further);
    (in ? cmdZoomOut : cmdZoomIn)->show();
    // The rulers keep a scale of their own, multiplied at each step. One step in and one out
    // cancel: 1.25 x 0.8 = 1; two steps in give 1.5625.
    const double factor = in ? 1.25 : 1 / 1.25;
    for (int n = 0; n < Pages; ++n) {
        HRuler[n]->SetScale(HRuler[n]->Scale() * factor);
        VRuler[n]->SetScale(VRuler[n]->Scale() * factor);
    }
}

void TfrmMain::cmdZoomInClick() {
    ZoomStep(true);
}

void TfrmMain::cmdZoomOutClick() {
    ZoomStep(false);
}

void TfrmMain::cmdZoom100Click() {
    if (!DocumentShown())
        return;
    for (TfrmEdit* object : FDocument.FObjects)
        object->ResetZoom();
    // Besides the scales this brings back a zoom button that ZoomStep may have hidden at its
    // limit.
    ResetRulers();
}

void TfrmMain::ResetRulers() {
    for (int n = 0; n < Pages; ++n) {
        HRuler[n]->SetScale(1);
        VRuler[n]->SetScale(1);
    }
    for (QToolButton* button : {cmdZoomIn, cmdZoomOut, cmdZoom100})
        button->setVisible(DocumentShown());
}

// Also null when the selected control is not a label.
TCDLabel* TfrmMain::SelectedLabel() const {
    return qobject_cast<TCDLabel*>(SelectedControl());
}

// The handlers below change FCurrentFont first and then call this. Without a selected label the
// change still counts, because PlaceLabel gives FCurrentFont to the next new label.
void TfrmMain::ApplyCurrentFont() {
    if (TCDLabel* label = SelectedLabel()) {
        label->SetFont(FCurrentFont);
        SetModified();
    }
}

void TfrmMain::cmdBoldClick() {
    FCurrentFont.Bold = cmdBold->isChecked();
    ApplyCurrentFont();
}

void TfrmMain::cmdItalicClick() {
    FCurrentFont.Italic = cmdItalic->isChecked();
    ApplyCurrentFont();
}

void TfrmMain::cmdUnderlinedClick() {
    FCurrentFont.Underline = cmdUnderlined->isChecked();
    ApplyCurrentFont();
}

void TfrmMain::cbFontChange() {
    FCurrentFont.Name = cbFont->currentFont().family();
    ApplyCurrentFont();
}

// Runs on every change of the text, typed or picked, so an emptied box becomes 10 at once. "0"
// also gives 10.
void TfrmMain::cbFontSizeChange() {
    bool ok = false;
    int size = cbFontSize->currentText().trimmed().toInt(&ok);
    // A size that is no whole number of at least 1 point becomes 10; a huge one the largest
    // the bar takes.
    if (!ok || size < 1)
        size = 10;
    size = std::min(size, MaxFontSize);
    // The box is rewritten only when its text differs from the accepted number, as with a stray
    // space. The blocker keeps setEditText from calling this handler again.
    if (cbFontSize->currentText() != QString::number(size)) {
        const QSignalBlocker quiet(cbFontSize);
        cbFontSize->setEditText(QString::number(size));
    }
    FCurrentFont.Size = size;
    ApplyCurrentFont();
}

void TfrmMain::cbFontColorChange() {
    FCurrentFont.Color = BoxColor(cbFontColor);
    ApplyCurrentFont();
}

// The background belongs to the label and not to FCurrentFont. With no label selected the box
// simply keeps the choice, and PlaceLabel reads it from there.
void TfrmMain::cbFontBackgroundColorChange() {
    if (TCDLabel* label = SelectedLabel()) {
        label->SetColor(BoxColor(cbFontBackgroundColor));
        SetModified();
    }
}

void TfrmMain::cmdTransparentClick() {
    if (TCDLabel* label = SelectedLabel()) {
        label->SetTransparent(cmdTransparent->isChecked());
        SetModified();
    }
}

void TfrmMain::SetBarFromFont() {
    // Unblocked, these boxes would run their change handlers and write the bar back into
    // FCurrentFont and the selected label, with a substituted face in place of the real name.
    const QSignalBlocker quiet[] = {QSignalBlocker(cbFont), QSignalBlocker(cbFontSize),
                                    QSignalBlocker(cbFontColor)};
    // The box may show only the face the system substitutes; the font keeps its own name.
    cbFont->setCurrentFont(QFont(FCurrentFont.Name));
    cbFontSize->setEditText(QString::number(FCurrentFont.Size));
    SelectColor(cbFontColor, FCurrentFont.Color);
    cmdBold->setChecked(FCurrentFont.Bold);
    cmdItalic->setChecked(FCurrentFont.Italic);
    cmdUnderlined->setChecked(FCurrentFont.Underline);
}

void TfrmMain::ShowLabelFormat(TCDLabel* label) {
    // The font is taken over first because SetBarFromFont reads FCurrentFont.
    FCurrentFont = label->Font();
    SetBarFromFont();
    // Otherwise merely showing a label's colour would run cbFontBackgroundColorChange and mark the
    // document as modified.
    const QSignalBlocker quiet(cbFontBackgroundColor);
    SelectColor(cbFontBackgroundColor, label->Color());
    cmdTransparent->setChecked(label->Transparent());
    UpdateEditCommands();
}
