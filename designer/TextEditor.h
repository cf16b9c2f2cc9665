#pragma once
// The text editor ("Text") that takes a label's text. The label keeps its lines ended by
// CR LF; the edit shows them as lines. There is no cancel: the caller reads the text
// however the window was closed.

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

class TfrmTextEditor : public QWidget {
public:
    explicit TfrmTextEditor(QWidget* parent = nullptr);

    QPlainTextEdit* reControl;
    QPushButton* cmdOK;

    // The text with CR LF between its lines, in and out.
    void SetText(const QString& text);
    QString Text() const;
};
