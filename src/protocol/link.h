#pragma once
// The calls the protocol layer makes on the instrument connection. In the
// program this is the socket control loaded from libportwire and driven by
// member name; in tests and demos it can be the virtual bench in process.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace benchcal {

class Link {
public:
    virtual ~Link() = default;

    // Address as one number, first dotted number in the most significant byte.
    virtual void SetRemoteTCPServerIP(std::int32_t address) = 0;
    virtual void SetRemoteTCPPort(int port) = 0;

    // The time-out of each read in real milliseconds, for a link whose reads
    // wait in real time; a link that waits on the session's clock keeps its
    // own.
    virtual void SetRealTimeout(int) {}

    // True when the connection opened.
    virtual bool Connect() = 0;
    virtual void CloseConnection() = 0;
    virtual void Flush() = 0;

    // Bytes cross as single-byte characters; Output stops at a zero byte.
    virtual void Output(std::string_view bytes) = 0;
    virtual void OutputByte(int byte) = 0;

    // Up to nChar bytes: whatever arrived within the I/O time-out.
    virtual std::string Input(int nChar) = 0;
    // Like Input, but returns as soon as the terminator byte has arrived.
    virtual std::string InputUntil(int nChar, int terminator) = 0;

    // How many bytes of a frame are still to come, given those that have
    // arrived; 0 once the frame is whole.
    using FrameRemainder = std::size_t (*)(std::string_view received);
    // Up to nChar bytes, returning as soon as remainder calls the frame
    // whole. Each read waits at most the I/O time-out and one that comes
    // short ends the frame, so a frame that never completes costs no more
    // than its reads' time-outs.
    virtual std::string InputFrame(int nChar, FrameRemainder remainder) {
        const auto limit = static_cast<std::size_t>(std::max(nChar, 0));
        std::string frame;
        for (;;) {
            const std::size_t wanted = std::min(remainder(frame), limit - frame.size());
            if (wanted == 0)
                return frame;
            const std::string part = Input(static_cast<int>(wanted));
            frame += part;
            if (part.size() < wanted)
                return frame;
        }
    }
};

}  // namespace benchcal
