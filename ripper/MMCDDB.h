#pragma once
// The CDDB client: computes a disc's identifier from the table of contents of a CD
// reader, logs in to a CDDB server, queries the disc, lets the caller choose among
// inexact matches, reads the chosen entry and takes the disc title, artist, title and
// track titles out of it; it also fetches the server's list of sites.
//
// Everything runs in the GUI thread. Each command waits for its reply in a nested event
// loop that ends with the complete reply, the time-out (ConnectTimeOut ms), Aborted or a
// socket error, so the user interface stays live meanwhile; one exchange runs at a time.
// Failures go to OnError and, unless the handler sets Handled, are raised as EMMCDDBError.

#include "audio/chain/MMDSPObj.h"
#include "ripper/CDDBReply.h"
#include "ripper/MMCDRead.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <vector>

class QTcpSocket;

class EMMCDDBError : public EMMError {
public:
    using EMMError::EMMError;
};

struct TMMCDDBSite {
    QString SiteHost;
    int SitePort = 0;
    QString SiteLocation;
};
using TMMCDDBSites = std::vector<TMMCDDBSite>;

struct TMMCDDBMatch {
    QString MatchCategory, MatchDTitle, MatchTitle, MatchArtist, MatchDiscID;
};
using TMMCDDBMatches = std::vector<TMMCDDBMatch>;

using TMMCDDBErrorEvent = std::function<void(QObject* Sender, const QString& Msg, bool& Handled)>;
using TMMCDDBSendData = std::function<void(QObject* Sender, const QString& Msg)>;
using TMMCDDBReceivedData = std::function<void(QObject* Sender, const QString& Msg)>;
using TMMCDDBSelectMatch = std::function<void(QObject* Sender, const TMMCDDBMatches& Matches, int& Match)>;
using TMMCDDBState = std::function<void(QObject* Sender, const QString& Msg)>;

class TMMCDDB : public QObject {
public:
    // The server and port used when none is set.
    static constexpr const char* DefaultServer = "localhost";
    static constexpr int DefaultPort = 8880;
    static constexpr int MinTimeOut = 5000, MaxTimeOut = 65535;

    explicit TMMCDDB(QObject* owner = nullptr);
    ~TMMCDDB() override;

    TMMCDDBErrorEvent OnError;
    TMMCDDBSendData OnSendData;
    TMMCDDBReceivedData OnReceiveData;
    TMMCDDBSelectMatch OnSelectMatch;
    TMMCDDBState OnState;

    int Port = DefaultPort;
    QString Server = DefaultServer;
    bool UseFirstMatch = false;
    // Set by the caller while an exchange waits; the exchange then ends as aborted.
    bool Aborted = false;

    int ConnectTimeOut() const { return FTimer.interval(); }
    void SetConnectTimeOut(int value); // kept within 5,000..65,535 ms
    // The writers report values with blanks (and an e-mail without "@"); a handler that
    // sets Handled has the value stored anyway, but such a value is never sent.
    QString HostName() const { return FHostName; }
    void SetHostName(const QString& value);
    QString AppName() const { return FAppName; }
    void SetAppName(const QString& value);
    QString Revision() const { return FRevision; }
    void SetRevision(const QString& value);
    QString Email() const { return FEmail; }
    void SetEmail(const QString& value);
    TMMCDReader* CDReader() const { return FCDReader; }
    void SetCDReader(TMMCDReader* value) { FCDReader = value; }

    // Results of the last lookup.
    QString DiscID;     // 8 upper-case hexadecimal digits
    int TrackCount = 0; // the tracks counted for the identifier
    QString CDDBDiscTitle, CDDBTitle, CDDBArtist, CDDBCategory;
    int CDDBEntryRevision = 0;
    QStringList TrackTitles, ExtTrackData;
    TMMCDDBSites SiteList;
    TMMCDDBMatches MatchList;

    // The whole lookup; an empty DiscID or Query is computed from the reader's disc.
    void QueryDisc(const QString& aDiscID, const QString& aQuery, QString& Result, bool CloseAfter);
    void QueryDiscAndClose(QString& Result);
    // The number of sites fetched into SiteList; 0 on failure.
    int GetSites();
    void ClearResults();
    // Whether the socket is open (or opening).
    bool Connected() const;

    // The steps of the exchanges.
    bool Connect();
    // 1 reply received, -1 timed out, -2 aborted, 0 nothing sent or the connection lost.
    int SendCommand(const QString& Text);
    bool Hello();
    // The identifier, also kept in DiscID; empty when the disc could not be read (reported).
    QString ComputeDiscId();
    QString BuildQuery();
    QString SendQuery(const QString& Query);
    QString ReadEntry(const QString& Category, const QString& aDiscID);
    QString QuerySites();
    void Disconnect();

    // The parsers of the replies.
    static TMMCDDBMatch ParseQueryMatch(const QString& Reply);
    void ParseMatches(const QString& Reply);
    void ParseEntry(const QString& Reply, QString& Result);
    void ParseSites(const QString& Reply);
    // The values of every line that starts with Key, joined; those lines leave Text.
    static QString ExtractKeyValues(QString& Text, const QString& Key);
    // Characters that may not stand in a file name become blanks.
    static QString SafeFileText(const QString& Text);
    // "Artist / Title" (or "Artist - Title") into its two parts; without a separator
    // both are the whole title.
    static void SplitDiscTitle(const QString& DTitle, QString& Artist, QString& Title);

private:
    enum class TWait { Reply, TimedOut, Aborted, Lost };

    void ReportError(const QString& Msg);
    void ReportSent(const QString& Text);
    void ReportState(const QString& Msg);
    void CheckProperty(const QString& Name, const QString& Value);
    TWait Wait(bool Command);
    void SwitchOff();
    void OnSocketRead();
    void OnSocketError();
    void OnTimeOut();
    QString ReplyText(int SendResult, const QString& Timeout, const QString& Abort) const;
    void ReadMatch(const QString& Category, const QString& aDiscID, QString& Result);
    void QueryReply(const QString& Reply, QString& Result);

    QString FHostName, FAppName, FRevision = "1.0", FEmail;
    QPointer<TMMCDReader> FCDReader;
    QTcpSocket* FSocket = nullptr;
    QTimer FTimer;
    TCDDBReply FReply;
    std::vector<std::uint32_t> FTrackStarts; // frames, of the counted tracks
    std::uint32_t FTotalSeconds = 0;
    int FGreetingCode = 0;
    bool FLoggedIn = false;
    bool FWaiting = false, FTimedOut = false, FLost = false;
    bool FBusy = false;
};
