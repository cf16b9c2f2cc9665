// Lookups that cannot finish: a silent server, an abort, no listener, a refused handshake,
// and settings that must never reach the wire.

#include "CddbRig.h"
#include "support/QtPrinters.h"

#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

// A server that accepts the connection and then falls silent, at each step: the lookup
// ends after the time-out with the text of the step it waited in.
TEST(CddbFailure, SilentServerTimesOut) {
    // Result and Error are kept apart because they differ in the last row: a silent query returns
    // "600 Timeout" but reports just "Timeout". The first two steps return and report the same
    // text.
    const struct {
        const char* Step;
        QString Result, Error;
    } cases[] = {{"greeting", "000 Failure to Connect", "000 Failure to Connect"},
                 {"hello", "431 Handshake not successful, closing connection",
                  "431 Handshake not successful, closing connection"},
                 {"query", "600 Timeout", "Timeout"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Step);
        TCddbRig rig;
        TCddbScript script;
        script.Stall = {c.Step};
        TCddbServer& server = rig.Serve(script);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(rig.Query(), c.Result);
        // A coarse timer may fire up to 5 % early.
        EXPECT_GE(clock.elapsed(), TMMCDDB::MinTimeOut * 95 / 100);
        EXPECT_EQ(rig.Errors, QStringList{c.Error});
        EXPECT_FALSE(rig.Cddb.Connected());
        // After a time-out the connection is dropped without a "quit", unlike the orderly end of a
        // finished lookup.
        EXPECT_EQ(server.Count("quit"), 0);
    }
}

TEST(CddbFailure, AbortEndsTheWait) {
    TCddbRig rig;
    TCddbScript script;
    script.Stall = {"query"};
    TCddbServer& server = rig.Serve(script);
    // The abort comes while the query waits (earlier, on a loaded machine, it would end the
    // log-in instead).
    QTimer abort;
    // The timer can fire only while Query() handles events during its wait. It looks every 10 ms
    // whether the server has the query, and stops itself once it has set the flag.
    abort.setInterval(10);
    QObject::connect(&abort, &QTimer::timeout, [&] {
        if (server.Count("query") > 0) {
            abort.stop();
            rig.Cddb.Aborted = true;
        }
    });
    abort.start();
    QElapsedTimer clock;
    clock.start();
    // An abort gives its own result and reports no error, in contrast to the time-outs. The clock
    // check shows that the flag ended the wait before the shortest time-out could.
    EXPECT_EQ(rig.Query(), "700 Abort");
    EXPECT_LT(clock.elapsed(), TMMCDDB::MinTimeOut);
    EXPECT_TRUE(rig.Errors.isEmpty());
    EXPECT_FALSE(rig.Cddb.Connected());
}

TEST(CddbFailure, NoListenerFailsAtOnce) {
    TCddbRig rig;
    rig.Cddb.Server = "127.0.0.1";
    // Has to outlive both the lookup and the GetSites() call below, as both rely on the port
    // refusing connections.
    const TRefusingPort refusing;
    rig.Cddb.Port = refusing.Port();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(rig.Query(), "000 Failure to Connect");
    EXPECT_LT(clock.elapsed(), TMMCDDB::MinTimeOut); // refused, not timed out
    EXPECT_EQ(rig.Errors, QStringList{"000 Failure to Connect"});
    EXPECT_EQ(rig.Cddb.GetSites(), 0);
    // One report came from the lookup and the second from GetSites(), which returns 0 sites for a
    // failed connection.
    EXPECT_EQ(rig.Errors.size(), 2);
}

TEST(CddbFailure, RefusedHandshakeQueriesNothing) {
    // The first row is refused at the greeting, so its friendly hello answer is not reached. The
    // second is let in by the greeting and refused at the hello. Both end with the same 431 text,
    // whatever the server's wording was.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"432 No connections allowed: permission denied", "200 Hello and welcome"},
        {"201 ready", "431 Handshake not successful, closing connection."},
    };
    for (const auto& [greeting, hello] : cases) {
        SCOPED_TRACE(greeting.toStdString());
        TCddbRig rig;
        TCddbScript script;
        script.Greeting = CddbLine(greeting);
        script.Hello = CddbLine(hello);
        TCddbServer& server = rig.Serve(script);
        EXPECT_EQ(rig.Query(), "431 Handshake not successful, closing connection");
        EXPECT_EQ(rig.Errors, QStringList{"431 Handshake not successful, closing connection"});
        // A 432 greeting must stop the client before it introduces itself; after 201 exactly one
        // hello is expected.
        EXPECT_EQ(server.Count("hello"), greeting.startsWith("432") ? 0 : 1);
        EXPECT_EQ(server.Count("query"), 0);
        EXPECT_EQ(rig.Cddb.GetSites(), 0);
        EXPECT_EQ(server.Count("sites"), 0);
    }
}

