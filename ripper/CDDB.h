#pragma once
// The CDDB settings dialog: the server and its location (chosen from the server's own list
// of sites with "&Get List"), the user's e-mail address, and a few credits with the home
// page link. OK needs an e-mail address; any other ending puts back the address the
// dialog found when it opened.

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class TMMCDDB;

class TCDDBDlg : public QWidget {
public:
    static constexpr const char* HomePage = "http://localhost/";

    explicit TCDDBDlg(TMMCDDB& cddb);

    QLineEdit *editServer, *editLocation, *editEmail;
    QPushButton *btnGetSites, *btnOK, *btnCancel;
    QLabel *Label1, *lblAddress;
    QString PreviousEmail;
    // The port of the site chosen from the list; 0 when none was chosen.
    int ChosenPort = 0;

    void FormShow();
    void btnGetSitesClick();
    bool FormCloseQuery();
    void FormClose();
    void lblAddressClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TMMCDDB& FCDDB;
    bool FEndingWithOK = false;
};

// The message of every CDDB command that needs the e-mail address first.
extern const char* const NoEmailMessage;
