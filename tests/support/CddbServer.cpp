/*
 * Runs a scripted TCP server on a loopback port in a thread of its own. The constructor binds,
 * listens and starts the thread; there Run accepts one client after another and hands it to Serve,
 * which splits the input into lines, while Answer picks the scripted reply and Send writes it,
 * whole or in pieces. The counts and the transcript are shared with the calling thread under
 * FLock. Stop ends the thread before it closes the listening socket.
 */
#include "support/CddbServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int LoopbackSocket(sockaddr_in& address) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("no socket");
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 has the system pick a free port; getsockname below writes the chosen one back into
    // address, where the callers read it.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(fd);
        throw std::runtime_error("no loopback port");
    }
    return fd;
}

} // namespace

TCddbScript::TCddbScript()
    : Greeting(CddbLine("201 test CDDBP server v1.5PL0 ready at Sun Dec 13 05:00:00 2026")),
      Hello(CddbLine("200 Hello and welcome")), Proto(CddbLine("201 OK, CDDB protocol level now: 1")),
      Query(CddbLine("202 No match found")), Sites(CddbLine("401 No site information available")),
      Quit(CddbLine("230 Goodbye")), ReadOther(CddbLine("401 Specified CDDB entry not found.")) {}

QByteArray CddbLine(const QByteArray& line) {
    return line + "\r\n";
}

QByteArray CddbList(const QByteArray& first, const QList<QByteArray>& lines) {
    QByteArray reply = CddbLine(first);
    for (const QByteArray& line : lines)
        reply += CddbLine(line);
    return reply + CddbLine(".");
}

QByteArray CddbEntry(const QByteArray& category, const QByteArray& discId, const QList<QByteArray>& dtitle,
                     const QList<QByteArray>& titles, const QList<QByteArray>& extended, int revision) {
    QList<QByteArray> lines = {"# xmcd", "#", "# Track frame offsets:"};
    for (int i = 0; i < titles.size(); ++i)
        lines << "#\t" + QByteArray::number(150 + 1000 * i);
    lines << "#"
          << "# Disc length: 742 seconds"
          << "#"
          << "# Revision: " + QByteArray::number(revision) << "# Submitted via: test 1.0"
          << "#"
          << "DISCID=" + discId;
    for (const QByteArray& part : dtitle)
        lines << "DTITLE=" + part;
    lines << "DYEAR=2001"
          << "DGENRE=Test";
    for (int i = 0; i < titles.size(); ++i)
        lines << "TTITLE" + QByteArray::number(i) + "=" + titles[i];
    lines << "EXTD=";
    // extended may be shorter than titles: value(i) gives an empty array past its end, so each
    // title still gets its EXTT line.
    for (int i = 0; i < titles.size(); ++i)
        lines << "EXTT" + QByteArray::number(i) + "=" + extended.value(i);
    lines << "PLAYORDER=";
    return CddbList("210 " + category + " " + discId + " CD database entry follows (until terminating `.')",
                    lines);
}

TCddbServer::TCddbServer(const TCddbScript& script) : FScript(script) {
    sockaddr_in address;
    FListen = LoopbackSocket(address);
    if (::listen(FListen, 4) != 0) {
        ::close(FListen);
        throw std::runtime_error("cannot listen");
    }
    FPort = ntohs(address.sin_port);
    FDeadline = NowMs() + FScript.LifetimeMs;
    // The thread starts last, since Run reads FListen and FDeadline without a lock and needs them
    // set.
    FThread = std::thread([this] { Run(); });
}

TCddbServer::~TCddbServer() {
    Stop();
}

void TCddbServer::Stop() {
    // The order matters: the idle thread looks at the flag about every 20 ms, the join waits until
    // it no longer uses FListen, and then the socket can be closed. The joinable and -1 checks let
    // the destructor call this again after an explicit Stop.
    FStop = true;
    if (FThread.joinable())
        FThread.join();
    if (FListen >= 0)
        ::close(FListen);
    FListen = -1;
}

int TCddbServer::Count(const QString& command) const {
    std::lock_guard guard(FLock);
    const auto it = FCounts.find(command);
    return it == FCounts.end() ? 0 : it->second;
}

