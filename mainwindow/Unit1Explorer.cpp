// The main window's links to the MP3 explorer and to the user community's link list.

#include "mainwindow/MRUList.h"
#include "mainwindow/NetDirect.h"
#include "mainwindow/Unit1.h"
#include "mainwindow/explorer.h"
#include "platform/runtime/Modal.h"

namespace {
// The list on the maker's site.
const QString CommunityList = "http://www.quarvel.example/netdirect.inf";
} // namespace

void Tmaster::BuildExplorerLinks() {
    NetDirect1 = new TNetDirect(this);
    NetDirect1->setObjectName("NetDirect1");
    NetDirect1->SetTitle("Quarvel Studios- User Community");
    NetDirect1->URL = CommunityList;
    // The explorer shows them in its File menu; they are kept with the main window's
    // settings, so that a reset empties them too.
    ExplorerFolders = new TMRUList(this, 7);
    ExplorerFolders->setObjectName("LMDMRUList1");
    ExplorerFolders->Bind(GlobalHex, "explorerx.MRUList");
}

void Tmaster::ImgBtn2Click() {
    if (!explorerx)
        return;
    WithConnectorOff([] {
        explorerx->show();
        explorerx->raise();
    });
}

void Tmaster::FlatButton3Click() {
    if (!explorerx)
        return;
    WithConnectorOff([] {
        // A window already open beside the main window becomes modal only when shown anew.
        explorerx->hide();
        ShowModal(explorerx);
    });
}

void Tmaster::HelpOnlineCommunity1Click() {
    NetDirect1->ShowLinks();
}
