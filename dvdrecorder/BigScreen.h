#pragma once
// The video window "Solvane - VideoX Screen": the film in a window of its own. The main
// window moves its video into `videowindow` when the user asks for it and takes it back
// when this window closes; the popup menu and its shortcuts are the main window's.

#include <QEvent>
#include <QWidget>

class TSolvane;

class TFormX : public QWidget {
public:
    explicit TFormX(TSolvane& main, QWidget* parent = nullptr);
    ~TFormX() override;

    QWidget* videowindow;

    // Puts the video in videowindow and lays it over the whole of it.
    void AttachVideo(QWidget* video);
    void FormResize();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Moving selects the disc menu's button under the pointer, pressing activates it.
    void MouseOnVideo(QEvent::Type type, QPoint at);
    QWidget* Video() const;

    TSolvane& FMain;
};

extern TFormX* FormX;
