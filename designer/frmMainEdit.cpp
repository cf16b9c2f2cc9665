// The designer's inserts, clipboard and deletes, and the label pop-up's commands.

#include "designer/frmMain.h"

#include "designer/CDImage.h"
#include "designer/CDLabel.h"
#include "designer/FindImage.h"
#include "designer/Geometry.h"
#include "designer/LabelObject.h"
#include "designer/PictureCodec.h"
#include "designer/TextEditor.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Modal.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QMimeData>
#include <QToolButton>

// Null means either that no page object is current or that nothing is selected on it, so callers
// need only one test.
TDesignControl* TfrmMain::SelectedControl() const {
    const TfrmEdit* object = CurrentObject();
    return object ? object->SelectedControl() : nullptr;
}

// Cut, Copy and Delete follow the selection. Nothing here watches for changes, so code that
// changes the selection or the current object has to call this afterwards.
void TfrmMain::UpdateEditCommands() {
    const bool selected = SelectedControl() != nullptr;
    for (QAction* action : {mnuCut, mnuCopy, mnuDelete})
        action->setEnabled(selected);
}

// The top left corner lands a third of the way into the object's unzoomed size: a base of 360 by
// 240 gives (120, 80). The size is taken as passed, without fitting it to the object.
void TfrmMain::PlaceControl(TfrmEdit* object, TDesignControl* control, QSize size) {
    const QSize base = object->BaseSize();
    control->SetBaseRect(
        QRect(Round(base.width() / 3.0), Round(base.height() / 3.0), size.width(), size.height()));
    control->Bind(this);
    control->show();
    control->SelectControl();
}

// Background colour and font come from the text bar's present state. The modified mark is left to
// the caller: AddLabel sets it, while BuildPlaylistLabels places its labels without calling
// SetModified.
TCDLabel* TfrmMain::PlaceLabel(TfrmEdit* object, const QString& text, bool transparent) {
    object->ClearSelection();
    auto* label = new TCDLabel(object);
    label->SetCaption(text);
    label->PopupMenu = pmnuLabel;
    label->SetColor(cbFontBackgroundColor->currentData().value<QColor>());
    label->SetFont(FCurrentFont);
    label->SetTransparent(transparent);
    // The size is read after caption and font are set, so PlaceControl moves the label and keeps
    // the size it has by then.
    PlaceControl(object, label, label->BaseRect().size());
    return label;
}

// Needs a current object, which it does not test; mnuTextClick and mnuPasteClick return early
// without one.
void TfrmMain::AddLabel(const QString& text, bool transparent) {
    PlaceLabel(CurrentObject(), text, transparent);
    SetModified();
}

// Like AddLabel, it relies on the caller to have checked CurrentObject. The control starts at the
// picture's own pixel size.
void TfrmMain::AddImage(const QImage& picture) {
    TfrmEdit* object = CurrentObject();
    object->ClearSelection();
    auto* image = new TCDImage(object);
    image->SetPicture(picture);
    image->PopupMenu = pmnuImage;
    PlaceControl(object, image, picture.size());
    SetModified();
}

// Leaves the edit commands as they were, so callers follow it with UpdateEditCommands.
void TfrmMain::RemoveControl(TDesignControl* control) {
    control->DeselectControl();
    control->hide();
    // The control may be the one whose pop-up menu runs this: it goes once that returns.
    control->setParent(nullptr);
    control->deleteLater();
    SetModified();
}

// A file that cannot be opened and one that cannot be decoded both leave the picture null, so one
// message serves both and callers only test isNull.
QImage TfrmMain::LoadPictureFile(const QString& path) {
    QFile file(path);
    QImage picture;
    if (file.open(QIODevice::ReadOnly))
        picture = DecodePicture(file.readAll());
    if (picture.isNull())
        MessageDlg("Can`t read the picture [" + path + "].", mtError, mbOK);
    return picture;
}

