#pragma once
// One socket control: the persisted properties and the methods of the
// connection. Every method takes the control's lock (re-entrant for its
// owner); property access does not, so properties are atomic.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "client_socket.h"
#include "properties.h"

namespace benchcal::portwire {

class PortwireControl {
public:
    static constexpr std::int32_t kInputLimit = 2048;

    PortwireControl();

    std::int32_t Property(PropertyIndex index) const { return properties_[index].load(); }
    // A run-time assignment: marks the control modified; Timeout also
    // becomes the socket's I/O time-out.
    void AssignProperty(PropertyIndex index, std::int32_t value);

    PropertyValues Properties() const;
    // Loading persisted values leaves the socket's I/O time-out alone.
    void LoadProperties(const PropertyValues& values);
    bool Modified() const { return modified_.load(); }
    void ClearModified() { modified_.store(false); }

    std::int16_t Connect();
    void Output(std::string_view text);
    void Flush();
    void CloseConnection();
    std::string Input(std::int32_t count);
    std::string InputUntil(std::int32_t count, std::int32_t terminator);
    std::int32_t SocketStatus();
    void OutputByte(std::int16_t value);
    bool InputByte(std::int16_t& value);

private:
    std::string Receive(std::int32_t count, std::optional<unsigned char> terminator);

    std::recursive_mutex lock_;
    ClientSocket socket_;
    std::array<std::atomic<std::int32_t>, kPropertyCount> properties_;
    std::atomic<bool> modified_{false};
};

}  // namespace benchcal::portwire
