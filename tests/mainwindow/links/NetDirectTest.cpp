// The downloaded link list: the list file's reading, the four ways an update can end
// (against a web server on the loopback interface), with and without a list kept from an
// earlier update, and what a click on a node opens.

#include "mainwindow/NetDirect.h"
#include "support/HttpServer.h"
#include "support/RecordingLauncher.h"
#include "support/TempAppDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// A group as "Caption: link caption>address#image, ...".
QStringList Describe(const std::vector<TLinkGroup>& groups) {
    QStringList out;
    for (const TLinkGroup& g : groups) {
        QStringList links;
        // The number after # is the image chosen for the link, so a comparison of these strings
        // checks caption, address and image at once.
        for (const TLinkNode& l : g.Links)
            links << QString("%1>%2#%3").arg(l.Caption, l.URL).arg(l.Image);
        out << g.Caption + ": " + links.join(", ");
    }
    return out;
}

// The same for the dialog's tree.
QStringList Describe(QTreeWidget* tree, const QStringList& links) {
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* g = tree->topLevelItem(i);
        // EXPECT_EQ rather than ASSERT_EQ, because a fatal assertion returns without a value and
        // cannot stand in a function that returns a list.
        EXPECT_EQ(g->data(0, Qt::UserRole + 1).toInt(), liGroup);
        QStringList children;
        for (int j = 0; j < g->childCount(); ++j) {
            QTreeWidgetItem* c = g->child(j);
            // A link node keeps an index into links under UserRole and its image number under
            // UserRole + 1. QStringList::value gives an empty string for an index out of range, so
            // a wrong index shows as a mismatch instead of a crash.
            children << QString("%1>%2#%3")
                            .arg(c->text(0), links.value(c->data(0, Qt::UserRole).toInt()))
                            .arg(c->data(0, Qt::UserRole + 1).toInt());
        }
        out << g->text(0) + ": " + children.join(", ");
    }
    return out;
}

} // namespace

