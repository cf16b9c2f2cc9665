#pragma once
// The choice window of the CDDB roads (inexact matches, sites): rows of tab-separated
// fields under a two-section header. A press anywhere in the list ends it with OK and the
// row under the pointer (-1 below the last row); "Cancel" ends it without a choice.

#include <QWidget>

class QHeaderView;
class QLabel;
class QPushButton;
class TTrackListBox;

class TCDDBSelectDlg : public QWidget {
public:
    // The header's two sections, each half the header's width (the window's, less its
    // margins), however wide the window grows.
    TCDDBSelectDlg(const QString& first, const QString& second);

    QHeaderView* Header;
    TTrackListBox* ListBox;
    QLabel* Label1;
    QPushButton* btnCancel;
    int ChosenIndex = -1;

    void FormCreate();
    void HeaderSized();
    void ListBoxMouseDown(const QPoint& position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
