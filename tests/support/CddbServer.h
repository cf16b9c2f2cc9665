#pragma once
// A CDDB server on the loopback interface for the tests: a plain TCP server on 127.0.0.1
// (the port chosen by the system) in a thread of its own, serving one connection at a
// time with scripted replies to the greeting, "cddb hello", "proto", "cddb query",
// "cddb read", "sites" and "quit". It can cut every reply into small segments with short
// pauses, stay silent after a given command, and it counts the commands and keeps a
// transcript of the lines it received. Every wait in it is bounded: it stops by itself
// after its lifetime, and at once when it is destroyed.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

struct TCddbScript {
    // Each reply as sent, line ends included (see CddbLine and CddbList).
    QByteArray Greeting, Hello, Proto, Query, Sites, Quit;
    // "cddb read" replies by "category discid" (the disc id in lower case); ReadOther
    // answers any other entry.
    std::map<QByteArray, QByteArray> Reads;
    QByteArray ReadOther;
    // Commands ("greeting", "hello", "proto", "query", "read", "sites", "quit") the
    // server takes without ever answering.
    QStringList Stall;
    // Replies are cut into segments of MinSegment..MaxSegment bytes (0: whole) with a
    // pause of PauseMs between them.
    int MinSegment = 0, MaxSegment = 0, PauseMs = 1;
    int LifetimeMs = 60000;

    TCddbScript();
};

// One reply line with its CR LF.
QByteArray CddbLine(const QByteArray& line);
// A list reply: the first line, the lines, and the closing ".".
QByteArray CddbList(const QByteArray& first, const QList<QByteArray>& lines);
// A "cddb read" reply of an entry: the disc title (several values give several DTITLE
// lines), the track titles and their extended data, a revision comment.
QByteArray CddbEntry(const QByteArray& category, const QByteArray& discId, const QList<QByteArray>& dtitle,
                     const QList<QByteArray>& titles, const QList<QByteArray>& extended = {},
                     int revision = 3);

class TCddbServer {
public:
    explicit TCddbServer(const TCddbScript& script = {});
    ~TCddbServer();
    TCddbServer(const TCddbServer&) = delete;
    TCddbServer& operator=(const TCddbServer&) = delete;

    int Port() const { return FPort; }
    // How often each command came ("greeting" counts connections).
    int Count(const QString& command) const;
    // The lines received, in order.
    QStringList Transcript() const;
    // Whether the client's side of the current or last connection is closed.
    bool ClientGone() const { return FClientGone; }
    void Stop();

private:
    void Run();
    void Serve(int fd);
    // Answers one line; false when the connection is to end.
    bool Answer(int fd, const QByteArray& line);
    bool Send(int fd, const QByteArray& reply);
    void Note(const QString& command, const QByteArray& line = {});

    TCddbScript FScript;
    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false}, FClientGone{false};
    long long FDeadline = 0; // steady-clock milliseconds
    mutable std::mutex FLock;
    std::map<QString, int> FCounts;
    QStringList FTranscript;
    unsigned FRandom = 12345;
    std::thread FThread;
};

// A loopback port bound by a socket of our own that never listens: a connection to it is
// refused at once, and no other program can take the port while this object lives.
class TRefusingPort {
public:
    TRefusingPort();
    ~TRefusingPort();
    TRefusingPort(const TRefusingPort&) = delete;
    TRefusingPort& operator=(const TRefusingPort&) = delete;
    int Port() const { return FPort; }

private:
    int FSocket = -1, FPort = 0;
};