// An empty result means the picker was not closed with OK.
QString TfrmMain::PickImage(const QString& folder) {
    TfrmFindImage picker(this);
    // A widget with a parent is drawn inside that parent unless a window flag makes it a window of
    // its own.
    picker.setWindowFlag(Qt::Dialog);
    picker.FFolder = folder;
    picker.ShowStartFolder();
    if (ShowModal(&picker) != mrOk)
        return {};
    return picker.FFileName;
}

void TfrmMain::mnuTextClick() {
    if (!CurrentObject())
        return;
    TfrmTextEditor editor(this);
    editor.setWindowFlag(Qt::Dialog);
    ShowModal(&editor);
    // The dialog's result is not looked at: the text alone decides, and an empty one adds no
    // label.
    const QString text = editor.Text();
    if (text.isEmpty())
        return;
    const QSignalBlocker quiet(cmdTransparent);
    cmdTransparent->setChecked(true);
    AddLabel(text, true);
}

void TfrmMain::mnuImageClick() {
    if (!CurrentObject())
        return;
    const QString file = PickImage(FSettings.PathOf(FSettings.FImagesFolder));
    if (file.isEmpty())
        return;
    const QImage picture = LoadPictureFile(file);
    if (!picture.isNull())
        AddImage(picture);
}

// With nothing selected both casts give null and the clipboard keeps its contents. A label copies
// its caption only, so pasting it takes font and colours from the text bar.
void TfrmMain::mnuCopyClick() {
    TDesignControl* control = SelectedControl();
    if (auto* label = qobject_cast<TCDLabel*>(control))
        QApplication::clipboard()->setText(label->Caption());
    else if (auto* image = qobject_cast<TCDImage*>(control))
        QApplication::clipboard()->setImage(image->Picture());
}

void TfrmMain::mnuCutClick() {
    if (!SelectedControl())
        return;
    // Copying comes first because it reads the selection that the delete removes.
    mnuCopyClick();
    mnuDeleteClick();
}

void TfrmMain::mnuDeleteClick() {
    if (TDesignControl* control = SelectedControl()) {
        RemoveControl(control);
        UpdateEditCommands();
    }
}

void TfrmMain::mnuPasteClick() {
    if (!CurrentObject())
        return;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data)
        return;
    // A picture wins when the clipboard offers both kinds. If it then turns out null, nothing is
    // pasted and the text is not tried.
    if (data->hasImage()) {
        const QImage picture = qvariant_cast<QImage>(data->imageData());
        if (!picture.isNull())
            AddImage(picture);
    } else if (data->hasText()) {
        // A label keeps its lines ended by CR LF, whatever the text came with.
        QString text = data->text();
        // The order matters: CR LF shrinks to LF before lone CRs are turned, or each pair would
        // become two line ends. "a CR LF b CR c" becomes "a LF b LF c", then "a CR LF b CR LF c".
        text.replace("\r\n", "\n").replace('\r', '\n').replace('\n', "\r\n");
        AddLabel(text, cmdTransparent->isChecked());
    }
}

void TfrmMain::mnuEditLabelClick() {
    TCDLabel* label = SelectedLabel();
    if (!label)
        return;
    TfrmTextEditor editor(this);
    editor.setWindowFlag(Qt::Dialog);
    editor.SetText(label->Caption());
    ShowModal(&editor);
    const QString text = editor.Text();
    // Emptying the text is a way to delete the label, so this branch refreshes the commands as
    // mnuDeleteClick does.
    if (text.isEmpty()) {
        RemoveControl(label);
        UpdateEditCommands();
        return;
    }
    label->SetCaption(text);
    SetModified();
}

void TfrmMain::mnuRotateLabelClick() {
    if (TCDLabel* label = SelectedLabel()) {
        // The remainder keeps the angle below a full turn: 270 + 90 = 360 becomes 0.
        label->SetAngle((label->Angle() + 90) % 360);
        SetModified();
    }
}
