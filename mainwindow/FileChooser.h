#pragma once
// A file chooser: a read-only edit showing the chosen file (or a prompt until one is
// chosen) and a browse button that opens the open dialog with its title and filter.

#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;

class TFileChooser : public QWidget {
public:
    TFileChooser(const QString& prompt, const QString& title, const QString& filter,
                 QWidget* parent = nullptr);

    // The chosen file; empty until one is chosen.
    QString FileName() const { return FFileName; }
    void Browse();

    // A file was chosen.
    std::function<void()> OnChange;
    // A key was pressed in the edit.
    std::function<void(int key)> OnKeyPress;

    QLineEdit* Edit;
    QToolButton* Button;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString FTitle, FFilter, FFileName;
};
