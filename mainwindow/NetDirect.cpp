/*
 * Downloads a text list of links, parses it into groups and shows them as a two-level tree whose
 * web links open on a click. The Update button runs LoadLinks, which saves the file, reads it back
 * into FLines and has ShowList fill the tree and FLinks. A link node keeps only its index into
 * FLinks, so the tree and that list must be cleared together. TNetDirect owns the dialog, hands it
 * the address in ShowLinks and passes chosen links to its handler. Showing the window downloads
 * nothing.
 */
#include "mainwindow/NetDirect.h"

#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/ProgramFolders.h"
#include "platform/runtime/TextCodec.h"
#include "platform/shell/Launcher.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The node's index in the link list (link nodes) and its image.
constexpr int LinkIndexRole = Qt::UserRole;
constexpr int PictureRole = Qt::UserRole + 1;
} // namespace

int LinkImage(const QString& url) {
    // Without a dot lastIndexOf gives -1, so the whole address is compared.
    const QString extension = url.mid(url.lastIndexOf('.') + 1);
    if (extension == QLatin1String("zip"))
        return liZip;
    if (extension == QLatin1String("exe"))
        return liProgram;
    return liLink;
}

bool OpenableLink(const QString& url) {
    // Strict mode rejects a malformed address instead of repairing it. The host test also refuses
    // a web address that names no server.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == "http" || scheme == "https") && !parsed.host().isEmpty();
}

