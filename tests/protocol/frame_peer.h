#pragma once
// An instrument on 127.0.0.1 for tests and benchmarks over a real socket:
// a thread accepts connections, cuts what arrives into module frames
// (0x02 … 0x0D) and board frames (0x21 0x00 LEN … two checksum bytes), and
// answers each through the responder. Every wait is bounded.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace benchcal::testing {

class FramePeer {
public:
    struct Answer {
        std::string bytes;
        bool closeAfter = false;  // drop the connection once sent
    };
    using Responder = std::function<Answer(const std::string& frame)>;

    // Listens on a free port the system picks; throws when it cannot listen.
    explicit FramePeer(Responder responder);
    ~FramePeer();
    FramePeer(const FramePeer&) = delete;
    FramePeer& operator=(const FramePeer&) = delete;

    std::uint16_t Port() const { return port_; }
    int Connections() const { return connections_; }
    // Every complete frame received, in order.
    std::vector<std::string> Frames() const;

private:
    void Serve();
    void Handle(int fd, std::string& pending, bool& closed);

    Responder responder_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> frames_;
    std::thread thread_;
};

}  // namespace benchcal::testing
