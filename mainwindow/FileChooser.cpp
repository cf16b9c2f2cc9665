/*
 * Shows a prompt in the edit until Browse picks a file. The choice is kept apart in FFileName, so
 * the prompt is never returned as a name, and key presses reach OnKeyPress through an event filter
 * on the edit.
 */
#include "mainwindow/FileChooser.h"

#include "platform/runtime/Dialogs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

TFileChooser::TFileChooser(const QString& prompt, const QString& title, const QString& filter,
                           QWidget* parent)
    : QWidget(parent), FTitle(title), FFilter(filter) {
    Edit = new QLineEdit(prompt);
    Edit->setObjectName("Edit");
    Edit->setReadOnly(true);
    Edit->installEventFilter(this);
    Button = new QToolButton;
    Button->setObjectName("Button");
    Button->setText("...");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(Edit, 1);
    row->addWidget(Button);
    connect(Button, &QToolButton::clicked, this, &TFileChooser::Browse);
}

void TFileChooser::Browse() {
    const QStringList files = OpenFileDialog(FTitle, FFilter);
    // With no file picked, the earlier choice stays and OnChange is not called.
    if (files.isEmpty())
        return;
    FFileName = files.first();
    Edit->setText(FFileName);
    if (OnChange)
        OnChange();
}

bool TFileChooser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit && event->type() == QEvent::KeyPress && OnKeyPress)
        OnKeyPress(static_cast<QKeyEvent*>(event)->key());
    // Passed on after the callback, so the edit still handles the key itself.
    return QWidget::eventFilter(watched, event);
}