// Each bad value is written twice. With reports handled it is reported and stored all the same;
// with reports unhandled the writer throws and the property does not take the value.
TEST(CddbFailure, PropertyWritersReportAndStoreWhenHandled) {
    struct Case {
        const char* property;
        QString value;
        QStringList errors;
    };
    // "no body" breaks two rules and is reported twice, the blank first. An empty e-mail passes
    // here without a report; it is refused only when a lookup is started.
    const Case cases[] = {
        {"HostName", "my host", {"No spaces allowed in HostName"}},
        {"AppName", "kel brun", {"No spaces allowed in AppName"}},
        {"Revision", "1 0", {"No spaces allowed in Revision"}},
        {"Email", "me @localhost", {"No spaces allowed in Email"}},
        {"Email", "nobody", {"Invalid Email address"}},
        {"Email", "no body", {"No spaces allowed in Email", "Invalid Email address"}},
        {"Email", "", {}},
        {"HostName", "ripper.localhost", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property + (" = " + c.value.toStdString()));
        const QString property = c.property;
        const auto set = [&](TMMCDDB& cddb) {
            if (property == "HostName")
                cddb.SetHostName(c.value);
            else if (property == "AppName")
                cddb.SetAppName(c.value);
            else if (property == "Revision")
                cddb.SetRevision(c.value);
            else
                cddb.SetEmail(c.value);
        };
        const auto get = [&](const TMMCDDB& cddb) {
            return property == "HostName"   ? cddb.HostName()
                   : property == "AppName"  ? cddb.AppName()
                   : property == "Revision" ? cddb.Revision()
                                            : cddb.Email();
        };
        TCddbRig handled;
        handled.Errors.clear();
        set(handled.Cddb);
        EXPECT_EQ(handled.Errors, c.errors);
        EXPECT_EQ(get(handled.Cddb), c.value);
        // A value without errors raises nothing, so the second half does not apply to it.
        if (c.errors.isEmpty())
            continue;
        // Unhandled, the value is refused.
        TCddbRig refused;
        refused.Handle = false;
        EXPECT_THROW(set(refused.Cddb), EMMCDDBError);
        // Holds only as long as no bad value in the table equals the one a new rig starts with.
        EXPECT_NE(get(refused.Cddb), c.value);
    }
}

// The rig handles reports, so the writers store these values. The lookup has to check them again
// and raises the error even though reports are handled, before a connection is left open or a
// command sent.
TEST(CddbFailure, StoredBadFieldsNeverReachTheServer) {
    struct Case {
        const char* name;
        std::function<void(TMMCDDB&)> set;
        const char* error;
    };
    // The e-mail with a line break would turn the hello into two lines, the second reading as a
    // query of its own. That is why the counts below cover "query" and "other" besides "hello".
    // The lookup's e-mail text is spelt differently from the one the property writer reports.
    const Case cases[] = {
        {"blank host", [](TMMCDDB& c) { c.SetHostName("two words"); }, "No spaces allowed in HostName"},
        {"line break in the e-mail", [](TMMCDDB& c) { c.SetEmail("me@localhost\r\ncddb query 0 0"); },
         "Invalid email address"},
        {"tab in the e-mail", [](TMMCDDB& c) { c.SetEmail("me@local\thost"); }, "Invalid email address"},
        {"blank in the revision", [](TMMCDDB& c) { c.SetRevision("1 .0"); }, "No spaces allowed in Revision"},
        {"no e-mail", [](TMMCDDB& c) { c.SetEmail(""); }, "Need an email address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCddbRig rig;
        TCddbServer& server = rig.Serve(TCddbScript());
        c.set(rig.Cddb);
        try {
            rig.Query();
            ADD_FAILURE() << "no error raised";
        } catch (const EMMCDDBError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        EXPECT_FALSE(rig.Cddb.Connected());
        EXPECT_EQ(server.Count("hello"), 0);
        EXPECT_EQ(server.Count("query"), 0);
        EXPECT_EQ(server.Count("other"), 0);
    }
}
