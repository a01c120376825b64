#include "loopback_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace benchcal::testing {

namespace {

using Clock = std::chrono::steady_clock;

int BoundSocket(sockaddr_in& address) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("socket failed");
    }
    // The port is left at zero so bind lets the kernel pick a free one; getsockname then writes
    // the chosen port back into address.
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(LoopbackPeer::kLoopbackAddress);
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(fd);
        throw std::runtime_error("bind failed");
    }
    return fd;
}

bool WaitReadable(int fd, Clock::time_point deadline) {
    // Rounds up, so 0.4 ms still left becomes a 1 ms poll instead of 0, which would return without
    // waiting.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
        return false;
    }
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, static_cast<int>(left.count())) > 0;
}

}  // namespace

LoopbackPeer::LoopbackPeer() {
    sockaddr_in address{};
    listener_ = BoundSocket(address);
    if (::listen(listener_, 4) != 0) {
        ::close(listener_);
        throw std::runtime_error("listen failed");
    }
    port_ = ntohs(address.sin_port);
}

LoopbackPeer::~LoopbackPeer() {
    for (const int fd : connections_) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    ::close(listener_);
}

bool LoopbackPeer::Accept(std::chrono::milliseconds wait) {
    // Waits for a pending connection first, so accept4 itself does not block.
    if (!WaitReadable(listener_, Clock::now() + wait)) {
        return false;
    }
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    connections_.push_back(fd);
    return true;
}

int LoopbackPeer::Connection(std::size_t index) const {
    if (connections_.empty()) {
        throw std::logic_error("no connection accepted");
    }
    return connections_.at(index == npos ? connections_.size() - 1 : index);
}

void LoopbackPeer::Send(std::string_view bytes) {
    const int fd = Connection(npos);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the buffer, hence the loop; MSG_NOSIGNAL makes a write to a
        // closed connection fail instead of raising SIGPIPE.
        const ssize_t count = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0) {
            throw std::runtime_error("peer send failed");
        }
        sent += static_cast<std::size_t>(count);
    }
}

std::string LoopbackPeer::Read(std::size_t count, std::chrono::milliseconds wait, std::size_t index) {
    const int fd = Connection(index);
    const auto deadline = Clock::now() + wait;
    std::string received;
    char buffer[4096];
    while (received.size() < count && WaitReadable(fd, deadline)) {
        // Never asks for more than is still missing, so bytes beyond count stay queued.
        const ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, count - received.size()), 0);
        if (got <= 0) {
            break;
        }
        received.append(buffer, static_cast<std::size_t>(got));
    }
    return received;
}

bool LoopbackPeer::SeesClosed(std::size_t index, std::chrono::milliseconds wait) {
    const int fd = Connection(index);
    const auto deadline = Clock::now() + wait;
    char buffer[256];
    while (WaitReadable(fd, deadline)) {
        // Data that is still arriving is read and dropped; only recv returning 0 or an error
        // counts as closed.
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            return true;
        }
    }
    return false;
}

void LoopbackPeer::Close() {
    int& fd = connections_.back();
    ::close(fd);
    // -1 makes the destructor skip this slot while the indexes of the other connections stay
    // valid.
    fd = -1;
}

void LoopbackPeer::Reset() {
    int& fd = connections_.back();
    // Linger on with a zero time makes close send a reset instead of an orderly close.
    const linger abort{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(fd);
    fd = -1;
}

std::uint16_t LoopbackPeer::ClosedPort() {
    sockaddr_in address{};
    // Binds to obtain a free port, then closes the socket without listening on it.
    const int fd = BoundSocket(address);
    ::close(fd);
    return ntohs(address.sin_port);
}

}  // namespace benchcal::testing
