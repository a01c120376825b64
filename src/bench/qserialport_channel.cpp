#include "bench/qserialport_channel.h"

#include <QByteArray>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace benchcal {

namespace {

// Enough for every reply the meters give; more in one poll means a device
// that streams without pause, and the rest waits for the next poll.
constexpr int kMaxReadsPerPoll = 64;
// A few bytes to a serial port leave at once; a port that takes longer is stuck.
constexpr int kWriteTimeoutMs = 1000;
// The flow meters stream all session long and the event loop reads them
// between readings: keep at most this much of what nobody has asked for.
constexpr qint64 kReadBufferBytes = 64 * 1024;

QSerialPort::Parity ToParity(char parity) {
    switch (parity) {
    case 'E': return QSerialPort::EvenParity;
    case 'O': return QSerialPort::OddParity;
    case 'M': return QSerialPort::MarkParity;
    case 'S': return QSerialPort::SpaceParity;
    default: return QSerialPort::NoParity;
    }
}

QSerialPort::DataBits ToDataBits(int bits) {
    switch (bits) {
    case 5: return QSerialPort::Data5;
    case 6: return QSerialPort::Data6;
    case 7: return QSerialPort::Data7;
    default: return QSerialPort::Data8;
    }
}

#ifdef Q_OS_UNIX
// The group that owns the device: the one the user must belong to.
std::string OwningGroup(const std::string& device) {
    struct stat info {};
    if (::stat(device.c_str(), &info) != 0)
        return "dialout";
    struct group entry {};
    struct group* found = nullptr;
    char buffer[1024];
    if (::getgrgid_r(info.st_gid, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr)
        return "dialout";
    return found->gr_name;
}

bool AccessDenied(const std::string& device) {
    return ::access(device.c_str(), R_OK | W_OK) != 0 && errno == EACCES;
}

// A hung-up terminal (the adapter unplugged, the far end of a pseudo-terminal
// closed) reads as an endless end of file; poll tells it apart.
bool HungUp(int fd) {
    struct pollfd pfd {fd, POLLIN, 0};
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}
#endif

}  // namespace

std::string DescribeOpenFailure(const std::string& device, QSerialPort::SerialPortError error,
                                const std::string& systemText) {
    const std::string head = "Device " + device + ": ";
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return head + "the device does not exist (adapter unplugged or wrong device name).";
    case QSerialPort::PermissionError:
#ifdef Q_OS_UNIX
        if (AccessDenied(device)) {
            const std::string group = OwningGroup(device);
            return head + "permission denied. Add the user to the group \"" + group +
                   "\" (usermod -a -G " + group + " USER) and log in again.";
        }
#endif
        return head + "the port is already in use by another program.";
    default:
        return head + systemText;
    }
}

bool QSerialPortChannel::Open(const std::string& device, const SerialSettings& settings,
                              std::string& error) {
    Close();
    device_ = device;
    lostReason_.clear();
    port_.setPortName(QString::fromStdString(device));
    port_.setBaudRate(settings.baud);
    port_.setParity(ToParity(settings.parity));
    port_.setDataBits(ToDataBits(settings.dataBits));
    port_.setStopBits(settings.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    port_.setReadBufferSize(kReadBufferBytes);
    if (port_.open(QIODevice::ReadWrite)) {
        port_.clearError();
        return true;
    }
    error = DescribeOpenFailure(device, port_.error(), port_.errorString().toStdString());
    port_.clearError();
    return false;
}

void QSerialPortChannel::Close() {
    if (port_.isOpen())
        port_.close();
    port_.clearError();
}

bool QSerialPortChannel::IsOpen() const { return port_.isOpen(); }

void QSerialPortChannel::Lose(const QString& why) {
    lostReason_ = "Device " + device_ + ": the device went away (" + why.toStdString() + ").";
    Close();
}

std::string QSerialPortChannel::ReadAll() {
    if (!port_.isOpen())
        return {};
    for (int i = 0; i < kMaxReadsPerPoll && port_.waitForReadyRead(0); ++i) {
    }
    const QByteArray bytes = port_.readAll();
    if (port_.error() == QSerialPort::ResourceError) {
        Lose(port_.errorString());
    } else {
        port_.clearError();
#ifdef Q_OS_UNIX
        if (HungUp(static_cast<int>(port_.handle())))
            Lose("hung up");
#endif
    }
    return bytes.toStdString();
}

bool QSerialPortChannel::Write(std::string_view bytes) {
    if (!port_.isOpen())
        return false;
    const qint64 queued = port_.write(bytes.data(), static_cast<qint64>(bytes.size()));
    bool sent = queued == static_cast<qint64>(bytes.size());
    while (sent && port_.bytesToWrite() > 0)
        sent = port_.waitForBytesWritten(kWriteTimeoutMs);
    if (!sent) {
        if (port_.error() == QSerialPort::ResourceError)
            Lose(port_.errorString());
        else
            port_.clear(QSerialPort::Output);
        port_.clearError();
    }
    return sent;
}

std::unique_ptr<SerialChannel> QSerialPortChannelFactory::Make() {
    return std::make_unique<QSerialPortChannel>();
}

}  // namespace benchcal
