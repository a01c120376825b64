#pragma once
// One serial port as the bench instruments use it: opened with settings in
// the form "9600,N,8,1", polled for everything received, written to. On the
// bench it is a real port; in tests and demos it can be a simulated
// instrument in process.
#include <memory>
#include <string>
#include <string_view>

namespace benchcal {

struct SerialSettings {
    int baud = 9600;
    char parity = 'N';  // N, E, O, M or S
    int dataBits = 8;
    int stopBits = 1;
};

// "19200,N,8,1"; false when the text is not of that form.
bool ParseSerialSettings(std::string_view text, SerialSettings& settings);

class SerialChannel {
public:
    virtual ~SerialChannel() = default;
    // False with a reason (naming the device) when the port cannot be opened.
    virtual bool Open(const std::string& device, const SerialSettings& settings,
                      std::string& error) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Every byte received so far; empties the input buffer. Never blocks.
    virtual std::string ReadAll() = 0;
    // False when nothing could be sent.
    virtual bool Write(std::string_view bytes) = 0;
    // Why the channel closed by itself (the device went away in the middle
    // of a read or write), naming the device; empty while nothing was lost.
    virtual std::string LostReason() const { return {}; }
};

// Makes the channels of the serial port pool: real ports in the program,
// the virtual bench's instruments in tests.
class SerialChannelFactory {
public:
    virtual ~SerialChannelFactory() = default;
    virtual std::unique_ptr<SerialChannel> Make() = 0;
};

}  // namespace benchcal
