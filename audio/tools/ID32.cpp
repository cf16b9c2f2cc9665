/*
 * Builds a fixed-size window around the tag viewer, fills its value rows with dashes and then
 * loads the file the player last played, or an empty name when there is no master.
 */
#include "audio/tools/ID32.h"

#include "audio/tools/BUVisualId3v2.h"
#include "audio/tools/MasterLink.h"

#include <QPushButton>

TID3V2X::TID3V2X(TMasterLink* master, QWidget* parent) : QWidget(parent, Qt::Window), FMaster(master) {
    setObjectName("ID3V2X");
    setWindowTitle("ID3V2");
    setFixedSize(544, 375);

    ID32 = new TBUVisualId3v2(this);
    ID32->setObjectName("ID32");
    ID32->setGeometry(2, 1, 527, 311);
    // The rows' first texts and the tree's settings, as the window keeps them.
    TBUPId3v2Editor& d = ID32->Datas();
    for (TBUPValue* row : d.Values())
        row->Set("-");
    TBUPId3v2TreeView& tree = ID32->TreeView();
    tree.SetHotTrack(true);
    tree.SetHideSelection(false);
    tree.SetWidth(120);
    tree.SetReadOnly(true);

    ToolbarButton971 = new QPushButton("Close", this);
    ToolbarButton971->setObjectName("ToolbarButton971");
    ToolbarButton971->setGeometry(458, 319, 59, 22);
    connect(ToolbarButton971, &QPushButton::clicked, this, &TID3V2X::ToolbarButton971Click);

    // Loading comes last: if it ran before the loop above, the dashes would overwrite the values
    // read from the tag.
    FormCreate();
}

void TID3V2X::FormCreate() {
    ID32->SetFileName(FMaster ? FMaster->FPlayingPath : QString());
}

void TID3V2X::ToolbarButton971Click() {
    close();
}
