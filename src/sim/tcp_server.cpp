#include "sim/tcp_server.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace benchcal::sim {

InstrumentServer::InstrumentServer(SimInstrument& instrument, QHostAddress address, QObject* parent)
    : QObject(parent), instrument_(instrument), address_(std::move(address)) {}

InstrumentServer::~InstrumentServer() = default;

bool InstrumentServer::Listen(std::string& error) {
    for (int port : {instrument_.Ports().main, instrument_.Ports().bootLoader}) {
        auto* server = new QTcpServer(this);
        if (!server->listen(address_, static_cast<quint16>(port))) {
            error = "cannot listen on " + address_.toString().toStdString() + ":" + std::to_string(port) +
                    ": " + server->errorString().toStdString();
            return false;
        }
        connect(server, &QTcpServer::newConnection, this, [this, server, port] { OnNewConnection(server, port); });
        servers_.push_back(server);
    }
    return true;
}

void InstrumentServer::OnNewConnection(QTcpServer* server, int port) {
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        auto connection = client_ ? nullptr : instrument_.Accept(port);
        if (!connection) {
            // Busy with another client, or rebooting: like the GC, hang up.
            socket->disconnectFromHost();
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
    connection_.reset();
    if (client_) {
        client_->deleteLater();
        client_ = nullptr;
    }
}

}  // namespace benchcal::sim
