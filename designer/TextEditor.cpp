/*
 * A fixed-size window with one text field, whose OK button ends the modal run with mrOk. SetText
 * and Text convert between the label's CR LF and the field's LF.
 */
#include "designer/TextEditor.h"

#include "platform/runtime/Modal.h"
#include "platform/runtime/Named.h"

#include <QPlainTextEdit>
#include <QPushButton>

TfrmTextEditor::TfrmTextEditor(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      reControl(Named(new QPlainTextEdit(this), "reControl")),
      cmdOK(Named(new QPushButton("OK", this), "cmdOK")) {
    setObjectName("frmTextEditor");
    setWindowTitle("Text");
    setFixedSize(257, 165);
    reControl->setGeometry(8, 8, 241, 113);
    cmdOK->setGeometry(165, 129, 84, 28);
    connect(cmdOK, &QPushButton::clicked, this, [this] { SetModalResult(this, mrOk); });
}

void TfrmTextEditor::SetText(const QString& text) {
    // Replaces in a copy, since replace changes the string itself. A lone LF stays a line break
    // here and comes back from Text as CR LF.
    reControl->setPlainText(QString(text).replace("\r\n", "\n"));
}

QString TfrmTextEditor::Text() const {
    return reControl->toPlainText().replace('\n', "\r\n");
}
