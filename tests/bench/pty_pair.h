#pragma once
// Pseudo-terminal pairs for tests of the real serial channel: the test keeps
// the master and plays the instrument on it from a thread; the channel opens
// the slave through a link name, as a by-id name works on the bench.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace benchcal::testing {

class Pty {
public:
    Pty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0)
            slave_ = ::ptsname(master_);
    }
    ~Pty() { Close(); }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool Ok() const { return master_ >= 0 && !slave_.empty(); }
    const std::string& Slave() const { return slave_; }
    int Master() const { return master_; }
    void Close() {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }
    void Send(const std::string& bytes) const {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // What the channel wrote, waiting up to two seconds for `count` bytes.
    std::string Receive(std::size_t count) const {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd pfd{master_, POLLIN, 0};
            if (::poll(&pfd, 1, 100) > 0 && (pfd.revents & POLLIN)) {
                char buf[256];
                const ssize_t n = ::read(master_, buf, sizeof buf);
                if (n > 0)
                    got.append(buf, static_cast<std::size_t>(n));
            }
        }
        return got;
    }

private:
    int master_ = -1;
    std::string slave_;
};

inline void PointLink(const std::string& link, const std::string& target) {
    std::error_code ec;
    std::filesystem::remove(link, ec);
    std::filesystem::create_symlink(target, link);
}

// Plays an instrument on the master side: each line received (without its
// carriage return) is answered with what `answer` returns. An answer of
// kHangUp closes the master instead, as an unplugged device would vanish.
class PtyInstrument {
public:
    static inline const std::string kHangUp = "\x04hang up";

    PtyInstrument(Pty& pty, std::function<std::string(const std::string&)> answer)
        : pty_(pty), answer_(std::move(answer)), thread_([this] { Run(); }) {}
    ~PtyInstrument() {
        stop_ = true;
        thread_.join();
    }

private:
    void Run() {
        std::string line;
        while (!stop_ && pty_.Master() >= 0) {
            pollfd pfd{pty_.Master(), POLLIN, 0};
            if (::poll(&pfd, 1, 20) <= 0 || !(pfd.revents & POLLIN))
                continue;
            char buf[256];
            const ssize_t n = ::read(pty_.Master(), buf, sizeof buf);
            if (n <= 0)
                continue;
            line.append(buf, static_cast<std::size_t>(n));
            for (auto cr = line.find('\r'); cr != std::string::npos; cr = line.find('\r')) {
                const std::string reply = answer_(line.substr(0, cr));
                line.erase(0, cr + 1);
                if (reply == kHangUp) {
                    pty_.Close();
                    return;
                }
                if (!reply.empty())
                    pty_.Send(reply);
            }
        }
    }

    Pty& pty_;
    std::function<std::string(const std::string&)> answer_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The meter's answer to "VAL?", nothing to anything else.
inline std::function<std::string(const std::string&)> PclAnswering(std::string reply) {
    return [reply](const std::string& line) { return line == "VAL?" ? reply : std::string(); };
}

}  // namespace benchcal::testing
