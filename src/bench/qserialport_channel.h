#pragma once
// The serial channel of the real bench: a QSerialPort polled without an
// event loop, so that procedures can read it from inside their waits.
#include "bench/serial_channel.h"

#include <QSerialPort>

namespace benchcal {

class QSerialPortChannel : public SerialChannel {
public:
    bool Open(const std::string& device, const SerialSettings& settings,
              std::string& error) override;
    void Close() override;
    bool IsOpen() const override;
    std::string ReadAll() override;
    bool Write(std::string_view bytes) override;
    std::string LostReason() const override { return lostReason_; }

private:
    void Lose(const QString& why);

    QSerialPort port_;
    std::string device_;
    std::string lostReason_;
};

class QSerialPortChannelFactory : public SerialChannelFactory {
public:
    std::unique_ptr<SerialChannel> Make() override;
};

// Why a device cannot be opened, in words an operator can act on: a missing
// device, a permission error with the group to join, a port in use.
std::string DescribeOpenFailure(const std::string& device, QSerialPort::SerialPortError error,
                                const std::string& systemText);

}  // namespace benchcal
