#pragma once
// A progress window that runs one step of work in the GUI thread: it shows itself
// centred over its owner with a caption, a text and a bar, disables the owner while the
// step runs (nothing else can be clicked, and it cannot be cancelled), then closes,
// enables the owner again and raises its end event. A step that throws ends the run
// there: the window closes, the owner comes back, the end event is not raised and the
// error goes on to the caller.

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;

class TStepProgress : public QDialog {
public:
    TStepProgress(QWidget* owner, const QString& caption, const QString& text);

    std::function<void()> OnProcessItem;
    std::function<void()> OnEnd;

    // Runs the step, then the end event.
    void Execute();
    // Shows position of count and the text, and lets the window paint.
    void Progress(int position, int count, const QString& text);

    QLabel* TextLabel;
    QProgressBar* Bar;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RunStep();

    QString FDefaultText;
    bool FRunning = false;
};
