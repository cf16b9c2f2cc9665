/*
 * Serves plain HTTP from the event loop of its thread, so requests are answered only while that
 * thread serves events. Each connection gathers its request in a property of its socket until the
 * blank line that ends the header, then gets one reply and is closed. Answer and Silent set what
 * later requests meet.
 */
#include "support/HttpServer.h"

#include <QTcpSocket>

THttpServer::THttpServer() {
    FServer.listen(QHostAddress::LocalHost, 0);
    // Port 0 lets the system pick a free one. It is kept because the server reports 0 once closed,
    // while Url must still name the old address.
    FPort = FServer.serverPort();
    connect(&FServer, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = FServer.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Serve(socket); });
        }
    });
}

void THttpServer::Answer(int status, const QByteArray& body) {
    FSilent = false;
    FStatus = status;
    FBody = body;
}

void THttpServer::Silent() {
    FSilent = true;
}

void THttpServer::Close() {
    FServer.close();
}

QString THttpServer::Url(const QString& path) const {
    return QString("http://127.0.0.1:%1%2").arg(FPort).arg(path);
}

void THttpServer::Serve(QTcpSocket* socket) {
    // The request so far is kept on the socket until its header has ended.
    const QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n") || socket->property("served").toBool())
        return;
    // Marks the connection before replying, so bytes that arrive later are not counted as another
    // request.
    socket->setProperty("served", true);
    ++FRequests;
    if (FSilent)
        return;
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(FStatus) + " Status\r\n";
    reply += "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(FBody.size()) + "\r\n";
    reply += "Connection: close\r\n\r\n" + FBody;
    socket->write(reply);
    // Closes only after the reply still waiting in the buffer has been written.
    socket->disconnectFromHost();
}
