/*
 * A non-blocking TCP client for board frames that gives blocking-style calls with time-outs.
 * Connect waits up to kConnectTimeoutMs for the handshake. Send, Receive and Discard each work
 * against a single deadline of IoTimeoutMs, taken when the call starts, and wait with poll only
 * when the socket would block. Failures are not returned; they are stored in a per-thread error
 * that the host reads and clears with TakeLastSocketError, so a later failure overwrites an
 * earlier one.
 */
#include "client_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace benchcal::portwire {

namespace {

// Like the per-thread error of a socket API: set by every failing socket
// call, read and cleared by the host.
thread_local int lastSocketError = 0;

void RecordError(int error) { lastSocketError = error; }

bool IsWouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// For example, 0.3 ms left becomes 1 ms, so poll never gets a zero time-out while time actually
// remains.
int RemainingMs(std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono;
    const auto left = deadline - steady_clock::now();
    if (left <= steady_clock::duration::zero()) {
        return 0;
    }
    // Round up so that a wait never ends just before the deadline.
    return static_cast<int>(ceil<milliseconds>(left).count());
}

bool PollOnce(int fd, short events, int timeoutMs) {
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, timeoutMs);
    if (ready < 0) {
        // An interrupted poll counts as ready, so the caller retries its socket call and sees the
        // real state there.
        return errno == EINTR;
    }
    return ready > 0;
}

}  // namespace

int TakeLastSocketError() {
    const int error = lastSocketError;
    lastSocketError = 0;
    return error;
}

ClientSocket::~ClientSocket() { Close(); }

ClientSocket::Clock::time_point ClientSocket::Deadline() const {
    // A negative IoTimeoutMs is treated as zero; then the deadline is now and WaitReady never
    // waits.
    return Clock::now() + std::chrono::milliseconds(std::max<std::int32_t>(0, IoTimeoutMs()));
}

bool ClientSocket::WaitReady(short events, Clock::time_point deadline) const {
    const int remaining = RemainingMs(deadline);
    return remaining > 0 && PollOnce(fd_, events, remaining);
}

bool ClientSocket::Connect(std::uint32_t address, std::uint16_t port) {
    // Drops any earlier connection, so the object holds at most one socket.
    Close();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        RecordError(errno);
        return false;
    }
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    remote.sin_addr.s_addr = htonl(address);

    int error = 0;
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0) {
        error = errno;
    }
    // A non-blocking connect normally returns EINPROGRESS. After EINTR the connection also carries
    // on in the background, so both cases wait for writability and read the outcome from SO_ERROR.
    if (error == EINPROGRESS || error == EINTR) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
        bool ready = false;
        while (!ready && RemainingMs(deadline) > 0) {
            ready = PollOnce(fd_, POLLOUT, RemainingMs(deadline));
        }
        socklen_t size = sizeof error;
        if (!ready) {
            error = ETIMEDOUT;
        } else if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
            error = errno;
        }
    }
    if (error != 0) {
        RecordError(error);
        Close();
        return false;
    }
    // Board frames go out a byte per call: each byte leaves at once instead
    // of waiting for the peer's delayed acknowledgement of the one before,
    // tens of milliseconds that would outlast a sped-up bench's time-out.
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // The address and port are kept only when the connection succeeds.
    lastAddress_ = address;
    lastPort_ = port;
    return true;
}

void ClientSocket::Close() {
    if (fd_ < 0) {
        return;
    }
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    // Resetting to -1 makes a second Close, or the destructor after Close, do nothing.
    fd_ = -1;
}

void ClientSocket::Send(const char* data, std::size_t length) {
    if (!IsOpen()) {
        return;
    }
    const auto deadline = Deadline();
    std::size_t sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL: a peer that went away must not kill the host with SIGPIPE.
        const ssize_t count = ::send(fd_, data + sent, length - sent, MSG_NOSIGNAL);
        if (count > 0) {
            sent += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // A send that returns 0 leaves error at 0, which is not a would-block, so the loop ends.
        const int error = count < 0 ? errno : 0;
        if (error != 0) {
            RecordError(error);
        }
        // A would-block waits for writability until the call's deadline. Anything else, or the
        // time-out, ends Send with part of the data possibly unsent; the caller sees this only
        // through the recorded error.
        if (!IsWouldBlock(error) || !WaitReady(POLLOUT, deadline)) {
            return;
        }
    }
}

// Peeks up to 2048 bytes without consuming them and returns how many to read so the read stops
// right after the terminator. For example, wanting 100 bytes with "OK\n..." waiting and '\n' as
// the terminator gives 3; with no terminator in view it gives the count peeked.
std::size_t ClientSocket::BytesThroughTerminator(std::size_t wanted, unsigned char terminator) {
    char peeked[2048];
    const ssize_t count = ::recv(fd_, peeked, std::min(wanted, sizeof peeked), MSG_PEEK);
    if (count <= 0) {
        return wanted;  // let the real read report the closed peer or the error
    }
    const char* end = peeked + count;
    const char* found = std::find(static_cast<const char*>(peeked), end, static_cast<char>(terminator));
    return found == end ? static_cast<std::size_t>(count)
                        : static_cast<std::size_t>(found - peeked) + 1;
}

std::size_t ClientSocket::Receive(char* buffer, std::size_t length,
                                  std::optional<unsigned char> terminator) {
    if (!IsOpen()) {
        return 0;
    }
    const auto deadline = Deadline();
    std::size_t received = 0;
    while (received < length) {
        std::size_t wanted = length - received;
        if (terminator) {
            wanted = BytesThroughTerminator(wanted, *terminator);
        }
        const ssize_t count = ::recv(fd_, buffer + received, wanted, 0);
        if (count > 0) {
            // Because the read was limited to end at the terminator, the terminator can only be
            // the last byte just read.
            const bool terminated =
                terminator && buffer[received + static_cast<std::size_t>(count) - 1] ==
                                  static_cast<char>(*terminator);
            received += static_cast<std::size_t>(count);
            if (terminated) {
                break;
            }
            continue;
        }
        if (count == 0) {
            break;  // the peer closed the connection
        }
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        // A would-block is recorded too, before waiting for more data.
        RecordError(error);
        if (!IsWouldBlock(error) || !WaitReady(POLLIN, deadline)) {
            break;
        }
    }
    return received;
}

// Reads and drops whatever is already queued and returns at the first would-block, closed peer or
// error, without waiting for more data. The deadline is checked after each read, so a peer that
// keeps sending cannot hold the call past IoTimeoutMs.
void ClientSocket::Discard() {
    if (!IsOpen()) {
        return;
    }
    const auto deadline = Deadline();
    char scratch[100];
    for (;;) {
        const ssize_t count = ::recv(fd_, scratch, sizeof scratch, 0);
        if (count > 0) {
            if (RemainingMs(deadline) == 0) {
                return;
            }
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            RecordError(errno);
        }
        return;
    }
}

}  // namespace benchcal::portwire
