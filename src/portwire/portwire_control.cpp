#include "portwire_control.h"

#include <algorithm>

namespace benchcal::portwire {

PortwireControl::PortwireControl() {
    const PropertyValues defaults = DefaultProperties();
    for (std::size_t index = 0; index < kPropertyCount; ++index) {
        properties_[index].store(defaults[index]);
    }
}

void PortwireControl::AssignProperty(PropertyIndex index, std::int32_t value) {
    properties_[index].store(value);
    if (index == kTimeout) {
        socket_.SetIoTimeoutMs(value);
    }
    modified_.store(true);
}

PropertyValues PortwireControl::Properties() const {
    PropertyValues values{};
    for (std::size_t index = 0; index < kPropertyCount; ++index) {
        values[index] = properties_[index].load();
    }
    return values;
}

void PortwireControl::LoadProperties(const PropertyValues& values) {
    for (std::size_t index = 0; index < kPropertyCount; ++index) {
        properties_[index].store(values[index]);
    }
    modified_.store(false);
}

std::int16_t PortwireControl::Connect() {
    std::scoped_lock guard(lock_);
    // The port is kept as a 16-bit signed number; ports above 32767 are
    // stored negative and mean the same 16 bits.
    const auto port = static_cast<std::uint16_t>(Property(kRemotePort));
    const auto address = static_cast<std::uint32_t>(Property(kRemoteAddress));
    return socket_.Connect(address, port) ? 1 : 0;
}

void PortwireControl::Output(std::string_view text) {
    std::scoped_lock guard(lock_);
    // The text ends at its first zero character.
    const std::string_view sent = text.substr(0, text.find('\0'));
    socket_.Send(sent.data(), sent.size());
}

void PortwireControl::Flush() {
    std::scoped_lock guard(lock_);
    socket_.Discard();
}

void PortwireControl::CloseConnection() {
    std::scoped_lock guard(lock_);
    socket_.Close();
}

std::string PortwireControl::Receive(std::int32_t count, std::optional<unsigned char> terminator) {
    std::scoped_lock guard(lock_);
    // A negative count reads nothing; a large one is held to the buffer size.
    const auto wanted = static_cast<std::size_t>(std::clamp(count, 0, kInputLimit));
    std::string buffer(wanted, '\0');
    buffer.resize(wanted == 0 ? 0 : socket_.Receive(buffer.data(), wanted, terminator));
    return buffer;
}

std::string PortwireControl::Input(std::int32_t count) { return Receive(count, std::nullopt); }

std::string PortwireControl::InputUntil(std::int32_t count, std::int32_t terminator) {
    // A terminator that is no byte value can never arrive: the call then
    // behaves like Input.
    if (terminator < 0 || terminator > 255) {
        return Receive(count, std::nullopt);
    }
    return Receive(count, static_cast<unsigned char>(terminator));
}

std::int32_t PortwireControl::SocketStatus() { return TakeLastSocketError(); }

void PortwireControl::OutputByte(std::int16_t value) {
    std::scoped_lock guard(lock_);
    const char byte = static_cast<char>(value & 0xFF);
    socket_.Send(&byte, 1);
}

bool PortwireControl::InputByte(std::int16_t& value) {
    std::scoped_lock guard(lock_);
    char byte = 0;
    if (socket_.Receive(&byte, 1, std::nullopt) != 1) {
        return false;
    }
    value = static_cast<unsigned char>(byte);
    return true;
}

}  // namespace benchcal::portwire
