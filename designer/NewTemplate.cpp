/*
 * Builds the template picker and keeps FTemplatePath in step with the highlighted entry. The
 * caller sets FTemplateFolder, then calls FillTemplates, which lists the files and loads the first
 * preview. Each later change of row goes through lbTemplatesClick, which takes the path from the
 * entry and decodes the preview out of the file. The buttons only set the modal result, so the
 * path stays readable after the dialog is done.
 */
#include "designer/NewTemplate.h"

#include "designer/PictureCodec.h"
#include "designer/TemplatePreview.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Modal.h"
#include "platform/runtime/Named.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {
// The template a new label starts from when the folder has it.
const QString DefaultTemplate = "DuvazIzir Pro CD";
} // namespace

TfrmNewTemplate::TfrmNewTemplate(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      lblCaption(Named(new QLabel("Select Label", this), "lblCaption")),
      lbTemplates(Named(new QListWidget(this), "lbTemplates")),
      shpPreview(Named(new QFrame(this), "shpPreview")),
      shpPrevireInner(Named(new QFrame(this), "shpPrevireInner")),
      imgPreview(Named(new QLabel(this), "imgPreview")),
      imgBackground(Named(new QLabel(this), "imgBackground")),
      cmdOk(Named(new QPushButton("&OK", this), "cmdOk")),
      cmdCancel(Named(new QPushButton("&Cancel", this), "cmdCancel")) {
    setObjectName("frmNewTemplate");
    setWindowTitle("New");
    setFixedSize(380, 230);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(170, 170, 180));
    setPalette(colours);

    imgBackground->setGeometry(0, 0, 380, 40);
    // Created after the caption, it would otherwise lie on top of it.
    imgBackground->lower();
    QFont bold = lblCaption->font();
    bold.setBold(true);
    bold.setPointSize(12);
    lblCaption->setFont(bold);
    lblCaption->setGeometry(12, 8, 240, 24);
    lbTemplates->setGeometry(12, 44, 220, 140);
    shpPreview->setFrameShape(QFrame::Box);
    shpPreview->setGeometry(252, 44, 112, 139);
    shpPrevireInner->setFrameShape(QFrame::Panel);
    shpPrevireInner->setFrameShadow(QFrame::Sunken);
    // Each frame sits 3 pixels inside the one before it: 252, 255 and 258 from the left.
    shpPrevireInner->setGeometry(255, 47, 106, 133);
    imgPreview->setGeometry(258, 50, 100, 127);
    imgPreview->setScaledContents(true);
    for (QPushButton* button : {cmdOk, cmdCancel})
        button->setFlat(true);
    cmdOk->setGeometry(196, 194, 84, 28);
    cmdCancel->setGeometry(284, 194, 84, 28);

    // Follows the current row rather than mouse clicks, so the arrow keys update the preview as
    // well.
    connect(lbTemplates, &QListWidget::currentRowChanged, this, [this] { lbTemplatesClick(); });
    connect(lbTemplates, &QListWidget::itemDoubleClicked, this, [this] { lbTemplatesDblClick(); });
    connect(cmdOk, &QPushButton::clicked, this, &TfrmNewTemplate::cmdOkClick);
    connect(cmdCancel, &QPushButton::clicked, this, &TfrmNewTemplate::cmdCancelClick);
}

bool TfrmNewTemplate::FillTemplates() {
    // Keeps clearing, filling and highlighting from calling lbTemplatesClick through the signal;
    // it is called once by hand at the end instead.
    const QSignalBlocker quiet(lbTemplates);
    lbTemplates->clear();
    const QDir folder(FTemplateFolder);
    const QStringList names =
        folder.entryList({"*.cdt"}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    // The list is already cleared here, but FTemplatePath keeps whatever it held before.
    if (names.isEmpty()) {
        ShowMessage("Can`t find templates to open!");
        return false;
    }
    int highlight = 0;
    for (const QString& name : names) {
        // Cuts the four characters of the extension, in whatever case they are. Giving the list as
        // parent appends the entry, which is why its row is count() - 1 below.
        auto* entry = new QListWidgetItem(name.left(name.size() - 4), lbTemplates);
        // The path is built from the name as the folder gives it, since the shown text has lost
        // the extension and its case.
        entry->setData(Qt::UserRole, folder.filePath(name));
        if (entry->text().compare(DefaultTemplate, Qt::CaseInsensitive) == 0)
            highlight = lbTemplates->count() - 1;
    }
    lbTemplates->setCurrentRow(highlight);
    lbTemplatesClick();
    return true;
}

void TfrmNewTemplate::lbTemplatesClick() {
    const QListWidgetItem* entry = lbTemplates->currentItem();
    // With no current entry, the path and the preview stay as they are.
    if (!entry)
        return;
    FTemplatePath = entry->data(Qt::UserRole).toString();
    QFile file(FTemplatePath);
    // A template without a preview, or one that cannot be read, shows an empty preview and
    // can still be chosen.
    const QImage preview =
        file.open(QIODevice::ReadOnly) ? DecodePicture(ExtractTemplatePreview(file.readAll())) : QImage();
    if (preview.isNull())
        imgPreview->clear();
    else
        imgPreview->setPixmap(QPixmap::fromImage(preview));
}

void TfrmNewTemplate::lbTemplatesDblClick() {
    // Takes the path from the current entry once more before the dialog is accepted.
    lbTemplatesClick();
    cmdOkClick();
}

void TfrmNewTemplate::cmdOkClick() {
    SetModalResult(this, mrOk);
}

void TfrmNewTemplate::cmdCancelClick() {
    SetModalResult(this, mrCancel);
}
