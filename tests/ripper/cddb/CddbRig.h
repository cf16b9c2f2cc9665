#pragma once
// A CDDB client wired to record what it reports, pointed at a loopback test server.

#include "ripper/MMCDDB.h"
#include "support/CddbServer.h"

#include <QStringList>
#include <memory>

struct TCddbRig {
    TMMCDDB Cddb;
    std::unique_ptr<TCddbServer> Server;
    QStringList Errors, Sent, Received, States;
    bool Handle = true; // what the error handler answers

    TCddbRig() {
        Cddb.OnError = [this](QObject*, const QString& msg, bool& handled) {
            Errors << msg;
            handled = Handle;
        };
        Cddb.OnSendData = [this](QObject*, const QString& msg) { Sent << msg; };
        Cddb.OnReceiveData = [this](QObject*, const QString& msg) { Received << msg; };
        Cddb.OnState = [this](QObject*, const QString& msg) { States << msg; };
        Cddb.SetEmail("ripper@localhost");
        Cddb.SetAppName("kelbrun");
        Cddb.SetConnectTimeOut(TMMCDDB::MinTimeOut);
    }

    // Starts a server with the script and points the client at it.
    TCddbServer& Serve(const TCddbScript& script) {
        Server = std::make_unique<TCddbServer>(script);
        Cddb.Server = "127.0.0.1";
        Cddb.Port = Server->Port();
        return *Server;
    }

    QString Query(const QString& discId = "1502E403",
                  const QString& query = "cddb query 1502E403 3 150 18780 36000 740",
                  bool closeAfter = true) {
        QString result;
        Cddb.QueryDisc(discId, query, result, closeAfter);
        return result;
    }
};
