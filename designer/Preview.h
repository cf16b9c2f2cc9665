#pragma once
// The print preview: the label objects laid out on a white panel the size of the sheet,
// each at its place on the sheet, with zooming in and out, back to 100 %, printing and
// leaving. The objects are lent to the window while it shows and given back afterwards.

#include <QDialog>
#include <QSize>
#include <functional>
#include <vector>

class QFrame;
class QPushButton;
class QScrollArea;
class QWidget;
class TLabelDocument;
class TfrmEdit;

class TfrmPreview : public QDialog {
    Q_OBJECT

public:
    // print runs the designer's Print (it is called while the objects are in the preview).
    TfrmPreview(std::vector<TfrmEdit*> objects, std::function<void()> print, QWidget* parent = nullptr);

    QWidget* Panel;
    QPushButton* cmdPrint;
    QPushButton* cmdZoomOut;
    QPushButton* cmdZoomIn;
    QPushButton* cmdZoom100;
    QPushButton* cmdExit;
    QScrollArea* ScrollBox;
    QFrame* PreviewPanel;

    // Moves the objects onto the panel, sizes it for a sheet of the given size (tenths of
    // a millimetre), shows the window modally and gives the objects back when it closes.
    void Preview(int sheetWidth, int sheetHeight);
    // Sizes the panel at 100 % for a sheet of the given size in tenths of a millimetre,
    // at the objects' own pixels per millimetre, so that the sheet is to scale with them.
    void SetSheetSize(int width, int height);
    QSize FullSize() const { return FFullSize; }

    void cmdZoomInClick();
    void cmdZoomOutClick();
    void cmdZoom100Click();
    void cmdPrintClick();
    void cmdExitClick();

private:
    // The objects now on the panel.
    std::vector<TfrmEdit*> PanelObjects() const;
    // Zooms every object one step (in when in is true), moving it and growing or shrinking
    // the panel by the same 1.25.
    void ZoomStep(bool in);

    std::vector<TfrmEdit*> FObjects;
    std::function<void()> FPrint;
    QSize FFullSize;
};

// The designer's Print Preview: hides the pages (pageControl, when given), previews the
// document's objects on a sheet of its size and shows the pages again. print is the
// designer's Print, run by the preview's own Print button.
void ShowPreview(TLabelDocument& document, QWidget* pageControl, std::function<void()> print);
