/*
 * Lets the user enter an e-mail address and pick a CDDB server from a list fetched over the
 * network. Fetching the list already hands the address to the shared CDDB object, so the earlier
 * address is remembered at showing and put back unless the dialog ends with OK. Every close
 * request passes through closeEvent, which first asks whether closing is allowed and then does
 * that restoring. The chosen server, location and port stay in the dialog for its owner to take.
 */
#include "ripper/CDDB.h"

#include "platform/runtime/Application.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Modal.h"
#include "platform/shell/Launcher.h"
#include "ripper/CDDBPro.h"
#include "ripper/CDDBSel.h"
#include "ripper/MMCDDB.h"
#include "ripper/TrackListBox.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

const char* const NoEmailMessage = "Please select Configure CD DataBase and input your E-mail address";

TCDDBDlg::TCDDBDlg(TMMCDDB& cddb)
    : QWidget(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::CustomizeWindowHint |
                           Qt::WindowCloseButtonHint),
      FCDDB(cddb) {
    setObjectName("CDDBDlg");
    setWindowTitle("CDDB Settings");
    auto edit = [this](const char* name, bool readOnly) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setReadOnly(readOnly);
        return e;
    };
    auto* server = new QGroupBox(" CDDB server ", this);
    editServer = edit("editServer", true);
    editLocation = edit("editLocation", true);
    btnGetSites = new QPushButton("&Get List", this);
    btnGetSites->setObjectName("btnGetSites");
    auto* serverLayout = new QGridLayout(server);
    serverLayout->addWidget(editServer, 0, 0);
    serverLayout->addWidget(btnGetSites, 0, 1);
    serverLayout->addWidget(editLocation, 1, 0, 1, 2);

    auto* email = new QGroupBox(" E-mail settings ", this);
    Label1 = new QLabel("&Your E-mail settings:", this);
    Label1->setObjectName("Label1");
    editEmail = edit("editEmail", false);
    Label1->setBuddy(editEmail);
    auto* emailLayout = new QVBoxLayout(email);
    emailLayout->addWidget(Label1);
    emailLayout->addWidget(editEmail);

    auto* credits = new QGroupBox(" Credits ", this);
    auto* creditsLayout = new QGridLayout(credits);
    creditsLayout->addWidget(new QLabel("Disc titles come from the CD database you choose above.", this), 0,
                             0, 1, 2);
    creditsLayout->addWidget(new QLabel("Thanks to everyone who keeps its entries complete.", this), 1, 0, 1,
                             2);
    creditsLayout->addWidget(new QLabel("CDDB homepage:", this), 2, 0);
    lblAddress = new QLabel(HomePage, this);
    lblAddress->setObjectName("lblAddress");
    lblAddress->setCursor(Qt::PointingHandCursor);
    lblAddress->setStyleSheet("color: blue; text-decoration: underline;");
    // A QLabel has no clicked signal, so its mouse events are watched in eventFilter.
    lblAddress->installEventFilter(this);
    creditsLayout->addWidget(lblAddress, 2, 1);

    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(server);
    layout->addWidget(email);
    layout->addWidget(credits);
    layout->addLayout(buttons);
    connect(btnGetSites, &QPushButton::clicked, this, &TCDDBDlg::btnGetSitesClick);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        // Set before the modal result, because FormCloseQuery and FormClose use it to tell OK from
        // other ways of closing.
        FEndingWithOK = true;
        SetModalResult(this, mrOk);
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(this, mrCancel); });
    adjustSize();
}

void TCDDBDlg::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TCDDBDlg::FormShow() {
    // Taken at each showing, before Get List can change the address; FormClose puts this value
    // back.
    PreviousEmail = FCDDB.Email();
}

void TCDDBDlg::btnGetSitesClick() {
    if (editEmail->text().isEmpty()) {
        MessageDlg(NoEmailMessage, mtInformation, mbOK);
        return;
    }
    try {
        FCDDB.SetEmail(editEmail->text());
        // The list stays in the CDDB object, so a later click shows it again without another
        // exchange. To fetch it anew, SiteList has to be emptied first.
        if (FCDDB.SiteList.empty())
            RunCDDBExchange(FCDDB, [this] { FCDDB.GetSites(); });
    } catch (...) {
        HandleException(std::current_exception());
        // After a failed exchange the dialog stays open with its server fields unchanged.
        return;
    }
    if (FCDDB.SiteList.empty())
        return;
    TCDDBSelectDlg dlg("Internet Address", "Located at");
    dlg.setWindowTitle("Available CDDB sites");
    dlg.Label1->setText("Select a site close to you.");
    // The tab divides host and location. The rows must be added in the order of SiteList, because
    // the chosen row is used below as an index into it.
    for (const TMMCDDBSite& site : FCDDB.SiteList)
        dlg.ListBox->AddRow(site.SiteHost + "\t" + site.SiteLocation, false);
    // Besides a cancel, this catches an OK with no row chosen, where the index is negative.
    if (ShowModal(&dlg) != mrOk || dlg.ChosenIndex < 0 || dlg.ChosenIndex >= int(FCDDB.SiteList.size()))
        return;
    const TMMCDDBSite& site = FCDDB.SiteList[std::size_t(dlg.ChosenIndex)];
    editServer->setText(site.SiteHost);
    editLocation->setText(site.SiteLocation);
    ChosenPort = site.SitePort;
}

bool TCDDBDlg::FormCloseQuery() {
    // Only OK demands an address; Cancel and the title bar's button may close the dialog with the
    // field empty.
    if (FEndingWithOK && editEmail->text().isEmpty()) {
        MessageDlg(NoEmailMessage, mtInformation, mbOK);
        return false;
    }
    return true;
}

void TCDDBDlg::FormClose() {
    if (!FEndingWithOK) {
        try {
            // Undoes the address that Get List may have set. If this fails, the error is reported
            // and the window still closes.
            FCDDB.SetEmail(PreviousEmail);
        } catch (...) {
            HandleException(std::current_exception());
        }
    }
}

void TCDDBDlg::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        // The refused OK is forgotten, else a later Cancel would be held back for the empty
        // address too, or would skip the restoring. Resetting the modal result keeps the dialog
        // running.
        FEndingWithOK = false;
        SetModalResult(this, mrNone);
        event->ignore();
        return;
    }
    FormClose();
    QWidget::closeEvent(event);
}

void TCDDBDlg::lblAddressClick() {
    Launcher().Open(lblAddress->text(), {}, {});
}

bool TCDDBDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblAddress && event->type() == QEvent::MouseButtonRelease) {
        lblAddressClick();
        // The release is used up here; other events, and those of other objects, go to the base
        // class.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
