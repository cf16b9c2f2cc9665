#pragma once
// A web server on the loopback interface for the tests, in the thread that creates it: it
// answers every GET with a chosen status and body, or takes the request and never answers.
// Closing it leaves its address with nothing listening there.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>

class THttpServer : public QObject {
public:
    THttpServer();

    // The answer to every request from now on.
    void Answer(int status, const QByteArray& body);
    // Requests are read and never answered.
    void Silent();
    // Stops listening; the address then refuses connections.
    void Close();

    // The address of the path on this server ("/list/netdirect.inf").
    QString Url(const QString& path) const;
    int Requests() const { return FRequests; }

private:
    void Serve(QTcpSocket* socket);

    QTcpServer FServer;
    quint16 FPort = 0;
    bool FSilent = false;
    int FStatus = 200;
    QByteArray FBody;
    int FRequests = 0;
};