TEST(LinkList, ReadsGroupsAndLinksByNumber) {
    // 177 characters in all: 23 up to the slash, 150 of filler and 4 for the ending.
    const QString longUrl = "http://quarvel.example/" + QString(150, 'x') + ".htm";
    struct TCase {
        const char* Name;
        QStringList Lines;
        QStringList Expected;
    } cases[] = {
        {"programs and pages",
         {"item0=Tools", "subitem0-0=Player|http://quarvel.example/setup.exe",
          "subitem0-1=Notes|http://quarvel.example/notes.htm"},
         {"Tools: Player>http://quarvel.example/setup.exe#3, Notes>http://quarvel.example/notes.htm#1"}},
        {"archives, blanks trimmed, a bar in the address",
         {"item0=Get", "subitem0-0=  Pack  |  http://q.example/a.zip  ",
          "subitem0-1=Two|http://q.example/a|b.ZIP"},
         {"Get: Pack>http://q.example/a.zip#2, Two>http://q.example/a|b.ZIP#1"}},
        {"numbers stop at 99",
         {"item100=Far", "item99=Last", "subitem99-100=X|http://q.example/x"},
         {"Last: "}},
        {"a link without a bar gives no node",
         {"item0=G", "subitem0-0=no address here", "subitem0-1=Ok|http://q.example/"},
         {"G: Ok>http://q.example/#1"}},
        {"keys without regard to case, CR LF line ends",
         {"ITEM0=Upper\r", "SubItem0-0=L|http://q.example/l.htm\r"},
         {"Upper: L>http://q.example/l.htm#1"}},
        {"gaps skipped, the first of a name counts, a value keeps its '='",
         {"item2=Two", "item0=Zero=0", "item0=Again", "subitem2-5=Five|http://q.example/?a=b"},
         {"Zero=0: ", "Two: Five>http://q.example/?a=b#1"}},
        {"an empty group caption gives no group", {"item0=", "subitem0-0=L|http://q.example/"}, {}},
        {"addresses are never cut", {"item0=Long", "subitem0-0=L|" + longUrl}, {"Long: L>" + longUrl + "#1"}},
        {"no lines", {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Describe(ParseLinkList(c.Lines)), c.Expected);
    }
}

TEST(LinkList, OnlyWebAddressesOpen) {
    // The scheme is compared without regard to case, and a program's address is as good as a
    // page's.
    for (const char* url : {"http://q.example/a.htm", "HTTPS://q.example/setup.exe"})
        EXPECT_TRUE(OpenableLink(url)) << url;
    for (const char* url : {"file:///bin/sh", "/usr/bin/xterm", "javascript:alert(1)", "ftp://q.example/a",
                            "http://", "smb://host/share", ""})
        EXPECT_FALSE(OpenableLink(url)) << url;
}

// The members are built in the order written, and the order matters: Dialog is fetched from Direct
// and Local is made from App, so each must come after the one it uses. Googletest builds a new
// fixture for each test, so no list or server reply passes from one test to the next.
class LinkDialog : public ::testing::Test {
protected:
    TTempAppDir App;
    THttpServer Server;
    TNetDirect Direct;
    TNetDialog* Dialog = Direct.Dialog();
    QString Local = App.File("netdirect.inf");

    void SetUp() override {
        Direct.URL = Server.Url("/community/netdirect.inf");
        Direct.SetTitle("Links");
        Direct.ShowLinks();
        // Limits the wait in the cases where the server accepts the request but stays silent.
        Dialog->TimeoutMs = 1500;
    }
    QString Status() const { return Dialog->StatusBar->currentMessage(); }
    QStringList Tree() const { return Describe(Dialog->tvDirect, Dialog->Links()); }
    void ClickNode(QTreeWidgetItem* node) {
        // The item's rectangle is in viewport coordinates, so the item has to be scrolled into
        // view before its centre can be clicked. The click goes to the viewport, which is the
        // widget that receives a tree's mouse events.
        Dialog->tvDirect->scrollToItem(node);
        QTest::mouseClick(Dialog->tvDirect->viewport(), Qt::LeftButton, {},
                          Dialog->tvDirect->visualItemRect(node).center());
    }
};

TEST_F(LinkDialog, UpdateEndsInOneOfFourWaysAndNeverLosesTheEarlierList) {
    const QByteArray earlier = "item0=Old\nsubitem0-0=Page|http://old.example/a.htm\n";
    // The caption contains "404" on purpose: a real list must not be taken for an error page
    // because of it. The CR LF line ends differ from the earlier list's and must reach the file
    // unchanged.
    const QByteArray fresh = "item0=Top 404 hits\r\nsubitem0-0=Get|http://new.example/get.zip\r\n";
    const QStringList earlierTree{"Old: Page>http://old.example/a.htm#1"};
    const QStringList freshTree{"Top 404 hits: Get>http://new.example/get.zip#2"};
    enum TServer { Down, Silent, Status404, ErrorPage, List };
    struct TCase {
        const char* Name;
        TServer Server;
        bool Earlier;
        QString Status;
    } cases[] = {
        {"server down", Down, false, "Connection error, request aborted"},
        {"server down, earlier list", Down, true, "Connection error, using previous update"},
        {"no answer", Silent, false, "Connection error, request aborted"},
        {"no answer, earlier list", Silent, true, "Connection error, using previous update"},
        {"404", Status404, false, "Remote server \"Not Found\" error, request aborted"},
        {"404, earlier list", Status404, true, "Remote server \"Not Found\" error, using previous update"},
        {"error page as 200", ErrorPage, false, "Remote server \"Not Found\" error, request aborted"},
        {"error page as 200, earlier list", ErrorPage, true,
         "Remote server \"Not Found\" error, using previous update"},
        {"a list", List, false, ""},
        {"a list, earlier list", List, true, ""},
    };
    // Closed before use, so its address is well formed but nobody answers there.
    THttpServer down;
    down.Close();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts without a list file, whatever the case before left; removing a missing
        // file merely returns false.
        QFile::remove(Local);
        if (c.Earlier)
            WriteAll(Local, earlier);
        Dialog->URL = (c.Server == Down ? down : Server).Url("/community/netdirect.inf");
        if (c.Server == Silent)
            Server.Silent();
        // The body has the form of a list, so an update that ignored the status code would show a
        // group here and fail.
        if (c.Server == Status404)
            Server.Answer(404, "item0=Not a list, an error's body\n");
        // The status says success, so only the content can give this page away.
        if (c.Server == ErrorPage)
            Server.Answer(200, "<html><title>404 Not Found</title>\n<body>gone</body></html>\n");
        if (c.Server == List)
            Server.Answer(200, fresh);
        // A node that belongs to no list. It must be gone after every ending, also when the update
        // fails and there is no earlier list to show.
        Dialog->tvDirect->addTopLevelItem(new QTreeWidgetItem({"stale"}));
        // The checks follow at once, so the click has to return only after the update has ended.
        Dialog->btnUpdate->click();
        EXPECT_EQ(Status(), c.Status);
        EXPECT_TRUE(Dialog->btnUpdate->isEnabled());
        if (c.Server == List) {
            EXPECT_EQ(Tree(), freshTree);
            // The reply is stored byte for byte, not written anew from the parsed groups.
            EXPECT_EQ(ReadAll(Local), fresh);
        } else {
            EXPECT_EQ(Tree(), c.Earlier ? earlierTree : QStringList());
            EXPECT_EQ(QFile::exists(Local), c.Earlier);
            EXPECT_EQ(ReadAll(Local), c.Earlier ? earlier : QByteArray());
        }
        // The whole directory is compared, so a partial download or temporary file left behind
        // fails the case.
        EXPECT_EQ(QDir(App.Path()).entryList(QDir::Files),
                  c.Earlier || c.Server == List ? QStringList{"netdirect.inf"} : QStringList());
    }
}

