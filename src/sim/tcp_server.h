#pragma once
// The simulated instrument on TCP: one listening socket per port (the
// normal port and the boot-loader port), one client at a time. A client
// that vanishes, even in the middle of a frame, leaves the bench running.
#include "sim/instrument.h"

#include <QHostAddress>
#include <QObject>

#include <memory>
#include <string>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace benchcal::sim {

class InstrumentServer : public QObject {
    Q_OBJECT
public:
    InstrumentServer(SimInstrument& instrument, QHostAddress address, QObject* parent = nullptr);
    ~InstrumentServer() override;

    // False with the reason when a port cannot be listened on.
    bool Listen(std::string& error);

private:
    void OnNewConnection(QTcpServer* server, int port);
    void OnReadyRead();
    void OnDisconnected();

    SimInstrument& instrument_;
    QHostAddress address_;
    std::vector<QTcpServer*> servers_;
    QTcpSocket* client_ = nullptr;
    std::unique_ptr<InstrumentConnection> connection_;
};

}  // namespace benchcal::sim
