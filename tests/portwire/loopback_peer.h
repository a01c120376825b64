#pragma once
// A TCP peer on 127.0.0.1 for the socket tests: it listens on an ephemeral
// port, accepts connections and sends or reads raw bytes. Every wait has a
// time-out so a broken control fails a test instead of hanging it.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace benchcal::testing {

class LoopbackPeer {
public:
    static constexpr std::uint32_t kLoopbackAddress = 0x7F000001;  // 127.0.0.1

    LoopbackPeer();
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    std::uint16_t Port() const { return port_; }

    // Accepts the next connection; false when none came within the wait.
    bool Accept(std::chrono::milliseconds wait = std::chrono::milliseconds(2000));
    std::size_t ConnectionCount() const { return connections_.size(); }

    // On the latest accepted connection unless an index is given.
    void Send(std::string_view bytes);
    // Reads until count bytes arrived, the connection closed or the wait passed.
    std::string Read(std::size_t count, std::chrono::milliseconds wait, std::size_t index = npos);
    // True when the connection's other end closed within the wait.
    bool SeesClosed(std::size_t index, std::chrono::milliseconds wait);
    // Closes the latest connection: in order, or with a reset so that later
    // sends to it fail.
    void Close();
    void Reset();

    // A port on 127.0.0.1 where nothing listens.
    static std::uint16_t ClosedPort();

private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    int Connection(std::size_t index) const;

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> connections_;
};

}  // namespace benchcal::testing