TEST_F(LinkDialog, AWebLinkReachesTheHandlerFirstThenOpensOtherLinksAreRefused) {
    TRecordingLauncher launcher;
    // One web address, one file URL and one bare path: only the first may open.
    Server.Answer(200, "item0=Community\nsubitem0-0=Forum|http://quarvel.example/forum/\n"
                       "subitem0-1=Local|file:///etc/passwd\nsubitem0-2=Program|/usr/bin/xterm\n");
    Dialog->LoadLinks();
    QStringList seen;
    Direct.OnURLSelected = [&](QObject* sender, const QString& url) {
        // The handler is given the outer Direct object as sender, not the dialog in which the
        // click happened.
        EXPECT_EQ(sender, &Direct);
        EXPECT_TRUE(launcher.Launches().empty()); // the handler runs before the link opens
        seen << url;
    };
    QTreeWidgetItem* group = Dialog->tvDirect->topLevelItem(0);
    ASSERT_TRUE(group);
    // Children of a collapsed group have no rectangle to click on.
    group->setExpanded(true);
    ClickNode(group);
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_TRUE(launcher.Launches().empty());

    ClickNode(group->child(0));
    EXPECT_EQ(seen, QStringList{"http://quarvel.example/forum/"});
    // Fatal, since the next lines index the first launch.
    ASSERT_EQ(launcher.Launches().size(), 1u);
    EXPECT_EQ(launcher.Launches()[0].Verb, "open");
    EXPECT_EQ(launcher.Launches()[0].File, "http://quarvel.example/forum/");
    EXPECT_TRUE(Dialog->tvDirect->selectedItems().isEmpty());

    // With a single group the child's position is also its index in Links(). A refused address is
    // named in the status bar.
    for (int i : {1, 2}) {
        ClickNode(group->child(i));
        EXPECT_TRUE(Status().contains(Dialog->Links()[i])) << Status().toStdString();
    }
    // Still one each: a refused link is stopped before the handler, not just before the launcher.
    EXPECT_EQ(seen.size(), 1);
    EXPECT_EQ(launcher.Launches().size(), 1u);
}
