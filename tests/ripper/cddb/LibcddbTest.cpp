// libcddb's own client against the loopback server: the server speaks the protocol that
// an independent client expects.

#include "support/CddbServer.h"
#include "support/QtPrinters.h"

#include <cddb/cddb.h>
#include <gtest/gtest.h>
#include <thread>

// The script holds a single exact match and its entry. The disc ID in it must be the one libcddb
// works out from the offsets and the length, since the read is looked up by it.
TEST(CddbServerProtocol, LibcddbQueriesAndReads) {
    TCddbScript script;
    script.Query = CddbLine("200 rock 1502e403 Tarn Quartet / Songs of the Burn");
    script.Reads["rock 1502e403"] =
        CddbEntry("rock", "1502e403", {"Tarn Quartet / Songs of the Burn"}, {"Morning", "Noon", "Evening"});
    TCddbServer server(script);

    // Starting at -1 tells a call that was not made from one that returned 0; read keeps it when
    // the query finds nothing.
    int matches = -1, read = -1;
    QString artist, title, track2;
    // libcddb blocks, so it runs in a thread of its own while this one waits.
    std::thread client([&] {
        cddb_conn_t* conn = cddb_new();
        // A cached answer would bypass the server, and the counts below would fail.
        cddb_cache_disable(conn);
        cddb_http_disable(conn);
        cddb_set_server_name(conn, "127.0.0.1");
        cddb_set_server_port(conn, server.Port());
        cddb_set_timeout(conn, 5);
        cddb_set_email_address(conn, "ripper@localhost");
        cddb_disc_t* disc = cddb_disc_new();
        // At 75 frames a second the tracks start at 2, 250 and 480 seconds. Their digits add up to
        // 2 + 7 + 12 = 21, hex 15; 742 - 2 = 740 seconds is hex 2e4; with 3 tracks the ID is
        // 1502e403.
        for (const int offset : {150, 18780, 36000}) {
            cddb_track_t* track = cddb_track_new();
            cddb_track_set_frame_offset(track, offset);
            cddb_disc_add_track(disc, track);
        }
        cddb_disc_set_length(disc, 742);
        matches = cddb_query(conn, disc);
        if (matches > 0)
            read = cddb_read(conn, disc);
        artist = QString::fromUtf8(cddb_disc_get_artist(disc));
        title = QString::fromUtf8(cddb_disc_get_title(disc));
        // Tracks are counted from 0, so 2 is the third one.
        if (cddb_track_t* t = cddb_disc_get_track(disc, 2))
            track2 = QString::fromUtf8(cddb_track_get_title(t));
        cddb_disc_destroy(disc);
        cddb_destroy(conn);
    });
    // The results are written by the client thread and may be read only after this join.
    client.join();

    EXPECT_EQ(matches, 1);
    EXPECT_EQ(read, 1);
    EXPECT_EQ(artist, "Tarn Quartet");
    EXPECT_EQ(title, "Songs of the Burn");
    EXPECT_EQ(track2, "Evening");
    EXPECT_EQ(server.Count("query"), 1);
    EXPECT_EQ(server.Count("read"), 1);
    QStringList transcript = server.Transcript();
    // Runs of blanks are collapsed, so the comparison does not depend on libcddb's spacing.
    for (QString& line : transcript)
        line = line.simplified();
    ASSERT_FALSE(transcript.isEmpty());
    EXPECT_TRUE(transcript.first().startsWith("cddb hello ripper localhost"));
    EXPECT_TRUE(transcript.contains("cddb query 1502e403 3 150 18780 36000 742"))
        << transcript.join(" | ").toStdString();
}
