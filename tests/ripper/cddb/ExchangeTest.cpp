// Whole lookups against the loopback server, with every reply sent whole and again cut
// into segments of 1 to 10 bytes.

#include "CddbRig.h"
#include "support/Gui.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The first title parts artist and album with a spaced slash, the second with a bare one, so a
// single reply covers both ways of splitting.
const QByteArray Matches211 =
    CddbList("211 Found inexact matches, list follows (until terminating `.')",
             {"rock 1502e403 Tarn Quartet / First Light", "jazz 2602e403 Burn/Second"});

// The texts exercise the parser. The disc title is spread over two values that must be joined
// without an added blank, the second track holds characters that get replaced, and the empty
// middle remark shows whether the later one keeps its place.
TCddbScript Exact() {
    TCddbScript s;
    s.Query = CddbLine("200 rock 1502e403 Tarn Quartet / Songs of the Burn");
    s.Reads["rock 1502e403"] =
        CddbEntry("rock", "1502e403", {"Tarn Quartet / Songs of", " the Burn"},
                  {"Morning", "Why/Not: A Question?", "Evening"}, {"first", "", "third"}, 7);
    return s;
}

// The two entries differ in their number of tracks, one against two, so the result of a lookup
// tells which of them was read.
TCddbScript Inexact(const QByteArray& list = Matches211) {
    TCddbScript s;
    s.Query = list;
    s.Reads["rock 1502e403"] = CddbEntry("rock", "1502e403", {"Tarn Quartet / First Light"}, {"One"});
    s.Reads["jazz 2602e403"] = CddbEntry("jazz", "2602e403", {"Burn/Second"}, {"A", "B"});
    return s;
}

// The parameter is true for the segmented run. A test that goes through several cases calls
// Fresh() and then Serve(), in that order, because Serve() works on the rig that is current at the
// time.
class CddbExchange : public ::testing::TestWithParam<bool> {
protected:
    std::unique_ptr<TCddbRig> Current = std::make_unique<TCddbRig>();
    // Bound once, to the first rig, so Current has to be declared before it. After Fresh() that
    // rig is gone, and the test goes on with the reference that Fresh() returned.
    TCddbRig& Rig = *Current;
    // A new client for the next case of a table (the last one's server stops).
    TCddbRig& Fresh() {
        Current = std::make_unique<TCddbRig>();
        return *Current;
    }
    // Takes the script by value: the segment settings stay out of the caller's copy, which a test
    // may still compare the received lines with.
    TCddbServer& Serve(TCddbScript script) {
        if (GetParam()) {
            script.MinSegment = 1;
            script.MaxSegment = 10;
            script.PauseMs = 1;
        }
        return Current->Serve(script);
    }
};

// Splits a reply that ends with a line break. Two such lines give three pieces, the last one
// empty, and that piece is dropped.
QStringList LinesOf(const QByteArray& reply) {
    QStringList lines = QString::fromUtf8(reply).split("\r\n");
    lines.removeLast();
    return lines;
}

} // namespace

TEST_P(CddbExchange, ExactMatchReadsAndParsesTheEntry) {
    const TCddbScript script = Exact();
    TCddbServer& server = Serve(script);
    const QString result = Rig.Query();

    // The result is the disc title, the number of tracks and the track titles. In a track title
    // the slash, the colon and the question mark each become one blank, so "Not: A" gets two
    // blanks in a row and the title ends with one. The disc title keeps its slash.
    EXPECT_EQ(result, "Tarn Quartet / Songs of the Burn\r\n3\r\nMorning\r\nWhy Not  A Question \r\nEvening");
    EXPECT_EQ(Rig.Cddb.CDDBCategory, "rock");
    EXPECT_EQ(Rig.Cddb.CDDBEntryRevision, 7);
    EXPECT_EQ(Rig.Cddb.CDDBDiscTitle, "Tarn Quartet / Songs of the Burn");
    EXPECT_EQ(Rig.Cddb.CDDBArtist, "Tarn Quartet");
    EXPECT_EQ(Rig.Cddb.CDDBTitle, "Songs of the Burn");
    EXPECT_EQ(Rig.Cddb.TrackTitles, QStringList({"Morning", "Why Not  A Question ", "Evening"}));
    EXPECT_EQ(Rig.Cddb.ExtTrackData, QStringList({"first", "", "third"}));
    EXPECT_TRUE(Rig.Errors.isEmpty()) << Rig.Errors.join(" | ").toStdString();

    // The transcript is compared as a whole, so the server must have seen the closing "quit"
    // before it is read.
    EXPECT_TRUE(WaitUntil([&] { return server.ClientGone(); }));
    // The query carries the disc ID in upper case as the caller gave it. The read takes category
    // and ID from the server's answer, hence the lower case.
    EXPECT_EQ(server.Transcript(),
              QStringList({"cddb hello ripper@localhost localhost kelbrun 1.0",
                           "cddb query 1502E403 3 150 18780 36000 740", "cddb read rock 1502e403", "quit"}));
    EXPECT_FALSE(Rig.Cddb.Connected());
    // Every line of every reply is reported once, whole.
    EXPECT_EQ(Rig.Received,
              LinesOf(script.Greeting + script.Hello + script.Query + script.Reads.at("rock 1502e403")));
    EXPECT_EQ(Rig.States, QStringList({"Finding Host...", "Logging in...", "Querying database...",
                                       "Retrieving data...", "Disconnecting..."}));
    // The first entry in Sent is a notice about the connection and not a command, which is why the
    // transcript above has no counterpart to it.
    EXPECT_EQ(Rig.Sent.first(), QString("Connecting to: 127.0.0.1 Port: %1").arg(server.Port()));
}