QStringList TCddbServer::Transcript() const {
    std::lock_guard guard(FLock);
    return FTranscript;
}

void TCddbServer::Note(const QString& command, const QByteArray& line) {
    std::lock_guard guard(FLock);
    ++FCounts[command];
    // The greeting is noted without a line, so it is counted but adds nothing to the transcript.
    if (!line.isNull())
        FTranscript << QString::fromUtf8(line);
}

void TCddbServer::Run() {
    while (!FStop && NowMs() < FDeadline) {
        pollfd p{FListen, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        FClientGone = false;
        Serve(fd);
        ::close(fd);
        // Set however Serve ended: by the client closing, a quit, a failed send, the deadline or
        // Stop.
        FClientGone = true;
    }
}

void TCddbServer::Serve(int fd) {
    Note("greeting");
    if (!FScript.Stall.contains("greeting") && !Send(fd, FScript.Greeting))
        return;
    QByteArray pending;
    while (!FStop && NowMs() < FDeadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        pending.append(buffer, got);
        // TCP keeps no line borders: one read can hold several lines or part of one. Each full
        // line is taken out, and the rest waits in pending for the next read.
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            if (!Answer(fd, line))
                return;
        }
    }
}

bool TCddbServer::Answer(int fd, const QByteArray& line) {
    const QList<QByteArray> words = line.simplified().split(' ');
    const QByteArray first = words.value(0).toLower(), second = words.value(1).toLower();
    QString command;
    QByteArray reply;
    if (first == "cddb" && second == "hello") {
        command = "hello", reply = FScript.Hello;
    } else if (first == "cddb" && second == "query") {
        command = "query", reply = FScript.Query;
    } else if (first == "cddb" && second == "read") {
        command = "read";
        // Only the client's words are lower-cased, so the keys in Reads have to be lower case in
        // both parts: "cddb read Rock 940A2B0C" looks for "rock 940a2b0c".
        const auto it = FScript.Reads.find(words.value(2).toLower() + " " + words.value(3).toLower());
        reply = it == FScript.Reads.end() ? FScript.ReadOther : it->second;
    } else if (first == "proto") {
        command = "proto", reply = FScript.Proto;
    } else if (first == "sites") {
        command = "sites", reply = FScript.Sites;
    } else if (first == "quit") {
        command = "quit", reply = FScript.Quit;
    } else {
        command = "other", reply = CddbLine("500 Unrecognized command.");
    }
    // Noted before the reply is sent, so a client that has its reply already finds the command
    // counted; a stalled one is counted as well.
    Note(command, line);
    if (FScript.Stall.contains(command))
        return true;
    return Send(fd, reply) && command != "quit";
}

bool TCddbServer::Send(int fd, const QByteArray& reply) {
    qsizetype at = 0;
    while (at < reply.size()) {
        qsizetype size = reply.size() - at;
        if (FScript.MaxSegment > 0) {
            // The generator starts from a fixed value, so the same sends give the same cuts. With
            // MinSegment 2 and MaxSegment 5 span is 4, the remainder 0 to 3 and the piece 2 to 5
            // bytes, or what is left if that is less. MinSegment must not exceed MaxSegment, as
            // span is a divisor; the max with 1 keeps the loop moving when MinSegment is 0.
            FRandom = FRandom * 1103515245u + 12345u;
            const int span = FScript.MaxSegment - FScript.MinSegment + 1;
            size = std::min<qsizetype>(
                size, std::max(1, FScript.MinSegment + int((FRandom >> 16) % unsigned(span))));
        }
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE,
        // which would by default end the test process. A partial write counts as a failure too.
        if (::send(fd, reply.constData() + at, size_t(size), MSG_NOSIGNAL) != ssize_t(size))
            return false;
        at += size;
        if (FScript.MaxSegment > 0 && at < reply.size())
            std::this_thread::sleep_for(std::chrono::milliseconds(FScript.PauseMs));
    }
    return true;
}

TRefusingPort::TRefusingPort() {
    sockaddr_in address;
    FSocket = LoopbackSocket(address);
    FPort = ntohs(address.sin_port);
}

TRefusingPort::~TRefusingPort() {
    ::close(FSocket);
}
