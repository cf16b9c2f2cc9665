/*
 * Runs a CDDB lookup or a site list fetch as a chain of blocking steps: connect, log in, send a
 * command, parse the reply into the public result fields. Each step goes through Wait, which spins
 * an event loop while the socket and timer slots fill FReply or set the flags that end it. Because
 * other code can run during that loop, FBusy and FWaiting turn away a second exchange. Failures of
 * the connection are written as replies with a three-digit code, so that one switch handles them
 * together with the server's own answers. SwitchOff is the common way out and also forgets the
 * login.
 */
#include "ripper/MMCDDB.h"

#include "ripper/MMCDATyp.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTcpSocket>
#include <algorithm>
#include <initializer_list>
#include <span>
#include <utility>

namespace {

const QString CRLF = "\r\n";

// Takes the first word off the text (blanks before it go too).
QString TakeWord(QString& text) {
    qsizetype from = 0;
    while (from < text.size() && text[from].isSpace())
        ++from;
    qsizetype to = from;
    while (to < text.size() && !text[to].isSpace())
        ++to;
    QString word = text.mid(from, to - from);
    text.remove(0, to);
    return word;
}

// The lines of a list reply between its first line and the closing ".".
QStringList ListBody(const QString& reply) {
    QStringList lines;
    const QStringList all = reply.split('\n');
    for (qsizetype i = 1; i < all.size(); ++i) {
        QString line = all[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (line == ".")
            break;
        lines << line;
    }
    return lines;
}

// A match from "category discid disc title".
TMMCDDBMatch MatchOf(QString text) {
    TMMCDDBMatch match;
    // The order of these calls matters, since TakeWord removes what it returns: after category and
    // disc ID, only the title is left in text.
    match.MatchCategory = TakeWord(text);
    match.MatchDiscID = TakeWord(text);
    match.MatchDTitle = text.trimmed();
    TMMCDDB::SplitDiscTitle(match.MatchDTitle, match.MatchArtist, match.MatchTitle);
    return match;
}

// Where a line starting with key begins, from `from` on; -1 when none.
qsizetype FindKey(const QString& text, const QString& key, qsizetype from = 0) {
    // A hit in the middle of a line is passed over, so a title that happens to contain "TTITLE1="
    // is not taken for that key. Testing at == 0 first keeps text[at - 1] inside the string.
    for (qsizetype at = text.indexOf(key, from); at >= 0; at = text.indexOf(key, at + 1))
        if (at == 0 || text[at - 1] == '\n')
            return at;
    return -1;
}

// A value that can go into a command line as one word: no blank, no control character.
bool OneWord(const QString& value) {
    // Line breaks count as blanks here, so a value cannot end the command line early. An empty
    // value passes.
    return std::none_of(value.begin(), value.end(), [](QChar c) {
        return c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
}

// Marks one exchange as running for as long as it lives.
struct TExchange {
    explicit TExchange(bool& busy) : Busy(busy) { Busy = true; }
    // Clearing the flag in the destructor covers early returns and exceptions alike; otherwise one
    // failed lookup would block all later ones.
    ~TExchange() { Busy = false; }
    bool& Busy;
};

// 485 gives 4 + 8 + 5 = 17, and 0 gives 0.
unsigned DigitSum(unsigned value) {
    unsigned sum = 0;
    for (; value > 0; value /= 10)
        sum += value % 10;
    return sum;
}

} // namespace

TMMCDDB::TMMCDDB(QObject* owner) : QObject(owner) {
    FTimer.setSingleShot(true);
    FTimer.setInterval(30000);
    connect(&FTimer, &QTimer::timeout, this, &TMMCDDB::OnTimeOut);
}

TMMCDDB::~TMMCDDB() = default;

void TMMCDDB::SetConnectTimeOut(int value) {
    FTimer.setInterval(std::clamp(value, MinTimeOut, MaxTimeOut));
}

void TMMCDDB::CheckProperty(const QString& Name, const QString& Value) {
    if (Value.contains(' '))
        ReportError("No spaces allowed in " + Name);
}

void TMMCDDB::SetHostName(const QString& value) {
    CheckProperty("HostName", value);
    FHostName = value;
}

void TMMCDDB::SetAppName(const QString& value) {
    CheckProperty("AppName", value);
    FAppName = value;
}

void TMMCDDB::SetRevision(const QString& value) {
    CheckProperty("Revision", value);
    FRevision = value;
}

void TMMCDDB::SetEmail(const QString& value) {
    CheckProperty("Email", value);
    if (!value.isEmpty() && !value.contains('@'))
        ReportError("Invalid Email address");
    FEmail = value;
}

void TMMCDDB::ReportError(const QString& Msg) {
    // The handler runs first, then the connection is dropped, then the exception is raised if
    // nobody took the error. Callers therefore set their result text before calling, and go on
    // after the call only when the handler set Handled.
    bool handled = false;
    if (OnError)
        OnError(this, Msg, handled);
    SwitchOff();
    if (!handled)
        throw EMMCDDBError(Msg.toStdString());
}

void TMMCDDB::ReportSent(const QString& Text) {
    if (OnSendData)
        OnSendData(this, TCDDBReply::FirstLine(Text));
}

void TMMCDDB::ReportState(const QString& Msg) {
    if (OnState)
        OnState(this, Msg);
}

bool TMMCDDB::Connected() const {
    // A socket still looking up the host or connecting counts as connected too.
    return FSocket && FSocket->state() != QAbstractSocket::UnconnectedState;
}

void TMMCDDB::SwitchOff() {
    if (FSocket)
        FSocket->abort();
    FLoggedIn = false;
    // Ends a running Wait, which would otherwise sit on a closed socket until the time-out.
    if (FWaiting)
        FLost = true;
}

void TMMCDDB::OnSocketRead() {
    // The bytes are taken off the socket even when nobody waits, so that late data of an earlier
    // exchange does not become the start of the next reply.
    const QByteArray bytes = FSocket->readAll();
    if (!FWaiting)
        return;
    const QStringList lines = FReply.Append(bytes);
    for (const QString& line : lines)
        if (OnReceiveData)
            OnReceiveData(this, line);
    if (FReply.Overflow())
        SwitchOff();
}

void TMMCDDB::OnSocketError() {
    // An error after the full reply is no loss, for instance when the server closes the connection
    // right after answering.
    if (FWaiting && !FReply.Complete())
        FLost = true;
}

void TMMCDDB::OnTimeOut() {
    if (!FWaiting)
        return;
    // SwitchOff also sets FLost while waiting; Wait tests FTimedOut before it, so the outcome is
    // still a time-out.
    FTimedOut = true;
    SwitchOff();
}

TMMCDDB::TWait TMMCDDB::Wait(bool Command) {
    // FReply must be cleared before the call: a complete reply left from the last command would
    // end the wait at once. Aborted is not reset here, so an abort requested between two steps
    // also stops the next one.
    FTimedOut = FLost = false;
    FWaiting = true;
    FTimer.start();
    QEventLoop loop;
    const auto stopped = [&] {
        return FReply.Complete() || FTimedOut || FLost || Aborted ||
               (Command && QCoreApplication::closingDown());
    };
    // Sleeps until an event arrives, then tests again. The socket slots, the timer and whatever
    // sets Aborted all run inside this call.
    while (!stopped())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    FTimer.stop();
    FWaiting = false;
    // A complete reply wins even if the time-out or an abort came in the same round of events.
    if (FReply.Complete())
        return TWait::Reply;
    if (FTimedOut)
        return TWait::TimedOut;
    if (FLost)
        return TWait::Lost;
    return TWait::Aborted;
}

bool TMMCDDB::Connect() {
    // Reached when an event handler calls in during a wait; a second wait would share the flags
    // and the reply with the first.
    if (FWaiting)
        return false;
    if (!FSocket) {
        FSocket = new QTcpSocket(this);
        connect(FSocket, &QTcpSocket::readyRead, this, &TMMCDDB::OnSocketRead);
        connect(FSocket, &QTcpSocket::errorOccurred, this, &TMMCDDB::OnSocketError);
    }
    // An open connection is kept with its greeting code and login, so no new greeting is waited
    // for.
    if (Connected()) {
        ReportSent("Socket was already open");
        return true;
    }
    ReportState("Finding Host...");
    const QString server = Server.isEmpty() ? QString(DefaultServer) : Server;
    const int port = Port == 0 ? DefaultPort : Port;
    ReportSent(QString("Connecting to: %1 Port: %2").arg(server).arg(port) + CRLF);
    // The server speaks first: its greeting is collected like the reply to a command, so the old
    // reply and login state must go before the connection starts.
    FReply.Clear();
    FGreetingCode = 0;
    FLoggedIn = false;
    // Checked before the cast to quint16, which would wrap 65536 to 0.
    if (port < 0 || port > 65535)
        return false;
    try {
        FSocket->connectToHost(server, quint16(port));
        // One time-out covers finding the host, connecting and the greeting together.
        if (Wait(false) != TWait::Reply) {
            SwitchOff();
            return false;
        }
    } catch (...) {
        SwitchOff();
        throw;
    }
    FGreetingCode = FReply.Code();
    return true;
}

int TMMCDDB::SendCommand(const QString& Text) {
    // Opens the connection when needed but does not log in; the caller sees to Hello.
    if (FWaiting || (!Connected() && !Connect()))
        return 0;
    if (Text.isEmpty() || !Connected())
        return 0;
    FReply.Clear();
    ReportSent(Text);
    FSocket->write(Text.toUtf8());
    switch (Wait(true)) {
    case TWait::Reply:
        return 1;
    case TWait::TimedOut:
        // OnTimeOut has already closed the socket, unlike the abort below.
        return -1;
    case TWait::Aborted:
        SwitchOff();
        return -2;
    case TWait::Lost:
        SwitchOff();
        break;
    }
    return 0;
}

QString TMMCDDB::ReplyText(int SendResult, const QString& Timeout, const QString& Abort) const {
    // The made-up replies start with a code like real ones, so TCDDBReply::CodeOf can sort them.
    // FReply is read only for result 1, as in the other cases it may hold part of a reply.
    switch (SendResult) {
    case 1:
        return FReply.Text();
    case -1:
        return Timeout;
    case -2:
        return Abort;
    default:
        return "000 Failure to Connect";
    }
}

bool TMMCDDB::Hello() {
    // These checks throw directly without asking OnError, so a handler cannot wave them through.
    if (FEmail.isEmpty())
        throw EMMCDDBError("Need an email address");
    if (!FEmail.contains('@') || !OneWord(FEmail))
        throw EMMCDDBError("Invalid email address");
    // Without a host name of its own the login uses the part of the e-mail address after "@".
    const QString host = FHostName.isEmpty() ? FEmail.mid(FEmail.indexOf('@') + 1) : FHostName;
    // The setters may have stored a value with blanks when a handler took the error, and a blank
    // would shift the words of the hello command.
    for (const auto& [name, value] :
         {std::pair<const char*, QString>{"HostName", host}, {"AppName", FAppName}, {"Revision", FRevision}})
        if (!OneWord(value))
            throw EMMCDDBError(QString("No spaces allowed in %1").arg(name).toStdString());
    ReportState("Logging in...");
    // A server that refused the connection in its greeting is not asked.
    if (FGreetingCode != 200 && FGreetingCode != 201)
        return false;
    if (SendCommand(QString("cddb hello %1 %2 %3 %4").arg(FEmail, host, FAppName, FRevision) + CRLF) != 1)
        return false;
    const int code = FReply.Code();
    FLoggedIn = code == 200 || code == 402; // 402: already logged in
    return FLoggedIn;
}

QString TMMCDDB::ComputeDiscId() {
    if (!FCDReader)
        throw EMMCDDBError("Not connected to CDReader");
    bool ready = false;
    try {
        // A reader that throws here is treated as one that is not ready.
        ready = FCDReader->IsReady();
    } catch (const EMMCDDAError&) {
    }
    if (!ready) {
        ReportError("Device is not ready");
        return {};
    }
    if (!FCDReader->ReadDiscTOC()) {
        ReportError("Unable to read CD directory");
        return {};
    }
    const TCddaTrackList& toc = FCDReader->TrackList();
    const auto tracks = std::span(toc.Entries).first(std::min<std::size_t>(toc.Count, toc.Entries.size()));
    // On a mixed disc only the type 1 tracks count; a disc without any counts all its tracks.
    const bool audio = std::any_of(tracks.begin(), tracks.end(), [](const auto& e) { return e.Type == 1; });
    unsigned n = 0;
    std::uint64_t frames = 0;
    FTrackStarts.clear();
    for (const TCddaTrackEntry& e : tracks) {
        if (audio && e.Type != 1)
            continue;
        n += DigitSum(MSFToSeconds(e.Start));
        FTrackStarts.push_back(MSFToFrames(e.Start));
        frames += MSFToFrames(e.Length);
    }
    TrackCount = int(FTrackStarts.size());
    FTotalSeconds = std::uint32_t(frames / 75);
    // Digit sum in the top byte, seconds in the middle two, track count in the lowest. Starts at
    // 2, 250 and 485 seconds give 2 + 7 + 17 = 26 (1A); with 750 seconds in all (2EE) and 3 tracks
    // the identifier is 1A02EE03.
    const std::uint32_t id = ((n % 255) << 24) ^ (FTotalSeconds << 8) ^ std::uint32_t(TrackCount);
    DiscID = QString::asprintf("%08X", id);
    return DiscID;
}

QString TMMCDDB::BuildQuery() {
    if (DiscID.isEmpty() && ComputeDiscId().isEmpty())
        return {};
    // The order is identifier, track count, the start of each track in frames, total seconds:
    // "cddb query 1A02EE03 3 150 18750 36375 750" for that same disc.
    QString query = QString("cddb query %1 %2").arg(DiscID).arg(TrackCount);
    for (const std::uint32_t start : FTrackStarts)
        query += ' ' + QString::number(start);
    return query + ' ' + QString::number(FTotalSeconds);
}

QString TMMCDDB::SendQuery(const QString& Query) {
    ReportState("Querying database...");
    return ReplyText(SendCommand(Query + CRLF), "600 Timeout", "700 Abort");
}

QString TMMCDDB::ReadEntry(const QString& Category, const QString& aDiscID) {
    ReportState("Retrieving data...");
    return ReplyText(SendCommand(QString("cddb read %1 %2").arg(Category, aDiscID) + CRLF), "600 Timeout",
                     "700 Abort");
}

QString TMMCDDB::QuerySites() {
    ReportState("Asking for server list...");
    const QString reply = ReplyText(SendCommand("sites" + CRLF), "600 Timeout", "700 Abort");
    switch (TCDDBReply::CodeOf(reply)) {
    case 210:
        // The full reply is parsed into SiteList here, as the caller gets only a status line back.
        ParseSites(reply);
        return "210 Ok, site information follows.";
    case 401:
        return "401 No site information available.";
    default:
        return TCDDBReply::FirstLine(reply);
    }
}

void TMMCDDB::Disconnect() {
    if (!Connected())
        return;
    ReportState("Disconnecting...");
    ReportSent("quit" + CRLF);
    FSocket->write("quit\r\n");
    // Pushes "quit" out before SwitchOff aborts the socket, since an abort discards what is still
    // buffered. No answer is awaited.
    FSocket->flush();
    FReply.Clear();
    FSocket->disconnectFromHost();
    SwitchOff();
}

void TMMCDDB::ClearResults() {
    // DiscID, TrackCount, CDDBEntryRevision and SiteList are left as they are.
    TrackTitles.clear();
    MatchList.clear();
    ExtTrackData.clear();
    CDDBDiscTitle.clear();
    CDDBTitle.clear();
    CDDBArtist.clear();
    CDDBCategory.clear();
}

void TMMCDDB::QueryDiscAndClose(QString& Result) {
    QueryDisc({}, {}, Result, true);
}

void TMMCDDB::QueryDisc(const QString& aDiscID, const QString& aQuery, QString& Result, bool CloseAfter) {
    Result.clear();
    // A call made from a handler during a running exchange returns with an empty Result and
    // reports nothing.
    if (FBusy || FWaiting)
        return;
    const TExchange exchange(FBusy);
    Aborted = false;
    ClearResults();
    try {
        DiscID = aDiscID.isEmpty() ? ComputeDiscId() : aDiscID;
        if (DiscID.isEmpty())
            return;
        if (!Connected() && !Connect()) {
            // Cancelling is not an error: Result tells of it, but OnError is not called and
            // nothing is thrown.
            if (Aborted) {
                Result = "700 User Abort";
            } else {
                Result = "000 Failure to Connect";
                ReportError(Result);
            }
            return;
        }
        // After a lookup that left the connection open the login still holds and Hello is skipped;
        // SwitchOff clears it with the connection.
        if (!FLoggedIn && !Hello()) {
            if (Aborted) {
                Result = "700 User Abort";
                SwitchOff();
            } else {
                Result = "431 Handshake not successful, closing connection";
                ReportError(Result);
            }
            return;
        }
        const QString query = aQuery.isEmpty() ? BuildQuery() : aQuery;
        if (!query.isEmpty())
            QueryReply(SendQuery(query), Result);
        if (CloseAfter)
            Disconnect();
    } catch (...) {
        SwitchOff();
        throw;
    }
}

void TMMCDDB::QueryReply(const QString& Reply, QString& Result) {
    const auto fail = [&](const QString& text, const QString& report) {
        // Result comes first because ReportError may throw.
        Result = text;
        ReportError(report);
    };
    switch (TCDDBReply::CodeOf(Reply)) {
    case 200: {
        const TMMCDDBMatch match = ParseQueryMatch(Reply);
        ReadMatch(match.MatchCategory, match.MatchDiscID, Result);
        break;
    }
    case 211: {
        ParseMatches(Reply);
        if (MatchList.empty()) {
            Result = "202 No exact match";
            break;
        }
        int index = 0;
        if (!UseFirstMatch && OnSelectMatch) {
            // -1 stands for no choice. If the handler leaves it, the lookup ends with an empty
            // Result and MatchList stays filled; without a handler, or with UseFirstMatch, entry 0
            // is read.
            index = -1;
            OnSelectMatch(this, MatchList, index);
        }
        if (index < 0 || index >= int(MatchList.size()))
            break;
        // A copy, because ReadMatch waits in an event loop during which other code can reach the
        // public MatchList.
        const TMMCDDBMatch chosen = MatchList[std::size_t(index)];
        ReadMatch(chosen.MatchCategory, chosen.MatchDiscID, Result);
        MatchList.clear();
        break;
    }
    case 202:
        fail("202 No exact match", "202 No exact match");
        break;
    case 403:
        fail("403 Database entry Is corrupt", "403 Database entry Is corrupt");
        break;
    case 409:
        fail("409 No handshake", "409 No handshake");
        break;
    case 600:
        fail(Reply, "Timeout");
        break;
    case 700:
        Result = Reply;
        break;
    default: // the connection lost, or a code the lookup does not know
        fail(TCDDBReply::FirstLine(Reply), TCDDBReply::FirstLine(Reply));
        break;
    }
}

void TMMCDDB::ReadMatch(const QString& Category, const QString& aDiscID, QString& Result) {
    ParseEntry(ReadEntry(Category, aDiscID), Result);
}

TMMCDDBMatch TMMCDDB::ParseQueryMatch(const QString& Reply) {
    QString rest = TCDDBReply::FirstLine(Reply);
    TakeWord(rest); // the code
    return MatchOf(rest);
}

void TMMCDDB::ParseMatches(const QString& Reply) {
    MatchList.clear();
    for (const QString& line : ListBody(Reply)) {
        TMMCDDBMatch match = MatchOf(line);
        if (!match.MatchDiscID.isEmpty())
            MatchList.push_back(std::move(match));
    }
}

void TMMCDDB::ParseEntry(const QString& Reply, QString& Result) {
    Result.clear();
    if (Reply.startsWith("600")) {
        Result = "600 Timeout";
        ReportError("Timeout");
        return;
    }
    if (Reply.startsWith("700")) {
        Result = "700 Abort";
        return;
    }
    if (TCDDBReply::CodeOf(Reply) != 210) { // the server's refusal, or the connection lost
        Result = TCDDBReply::FirstLine(Reply);
        ReportError(Result);
        return;
    }
    // ExtractKeyValues cuts out the lines it reads, so it works on a copy of the reply.
    QString text = Reply;
    // Skips the code and its blank: "210 rock 1A02EE03" gives "rock".
    CDDBCategory = TCDDBReply::FirstLine(text).mid(4).section(' ', 0, 0);
    CDDBEntryRevision = 0;
    static const QRegularExpression revision(R"(# Revision:\s*(\d+))");
    if (const auto m = revision.match(text); m.hasMatch())
        CDDBEntryRevision = m.captured(1).toInt();
    CDDBDiscTitle = ExtractKeyValues(text, "DTITLE=");
    SplitDiscTitle(CDDBDiscTitle, CDDBArtist, CDDBTitle);
    CDDBArtist = SafeFileText(CDDBArtist);
    CDDBTitle = SafeFileText(CDDBTitle);
    // Titles are numbered from 0, and the first number not found ends the list, so TrackTitles has
    // no gaps.
    for (int n = 0;; ++n) {
        const QString key = QString("TTITLE%1=").arg(n);
        if (FindKey(text, key) < 0)
            break;
        TrackTitles << SafeFileText(ExtractKeyValues(text, key));
    }
    for (int n = 0;; ++n) {
        const QString key = QString("EXTT%1=").arg(n);
        if (FindKey(text, key) < 0)
            break;
        ExtTrackData << ExtractKeyValues(text, key);
    }
    // Result holds the disc title, the number of tracks and then the titles, one to a line. The
    // disc title keeps its "/" here, while CDDBArtist, CDDBTitle and the track titles have gone
    // through SafeFileText.
    Result = CDDBDiscTitle + CRLF + QString::number(TrackTitles.size());
    for (const QString& title : std::as_const(TrackTitles))
        Result += CRLF + title;
}

void TMMCDDB::ParseSites(const QString& Reply) {
    // After host and port a sites line may give the site's latitude and longitude.
    static const QRegularExpression coordinate(R"(^[NSEW]\d+(\.\d+)?$)");
    SiteList.clear();
    for (QString rest : ListBody(Reply)) {
        TMMCDDBSite site;
        site.SiteHost = TakeWord(rest);
        if (site.SiteHost.isEmpty())
            continue;
        bool number = false;
        site.SitePort = TakeWord(rest).toInt(&number);
        if (!number)
            site.SitePort = 0;
        // Looks one word ahead on a copy and moves rest on only when that word is a coordinate:
        // "N037.21 W121.55 San Jose" leaves "San Jose". At the end of the line TakeWord returns an
        // empty word, which does not match and stops the loop.
        for (QString probe = rest; coordinate.match(TakeWord(probe)).hasMatch(); rest = probe) {
        }
        site.SiteLocation = rest.trimmed();
        SiteList.push_back(site);
    }
}

QString TMMCDDB::ExtractKeyValues(QString& Text, const QString& Key) {
    QString value;
    // Long values are spread over several lines with the same key: "DTITLE=Long ar" and
    // "DTITLE=tist" join to "Long artist". After a removal the next line begins at the same
    // position, so the search goes on from there.
    for (qsizetype at = FindKey(Text, Key); at >= 0; at = FindKey(Text, Key, at)) {
        qsizetype end = Text.indexOf('\n', at);
        if (end < 0)
            end = Text.size();
        value += Text.mid(at + Key.size(), end - at - Key.size());
        // Takes the line break along; the minimum covers a last line that has none.
        Text.remove(at, std::min(end + 1, Text.size()) - at);
    }
    return value.remove('\r');
}

QString TMMCDDB::SafeFileText(const QString& Text) {
    static const QString unsafe = "\"*./:<>?\\|";
    QString safe = Text;
    for (QChar& c : safe)
        if (unsafe.contains(c))
            c = ' ';
    return safe;
}

void TMMCDDB::SplitDiscTitle(const QString& DTitle, QString& Artist, QString& Title) {
    // The first "/" is preferred, and " - " with its blanks is looked for only when there is none,
    // so a hyphen inside a word does not split the title.
    qsizetype at = DTitle.indexOf('/');
    qsizetype length = 1;
    if (at < 0) {
        at = DTitle.indexOf(" - ");
        length = 3;
    }
    if (at < 0) {
        Artist = Title = DTitle;
        return;
    }
    Artist = DTitle.left(at).trimmed();
    Title = DTitle.mid(at + length).trimmed();
}

int TMMCDDB::GetSites() {
    if (FBusy || FWaiting)
        return 0;
    const TExchange exchange(FBusy);
    Aborted = false;
    SiteList.clear();
    try {
        // An open connection is used again, but Hello is sent each time; the server's 402 for a
        // repeated login counts as success.
        if (!Connect()) {
            if (!Aborted)
                ReportError("000 Failure to Connect");
            return 0;
        }
        if (!Hello()) {
            if (Aborted)
                SwitchOff();
            else
                ReportError("431 Handshake not successful, closing connection");
            return 0;
        }
        const QString result = QuerySites();
        const bool listed = result.startsWith("210");
        // Taking leave comes before the error report, which may throw and would otherwise skip the
        // "quit".
        Disconnect();
        if (!listed && !result.startsWith("700"))
            ReportError(result.startsWith("600") ? QString("Timeout") : result);
        // Reached after a failed fetch only when it was aborted or a handler took the error.
        return listed ? int(SiteList.size()) : 0;
    } catch (...) {
        SwitchOff();
        throw;
    }
}
