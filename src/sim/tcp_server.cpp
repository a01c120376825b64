/*
 * Puts the simulated instrument on TCP. Listen opens one server for the main port and one for the
 * boot-loader port, and OnNewConnection gives at most one socket at a time an instrument
 * connection. Incoming bytes go to that connection and its reply is written straight back. When
 * the connection closes or the client goes, the socket is released so the next client can connect.
 */
#include "sim/tcp_server.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace benchcal::sim {

InstrumentServer::InstrumentServer(SimInstrument& instrument, QHostAddress address, QObject* parent)
    : QObject(parent), instrument_(instrument), address_(std::move(address)) {}

InstrumentServer::~InstrumentServer() = default;

bool InstrumentServer::Listen(std::string& error) {
    InstrumentPorts ports = instrument_.Ports();
    // A port of 0 lets the system choose; the port actually bound is written back, and the
    // instrument is given the final ports once both listen.
    for (int* port : {&ports.main, &ports.bootLoader}) {
        auto* server = new QTcpServer(this);
        if (!server->listen(address_, static_cast<quint16>(*port))) {
            error = "cannot listen on " + address_.toString().toStdString() + ":" + std::to_string(*port) +
                    ": " + server->errorString().toStdString();
            return false;
        }
        *port = server->serverPort();
        const int listening = *port;
        // The port is captured by value, so each server's clients are accepted on the port that
        // server listens on.
        connect(server, &QTcpServer::newConnection, this,
                [this, server, listening] { OnNewConnection(server, listening); });
        servers_.push_back(server);
    }
    instrument_.SetPorts(ports);
    return true;
}

void InstrumentServer::OnNewConnection(QTcpServer* server, int port) {
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        // While a client is connected, a new one is refused without asking the instrument;
        // otherwise Accept may still refuse by returning null.
        auto connection = client_ ? nullptr : instrument_.Accept(port);
        if (!connection) {
            // Busy with another client, or rebooting: like the GC, hang up.
            socket->disconnectFromHost();
            // The refused socket deletes itself once the hang-up completes.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        client_ = socket;
        connection_ = std::move(connection);
        connect(socket, &QTcpSocket::readyRead, this, &InstrumentServer::OnReadyRead);
        connect(socket, &QTcpSocket::disconnected, this, &InstrumentServer::OnDisconnected);
    }
}

void InstrumentServer::OnReadyRead() {
    if (!client_ || !connection_)
        return;
    const QByteArray bytes = client_->readAll();
    const std::string reply = connection_->Receive(std::string_view(bytes.constData(), bytes.size()));
    if (!reply.empty())
        client_->write(reply.data(), static_cast<qint64>(reply.size()));
    if (connection_->Closed())
        client_->disconnectFromHost();  // after the reply has gone out
}

void InstrumentServer::OnDisconnected() {
    // The connection is dropped first so that the instrument is free for the next client;
    // deleteLater is used because the socket is still emitting its signal.
    connection_.reset();
    if (client_) {
        client_->deleteLater();
        client_ = nullptr;
    }
}

}  // namespace benchcal::sim
