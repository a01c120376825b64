/*
 * Runs the loopback instrument. The constructor listens on a loopback port the system picks and
 * starts Serve on a thread. Serve polls the listener and at most one connection in 10 ms rounds,
 * so it notices the destructor's stop_ flag quickly. Received bytes build up in pending; Handle
 * cuts complete frames from it with FrameLength, records them under mutex_ for Frames, and sends
 * back the responder's answer. A newly accepted connection replaces the previous one and clears
 * pending.
 */
#include "frame_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace benchcal::testing {

namespace {

constexpr int kPollMs = 10;
constexpr char kModuleStart = 0x02;
constexpr char kModuleEnd = 0x0D;
// A board frame starts 0x21 0x00 LEN.
constexpr char kBoardStart = 0x21;

// Length of the first complete frame in pending; 0 when it is not complete
// yet. A byte that starts no frame counts as a frame of its own.
std::size_t FrameLength(const std::string& pending) {
    // With nothing buffered there is no frame yet.
    if (pending.empty())
        return 0;
    if (pending[0] == kModuleStart) {
        const auto end = pending.find(kModuleEnd);
        return end == std::string::npos ? 0 : end + 1;
    }
    if (pending[0] == kBoardStart) {
        if (pending.size() < 3)
            return 0;
        // The cast keeps a LEN above 0x7F positive. LEN counts the payload, and three header bytes
        // plus two checksum bytes are added, so LEN 04 gives a 9-byte frame.
        const std::size_t length = static_cast<unsigned char>(pending[2]) + 5u;
        return pending.size() < length ? 0 : length;
    }
    // Any other byte is consumed alone, so stray bytes never stall the cutting.
    return 1;
}

void SendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the test process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        // On an error the rest of the answer is abandoned.
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace

FramePeer::FramePeer(Responder responder) : responder_(std::move(responder)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the system choose; getsockname then reads back the port it chose.
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        // The destructor never runs for a throwing constructor, so the socket is closed here.
        if (listener_ >= 0)
            ::close(listener_);
        throw std::runtime_error("the frame peer cannot listen");
    }
    port_ = ntohs(address.sin_port);
    // The thread starts only after the socket listens and port_ is set.
    thread_ = std::thread([this] { Serve(); });
}

FramePeer::~FramePeer() {
    // Serve checks stop_ each poll round, so the join waits about one 10 ms round.
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

std::vector<std::string> FramePeer::Frames() const {
    // The list is copied under the lock because the serving thread appends to it concurrently.
    const std::lock_guard lock(mutex_);
    return frames_;
}

void FramePeer::Handle(int fd, std::string& pending, bool& closed) {
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // Zero means the peer closed; a negative value is an error. Either one ends the connection.
    if (n <= 0) {
        closed = true;
        return;
    }
    pending.append(buffer, static_cast<std::size_t>(n));
    // One recv may carry several frames or part of one; an incomplete tail stays in pending for
    // the next read.
    while (const std::size_t length = FrameLength(pending)) {
        const std::string frame = pending.substr(0, length);
        pending.erase(0, length);
        {
            // The lock covers only the push, so the responder runs without holding it.
            const std::lock_guard lock(mutex_);
            frames_.push_back(frame);
        }
        const Answer answer = responder_(frame);
        SendAll(fd, answer.bytes);
        // Frames still pending are not answered once the connection is to be dropped.
        if (answer.closeAfter) {
            closed = true;
            return;
        }
    }
}

void FramePeer::Serve() {
    int connection = -1;
    std::string pending;
    while (!stop_) {
        pollfd entries[2] = {{listener_, POLLIN, 0}, {connection, POLLIN, 0}};
        // With no connection only the listener is polled. A time-out or error just starts the next
        // round, which rechecks stop_.
        if (::poll(entries, connection >= 0 ? 2 : 1, kPollMs) <= 0)
            continue;
        if ((entries[0].revents & POLLIN) != 0) {
            const int accepted = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (accepted >= 0) {
                if (connection >= 0)
                    ::close(connection);
                const int on = 1;
                ::setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                connection = accepted;
                pending.clear();
                ++connections_;
            }
            // After an accept the connection is served in the next round, when it is polled again.
            continue;
        }
        // Hang-up and error also go through Handle, whose recv then returns 0 or an error and
        // marks the connection closed.
        if (connection >= 0 && (entries[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            bool closed = false;
            Handle(connection, pending, closed);
            if (closed) {
                ::close(connection);
                connection = -1;
            }
        }
    }
    if (connection >= 0)
        ::close(connection);
}

}  // namespace benchcal::testing
