// TCDMainForm: the CDDB lookup with its progress and choice windows, and the CDDB settings.

#include "ripper/CDMain.h"

#include "platform/runtime/Application.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Modal.h"
#include "ripper/CDDB.h"
#include "ripper/CDDBPro.h"
#include "ripper/CDDBSel.h"
#include "ripper/MMCDDB.h"
#include "ripper/TrackListBox.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>

// Ties the CDDB client to the form. A query started by GetFromCDDB1Click calls back through these
// three hooks while it runs; match and handled are references, so what the handlers write reaches
// the client.
void TCDMainForm::CreateCDDBRoad() {
    connect(GetFromCDDB1, &QAction::triggered, this, &TCDMainForm::GetFromCDDB1Click);
    connect(ConfigureCDDB1, &QAction::triggered, this, &TCDMainForm::ConfigureCDDB1Click);
    GetFromCDDB1->setEnabled(true);
    ConfigureCDDB1->setEnabled(true);
    CDDB->OnSelectMatch = [this](QObject* sender, const TMMCDDBMatches& matches, int& match) {
        CDDBSelectmatch(sender, matches, match);
    };
    CDDB->OnState = [this](QObject* sender, const QString& msg) { CDDBState(sender, msg); };
    CDDB->OnError = [this](QObject* sender, const QString& msg, bool& handled) {
        CDDBError(sender, msg, handled);
    };
}

// Asks for an e-mail address first and sends no query without one. The query runs inside
// RunCDDBExchange, and its result is picked up from the client's TrackTitles.
void TCDMainForm::GetFromCDDB1Click() {
    if (CDDB->Email().isEmpty()) {
        MessageDlg(NoEmailMessage, mtInformation, mbOK);
        return;
    }
    try {
        QString result;
        RunCDDBExchange(*CDDB, [&] { CDDB->QueryDiscAndClose(result); });
        // With false the rows are rebuilt from the contents already read, now with the CDDB
        // titles; ResetTrackInfos here would throw those titles away.
        if (!CDDB->TrackTitles.isEmpty())
            DisplayTOC(false);
    } catch (...) {
        HandleException(std::current_exception());
    }
}

// Match keeps the value it came with unless a row is accepted; a negative one leaves the progress
// window hidden.
void TCDMainForm::CDDBSelectmatch(QObject*, const TMMCDDBMatches& Matches, int& Match) {
    if (CDDBProgress)
        CDDBProgress->hide();
    {
        // The inner block destroys the dialog before the progress window is shown again.
        TCDDBSelectDlg dlg("Artist", "Album");
        dlg.setWindowTitle("Inexact matches found");
        dlg.Label1->setText("Click the correct artist or abort.");
        for (const TMMCDDBMatch& m : Matches)
            dlg.ListBox->AddRow(
                m.MatchArtist + "\t" + m.MatchTitle + "\t" + m.MatchCategory + "\t" + m.MatchDiscID, false);
        if (ShowModal(&dlg) == mrOk && dlg.ChosenIndex >= 0)
            Match = dlg.ChosenIndex;
    }
    if (Match >= 0 && CDDBProgress)
        CDDBProgress->show();
}

void TCDMainForm::CDDBState(QObject*, const QString& Msg) {
    if (!CDDBProgress)
        return;
    CDDBProgress->Label1->setText(Msg);
    // Draws the text at once instead of waiting for the event loop.
    CDDBProgress->repaint();
}

void TCDMainForm::CDDBError(QObject*, const QString& Msg, bool& Handled) {
    Handled = true;
    ShowMessage(Msg);
}

void TCDMainForm::ConfigureCDDB1Click() {
    TCDDBDlg dlg(*CDDB);
    dlg.editLocation->setText(CDDBLocation);
    dlg.editServer->setText(CDDB->Server);
    dlg.editEmail->setText(CDDB->Email());
    if (ShowModal(&dlg) != mrOk)
        return;
    CDDBLocation = dlg.editLocation->text();
    CDDB->Server = dlg.editServer->text();
    // A chosen port of 0 leaves the client's port as it was.
    if (dlg.ChosenPort != 0)
        CDDB->Port = dlg.ChosenPort;
    try {
        // Comes last because it may throw: location, server and port are stored by then.
        CDDB->SetEmail(dlg.editEmail->text());
    } catch (...) {
        HandleException(std::current_exception());
    }
}
