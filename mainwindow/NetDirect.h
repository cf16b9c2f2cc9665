#pragma once
// A list of web links kept in a text file on a web server, shown in a small tool window as
// groups of links. Update fetches the list again; the copy of the last good list stays in
// the program folder and is shown when the server cannot give a new one. A clicked link
// opens in the desktop's web browser.
//
// The list file holds "key=value" lines: "itemN" is the caption of group N, "subitemN-M"
// is link M of group N as "caption|address" (N and M from 0 to 99, gaps allowed, keys
// without regard to case).

#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QNetworkAccessManager;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

// Image indexes of the tree's nodes.
enum TLinkImage { liGroup = 0, liLink = 1, liZip = 2, liProgram = 3 };

struct TLinkNode {
    QString Caption;
    QString URL;
    int Image = liLink;
};
struct TLinkGroup {
    QString Caption;
    std::vector<TLinkNode> Links;
};

// The groups and links of a list file's lines, in number order.
std::vector<TLinkGroup> ParseLinkList(const QStringList& lines);
// The node image of a link address: by the text after its last ".".
int LinkImage(const QString& url);
// Whether the address may be opened: web addresses (http, https) only.
bool OpenableLink(const QString& url);

class TNetDialog : public QWidget {
    Q_OBJECT
public:
    explicit TNetDialog(QWidget* parent = nullptr);

    QPushButton* btnUpdate;
    QTreeWidget* tvDirect;
    QStatusBar* StatusBar;

    // The list's address.
    QString URL;
    // How long a download may stay without an answer.
    int TimeoutMs = 30000;
    // Where the list is kept: the program folder + the address's last part.
    QString LocalFile() const;
    // The address of every link node, by the index the node keeps.
    const QStringList& Links() const { return FLinks; }
    // The lines of the list shown.
    const QStringList& Lines() const { return FLines; }

    void FormShow();
    void btnUpdateClick();
    // Fetches the list, keeps it when it is one, and shows it (or the earlier one).
    void LoadLinks();
    void tvDirectClick();

signals:
    // A link was chosen, before it opens.
    void URLSelected(const QString& url);

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum TFetch { fOk, fConnection, fNotFound };
    TFetch Fetch(const QString& localFile);
    bool ReadLines(const QString& file);
    void ShowList();
    void SetStatus(const QString& text);

    QNetworkAccessManager* FNetwork;
    QStringList FLinks;
    QStringList FLines;
};

class TNetDirect : public QObject {
    Q_OBJECT
public:
    explicit TNetDirect(QObject* owner = nullptr);
    ~TNetDirect() override;

    QString URL;
    QString Title() const;
    void SetTitle(const QString& value);
    std::function<void(QObject* Sender, const QString& aURL)> OnURLSelected;

    // Shows the dialog without waiting for it.
    void ShowLinks();
    TNetDialog* Dialog() const { return FDialog; }

private:
    TNetDialog* FDialog;
};
