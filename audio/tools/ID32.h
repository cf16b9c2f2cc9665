#pragma once
// The "ID3V2" window: the ID3v2 viewer showing the tag of the file the player last played.
// The main window creates it, shows it modally and releases it when it closes.

#include <QWidget>

class QPushButton;
class TBUVisualId3v2;
class TMasterLink;

class TID3V2X : public QWidget {
public:
    explicit TID3V2X(TMasterLink* master, QWidget* parent = nullptr);

    // Components, by their names.
    TBUVisualId3v2* ID32;
    QPushButton* ToolbarButton971; // "Close"

    // Handlers.
    void FormCreate();
    void ToolbarButton971Click();

private:
    TMasterLink* FMaster;
};