std::vector<TLinkGroup> ParseLinkList(const QStringList& lines) {
    // The first line of a name counts, as the list's name-value lookup finds it.
    QHash<QString, QString> values;
    for (QString line : lines) {
        // The text is split at line feeds only, so a file with CRLF line ends leaves a carriage
        // return here.
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QString name = line.left(eq).toLower();
        if (!values.contains(name))
            values.insert(name, line.mid(eq + 1));
    }
    std::vector<TLinkGroup> groups;
    // Asking for each number in turn gives numeric order whatever the order in the file, and lets
    // numbers be missing.
    for (int n = 0; n <= 99; ++n) {
        const QString caption = values.value(QString("item%1").arg(n));
        // A group without a caption is left out together with its links.
        if (caption.isEmpty())
            continue;
        TLinkGroup group{caption, {}};
        for (int m = 0; m <= 99; ++m) {
            const QString link = values.value(QString("subitem%1-%2").arg(n).arg(m));
            // The first bar separates, so "Home | a|b" gives the caption "Home" and the address
            // "a|b". A missing key gives an empty text, which has no bar and is skipped.
            const qsizetype bar = link.indexOf('|');
            if (bar < 0)
                continue;
            const QString url = link.mid(bar + 1).trimmed();
            group.Links.push_back({link.left(bar).trimmed(), url, LinkImage(url)});
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

TNetDialog::TNetDialog(QWidget* parent)
    : QWidget(parent, Qt::Tool), FNetwork(new QNetworkAccessManager(this)) {
    setObjectName("NetDialog");
    setMinimumSize(470, 310);
    resize(470, 310);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QWidget;
    panel->setObjectName("Panel1");
    auto* row = new QHBoxLayout(panel);
    btnUpdate = new QPushButton("Update");
    btnUpdate->setObjectName("btnUpdate");
    btnUpdate->setFlat(true);
    row->addWidget(btnUpdate);
    row->addStretch();
    layout->addWidget(panel);
    tvDirect = new QTreeWidget;
    tvDirect->setObjectName("tvDirect");
    tvDirect->setHeaderHidden(true);
    tvDirect->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvDirect->setIndentation(24);
    tvDirect->setMouseTracking(true); // hot tracking
    layout->addWidget(tvDirect, 1);
    StatusBar = new QStatusBar;
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    layout->addWidget(StatusBar);
    connect(btnUpdate, &QPushButton::clicked, this, &TNetDialog::btnUpdateClick);
    connect(tvDirect, &QTreeWidget::itemClicked, this, &TNetDialog::tvDirectClick);
}

QString TNetDialog::LocalFile() const {
    // The two parts are joined as they are, so the folder text has to end with its own separator.
    return ProgramFolder() + URL.mid(URL.lastIndexOf('/') + 1);
}

void TNetDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TNetDialog::FormShow() {
    SetStatus({});
}

void TNetDialog::btnUpdateClick() {
    LoadLinks();
}

void TNetDialog::SetStatus(const QString& text) {
    StatusBar->showMessage(text);
}

// Waits for the download in a local event loop, so LoadLinks can use the result directly. A list
// that arrives but cannot be written also counts as fConnection.
TNetDialog::TFetch TNetDialog::Fetch(const QString& localFile) {
    QNetworkRequest request{QUrl(URL)};
    request.setTransferTimeout(TimeoutMs);
    QNetworkReply* reply = FNetwork->get(request);
    QEventLoop wait;
    connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    // A reply that has already finished sends no further signal, and the loop would then never
    // end. User input is held back while waiting, but timers and network events still run.
    if (!reply->isFinished())
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    // The deletion waits for the event loop, so the reply can still be read below.
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status code means that no HTTP answer came, as after a failed lookup or a timeout.
    if (!status.isValid())
        return fConnection;
    if (status.toInt() < 200 || status.toInt() > 299)
        return fNotFound;
    const QByteArray body = reply->readAll();
    // An error page sent as a success: its first line names the error and is no list line.
    const QByteArray first = body.left(body.indexOf('\n'));
    // "Error 404" is turned down, while "item0=Top 404 pages" passes because it has an equals
    // sign.
    if (first.contains("404") && !first.contains('='))
        return fNotFound;
    // The earlier list is replaced only by a whole new one.
    return WriteFileAtomically(localFile, body) ? fOk : fConnection;
}

bool TNetDialog::ReadLines(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    FLines = DecodeText(f.readAll()).split('\n');
    // Splitting an empty text still gives one empty string, so an empty file is turned into no
    // lines.
    if (FLines.size() == 1 && FLines.first().isEmpty())
        FLines.clear();
    return true;
}

void TNetDialog::LoadLinks() {
    // Old links go before the download, so a failed update without an earlier file leaves the tree
    // empty.
    FLinks.clear();
    FLines.clear();
    tvDirect->clear();
    const QString local = LocalFile();
    const bool earlier = QFileInfo(local).isFile();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    btnUpdate->setEnabled(false);
    SetStatus("Connecting to: " + URL);
    const TFetch fetched = Fetch(local);
    // The button and the cursor are restored before the result is looked at, so the early return
    // below cannot leave them in the waiting state.
    SetStatus({});
    btnUpdate->setEnabled(true);
    QApplication::restoreOverrideCursor();
    if (fetched != fOk) {
        const QString what =
            fetched == fConnection ? "Connection error" : "Remote server \"Not Found\" error";
        // A failed fetch falls back on the file from an earlier run. The status line then says
        // that the list shown is not new.
        if (!earlier || !ReadLines(local)) {
            SetStatus(what + ", request aborted");
            return;
        }
        SetStatus(what + ", using previous update");
    } else {
        // The new list is read back from disk, so it is decoded the same way as an earlier one.
        ReadLines(local);
    }
    ShowList();
}

void TNetDialog::ShowList() {
    // The order must match TLinkImage, whose values index this array.
    const QIcon icons[] = {
        style()->standardIcon(QStyle::SP_DirIcon), style()->standardIcon(QStyle::SP_FileLinkIcon),
        style()->standardIcon(QStyle::SP_DriveFDIcon), style()->standardIcon(QStyle::SP_ComputerIcon)};
    for (const TLinkGroup& group : ParseLinkList(FLines)) {
        auto* node = new QTreeWidgetItem(tvDirect, {group.Caption});
        node->setIcon(0, icons[liGroup]);
        node->setData(0, PictureRole, int(liGroup));
        for (const TLinkNode& link : group.Links) {
            auto* child = new QTreeWidgetItem(node, {link.Caption});
            child->setIcon(0, icons[link.Image]);
            child->setData(0, PictureRole, link.Image);
            // The size before the append is the index the address gets on the next line.
            child->setData(0, LinkIndexRole, int(FLinks.size()));
            FLinks << link.URL;
        }
    }
}

void TNetDialog::tvDirectClick() {
    QTreeWidgetItem* node = tvDirect->currentItem();
    // Group nodes have no parent item and carry no link index, so a click on one does nothing
    // here.
    if (!node || !node->parent())
        return;
    const QString url = FLinks.value(node->data(0, LinkIndexRole).toInt());
    // The list comes from the network: only web pages open from it, never files or programs.
    if (OpenableLink(url)) {
        // Handlers connected directly run before the browser is asked to open the address.
        emit URLSelected(url);
        OpenForUser(url);
    } else {
        SetStatus("Not a web link, not opened: " + url);
    }
    tvDirect->clearSelection();
    tvDirect->setCurrentItem(nullptr);
}

TNetDirect::TNetDirect(QObject* owner) : QObject(owner), FDialog(new TNetDialog) {
    // A direct connection: the handler has run before the link opens.
    connect(
        FDialog, &TNetDialog::URLSelected, this,
        [this](const QString& url) {
            if (OnURLSelected)
                OnURLSelected(this, url);
        },
        Qt::DirectConnection);
}

// The dialog is created without a parent widget, so it is deleted here.
TNetDirect::~TNetDirect() {
    delete FDialog;
}

QString TNetDirect::Title() const {
    return FDialog->windowTitle();
}

void TNetDirect::SetTitle(const QString& value) {
    FDialog->setWindowTitle(value);
}

// The address is copied on each call, so a change to URL reaches the dialog at the next ShowLinks.
// Raising brings a window that is already open to the front.
void TNetDirect::ShowLinks() {
    FDialog->URL = URL;
    FDialog->show();
    FDialog->raise();
}
