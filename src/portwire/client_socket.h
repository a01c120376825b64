#pragma once
// The control's one TCP client connection: a non-blocking socket driven by
// send and receive loops that give up at the I/O time-out.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace benchcal::portwire {

// The calling thread's last socket error (an errno value), as reported by
// the socket status member; reading it clears it.
int TakeLastSocketError();

class ClientSocket {
public:
    static constexpr std::int32_t kInitialIoTimeoutMs = 500;
    static constexpr std::int32_t kConnectTimeoutMs = 5000;

    ClientSocket() = default;
    ~ClientSocket();
    ClientSocket(const ClientSocket&) = delete;
    ClientSocket& operator=(const ClientSocket&) = delete;

    bool IsOpen() const { return fd_ >= 0; }

    // Opens a new connection (closing any open one first); gives up after
    // kConnectTimeoutMs so an unreachable host cannot hang the caller.
    bool Connect(std::uint32_t address, std::uint16_t port);
    // Shuts down both directions and closes; nothing happens when closed.
    void Close();

    // Sends all bytes unless an error occurs or the I/O time-out passes.
    void Send(const char* data, std::size_t length);
    // Receives until length bytes arrived, the peer closed, an error occurred
    // or the I/O time-out passed; with a terminator, also stops right after
    // that byte (bytes behind it stay queued). Returns the count received.
    std::size_t Receive(char* buffer, std::size_t length, std::optional<unsigned char> terminator);
    // Discards pending input (bounded by the I/O time-out if input keeps coming).
    void Discard();

    void SetIoTimeoutMs(std::int32_t ms) { ioTimeoutMs_.store(ms); }
    std::int32_t IoTimeoutMs() const { return ioTimeoutMs_.load(); }

    std::uint32_t LastRemoteAddress() const { return lastAddress_; }
    std::uint16_t LastRemotePort() const { return lastPort_; }

private:
    using Clock = std::chrono::steady_clock;

    Clock::time_point Deadline() const;
    // Waits until the socket is ready for events or the deadline passes.
    bool WaitReady(short events, Clock::time_point deadline) const;
    // Bytes to take from the queue so that a read stops after the terminator.
    std::size_t BytesThroughTerminator(std::size_t wanted, unsigned char terminator);

    int fd_ = -1;
    std::atomic<std::int32_t> ioTimeoutMs_{kInitialIoTimeoutMs};
    std::uint32_t lastAddress_ = 0;
    std::uint16_t lastPort_ = 0;
};

}  // namespace benchcal::portwire
