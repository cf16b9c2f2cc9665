/*
 * Runs work in the GUI thread behind a window-modal progress window. RunStep prepares the window,
 * calls the step and leaves the tidying to a local guard, whose destructor also runs when the step
 * throws. The step calls Progress to move the bar and keep the window painted.
 */
#include "mainwindow/StepProgress.h"

#include "platform/runtime/Application.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TStepProgress::TStepProgress(QWidget* owner, const QString& caption, const QString& text)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), FDefaultText(text) {
    setWindowTitle(caption);
    setWindowModality(Qt::WindowModal);
    TextLabel = new QLabel(text);
    TextLabel->setObjectName("TextLabel");
    TextLabel->setMinimumWidth(360);
    Bar = new QProgressBar;
    Bar->setObjectName("Bar");
    auto* column = new QVBoxLayout(this);
    column->addWidget(TextLabel);
    column->addWidget(Bar);
}

void TStepProgress::Execute() {
    RunStep();
    // Reached when the step returned normally; an exception leaves Execute before this line.
    if (OnEnd)
        OnEnd();
}

void TStepProgress::RunStep() {
    QWidget* owner = parentWidget();
    TextLabel->setText(FDefaultText);
    Bar->setRange(0, 1);
    Bar->setValue(0);
    // Whatever way the step ends, the window goes and the owner can be used again.
    struct TRun {
        TStepProgress* Self;
        QWidget* Owner;
        ~TRun() {
            Self->FRunning = false;
            Self->hide();
            if (Owner)
                Owner->setEnabled(true);
        }
    } run{this, owner};
    FRunning = true;
    if (owner) {
        owner->setEnabled(false);
        adjustSize();
        move(owner->geometry().center() - rect().center());
    }
    show();
    // The step holds the GUI thread, so the window has to be painted before the work begins.
    ProcessMessages();
    if (OnProcessItem)
        OnProcessItem();
}

void TStepProgress::Progress(int position, int count, const QString& text) {
    // The upper end is held at 1 or more, because a range of 0 to 0 turns the bar into a busy
    // indicator.
    Bar->setRange(0, std::max(count, 1));
    Bar->setValue(position);
    TextLabel->setText(text);
    ProcessMessages();
}

void TStepProgress::closeEvent(QCloseEvent* event) {
    // Not cancellable: the step ends the run.
    if (FRunning)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TStepProgress::keyPressEvent(QKeyEvent* event) {
    // Esc would reject the dialog.
    if (event->key() != Qt::Key_Escape)
        QDialog::keyPressEvent(event);
}