TEST_P(CddbExchange, InexactMatchesAreChosenByTheSettings) {
    struct Case {
        const char* name;
        bool useFirst;
        int choice; // -2: no handler
        QString read;
    };
    // In the first row the handler would pick entry 1, yet the first entry is read: UseFirstMatch
    // wins over the handler. Without a handler the first entry is read too, while a handler that
    // leaves -1 ends the lookup with no read and an empty result.
    const Case cases[] = {
        {"first match", true, 1, "cddb read rock 1502e403"},
        {"handler picks 1", false, 1, "cddb read jazz 2602e403"},
        {"handler leaves -1", false, -1, ""},
        {"no handler", false, -2, "cddb read rock 1502e403"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCddbRig& rig = Fresh();
        TCddbServer& server = Serve(Inexact());
        rig.Cddb.UseFirstMatch = c.useFirst;
        TMMCDDBMatches offered;
        if (c.choice != -2)
            rig.Cddb.OnSelectMatch = [&](QObject*, const TMMCDDBMatches& matches, int& match) {
                offered = matches;
                // The handler is entered with -1, so one that does not touch the value has chosen
                // nothing.
                EXPECT_EQ(match, -1);
                if (c.choice >= 0)
                    match = c.choice;
            };
        const QString result = rig.Query();
        EXPECT_TRUE(WaitUntil([&] { return server.Count("quit") == 1; }));
        const QStringList transcript = server.Transcript();
        EXPECT_EQ(server.Count("read"), c.read.isEmpty() ? 0 : 1);
        if (!c.read.isEmpty()) {
            // Index 2 comes after the hello and the query. value() gives an empty string when the
            // transcript is shorter, so a missing read fails the check without an index out of
            // range.
            EXPECT_EQ(transcript.value(2), c.read);
        }
        if (c.read.isEmpty())
            EXPECT_EQ(result, "");
        else if (c.read.contains("jazz"))
            EXPECT_EQ(result, "Burn/Second\r\n2\r\nA\r\nB");
        else
            EXPECT_EQ(result, "Tarn Quartet / First Light\r\n1\r\nOne");
        // Limited to the cases in which the handler is consulted; in the others the offered list
        // is not filled by contract of this test. The size is asserted first because the checks
        // below index into the list.
        if (c.choice >= -1 && !c.useFirst) {
            ASSERT_EQ(offered.size(), 2u);
            EXPECT_EQ(offered[1].MatchCategory, "jazz");
            EXPECT_EQ(offered[1].MatchDiscID, "2602e403");
            EXPECT_EQ(offered[1].MatchDTitle, "Burn/Second");
            EXPECT_EQ(offered[1].MatchArtist, "Burn");
            EXPECT_EQ(offered[1].MatchTitle, "Second");
            EXPECT_EQ(offered[0].MatchArtist, "Tarn Quartet");
            EXPECT_EQ(offered[0].MatchTitle, "First Light");
        }
        EXPECT_TRUE(rig.Errors.isEmpty());
        EXPECT_EQ(transcript.last(), "quit");
    }
}

TEST_P(CddbExchange, RefusalsAreReportedWithTheirTexts) {
    struct Case {
        QByteArray reply;
        QString result, error;
    };
    // An empty match list gives the same result as a 202 reply but reports no error. For 202, 403
    // and 409 the expected text differs from the server's line, if only by the full stop, while
    // the 500 line comes back exactly as sent.
    const Case cases[] = {
        {CddbList("211 Found inexact matches, list follows (until terminating `.')", {}),
         "202 No exact match", ""},
        {CddbLine("202 No match for disc ID 1502e403."), "202 No exact match", "202 No exact match"},
        {CddbLine("403 Database entry is corrupt."), "403 Database entry Is corrupt",
         "403 Database entry Is corrupt"},
        {CddbLine("409 No handshake."), "409 No handshake", "409 No handshake"},
        {CddbLine("500 Command syntax error."), "500 Command syntax error.", "500 Command syntax error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        TCddbRig& rig = Fresh();
        TCddbScript script;
        script.Query = c.reply;
        TCddbServer& server = Serve(script);
        EXPECT_EQ(rig.Query(), c.result);
        EXPECT_EQ(rig.Errors, c.error.isEmpty() ? QStringList() : QStringList{c.error});
        EXPECT_EQ(server.Count("read"), 0);
        EXPECT_FALSE(rig.Cddb.Connected());
    }
    // Unhandled, the report is raised.
    TCddbRig& rig = Fresh();
    TCddbScript script;
    script.Query = CddbLine("403 Database entry is corrupt.");
    Serve(script);
    // The rig no longer takes the report, so the same 403 reply must now leave Query() as an
    // exception.
    rig.Handle = false;
    try {
        rig.Query();
        ADD_FAILURE() << "no error raised";
    } catch (const EMMCDDBError& e) {
        EXPECT_STREQ(e.what(), "403 Database entry Is corrupt");
    }
}

// With no entries in the script the read is answered by a single 401 line where a list ended by a
// dot would normally follow. Finishing below the shortest time-out shows that the client did not
// go on waiting for that dot.
TEST_P(CddbExchange, OneLineRefusalOfAReadEndsTheWaitAtOnce) {
    TCddbScript script = Exact();
    script.Reads.clear();
    TCddbServer& server = Serve(script);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Rig.Query(), "401 Specified CDDB entry not found.");
    EXPECT_EQ(Rig.Errors, QStringList{"401 Specified CDDB entry not found."});
    EXPECT_LT(clock.elapsed(), TMMCDDB::MinTimeOut);
    EXPECT_EQ(server.Count("read"), 1);
}

TEST_P(CddbExchange, AnOpenConnectionIsReusedWithoutAnotherHello) {
    TCddbServer& server = Serve(Exact());
    // The last argument, false, leaves the connection open after the lookup. The second lookup
    // must then add a query but neither a greeting nor a hello, as the counts below check.
    Rig.Query("1502E403", "cddb query 1502E403 3 150 18780 36000 740", false);
    EXPECT_TRUE(Rig.Cddb.Connected());
    EXPECT_EQ(Rig.Query(),
              "Tarn Quartet / Songs of the Burn\r\n3\r\nMorning\r\nWhy Not  A Question \r\nEvening");
    EXPECT_EQ(server.Count("greeting"), 1);
    EXPECT_EQ(server.Count("hello"), 1);
    EXPECT_EQ(server.Count("query"), 2);
}

TEST_P(CddbExchange, SitesGiveHostPortAndLocation) {
    TCddbScript script;
    // The three lines cover a numeric port with coordinates, the word "any" as port, which is
    // stored as 0, and a line without coordinates, whose location starts right after the port.
    // Where coordinates are present they are left out of the location.
    script.Sites =
        CddbList("210 OK, site information follows (until terminating `.')",
                 {"cddb.localhost 8880 N037.23 W122.01 Tarnwick Burn, Mill Lane 4",
                  "mirror.localhost any S033.52 E151.13 Harbour mirror", "plain.localhost 888 Old Town"});
    TCddbServer& server = Serve(script);
    // Fatal on a wrong count, because the checks below index the first three sites.
    ASSERT_EQ(Rig.Cddb.GetSites(), 3);
    const TMMCDDBSites& sites = Rig.Cddb.SiteList;
    EXPECT_EQ(sites[0].SiteHost, "cddb.localhost");
    EXPECT_EQ(sites[0].SitePort, 8880);
    EXPECT_EQ(sites[0].SiteLocation, "Tarnwick Burn, Mill Lane 4");
    EXPECT_EQ(sites[1].SiteHost, "mirror.localhost");
    EXPECT_EQ(sites[1].SitePort, 0);
    EXPECT_EQ(sites[1].SiteLocation, "Harbour mirror");
    EXPECT_EQ(sites[2].SitePort, 888);
    EXPECT_EQ(sites[2].SiteLocation, "Old Town");
    EXPECT_TRUE(WaitUntil([&] { return server.Count("quit") == 1; }));
    EXPECT_TRUE(Rig.Errors.isEmpty());

    // Replacing the rig ends the life of the first one, so server, sites and Rig must not be used
    // from here on.
    TCddbRig& rig = Fresh();
    Serve(TCddbScript()); // answers "sites" with 401
    EXPECT_EQ(rig.Cddb.GetSites(), 0);
    EXPECT_TRUE(rig.Cddb.SiteList.empty());
    EXPECT_EQ(rig.Errors, QStringList{"401 No site information available."});
}

// The generator names the runs Whole and Segmented, so a failure shows at once whether only the
// cut replies are affected.
INSTANTIATE_TEST_SUITE_P(Replies, CddbExchange, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Segmented" : "Whole"; });
