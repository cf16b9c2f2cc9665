#pragma once
// "Quarvel Studios - Brennick Burning Engine": a CD layout panel in a window of its own,
// for burning BIN/CUE and ISO images and any files dropped on it from a file manager. On
// showing it loads the CUE sheet or ISO image the main window asked for. Made once at
// start; the main window shows it modally.

#include "engine/layout/BurnImageLink.h"
#include "engine/layout/VisualCueBurner.h"
#include "platform/shell/DropFileTarget.h"

#include <QWidget>

class TVisualCueForm : public QWidget {
public:
    explicit TVisualCueForm(TBurnImageLink* master, QWidget* parent = nullptr);
    ~TVisualCueForm() override;

    QWidget* BigPanel;
    TVisualCueBurner* VisualCueBurner;
    TDropFileTarget* DropFileTarget;

    void FormCreate();
    void FormDestroy();
    void DropFileTargetDrop();
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TBurnImageLink* FMaster;
};

extern TVisualCueForm* VisualCueForm;
