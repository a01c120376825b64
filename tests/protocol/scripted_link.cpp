/*
 * Implements ScriptedLink. The builder calls queue replies, silences, a responder, send failures
 * and connect results. Each Input read calls NextReply, which first closes any OutputByte run into
 * sent_ and then takes the script's front. Once the script is used up, it falls back to the
 * responder, fed everything sent since the previous read. A read that ends without a complete
 * reply advances the shared virtual clock by kIoTimeoutMs, so timing tests measure protocol waits
 * without sleeping.
 */
#include "scripted_link.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace benchcal::testing {

ScriptedLink& ScriptedLink::Reply(std::string bytes) {
    script_.push_back(std::move(bytes));
    return *this;
}

// Each silence is queued as an empty reply.
ScriptedLink& ScriptedLink::Silence(int times) {
    for (int i = 0; i < times; ++i)
        script_.emplace_back();
    return *this;
}

ScriptedLink& ScriptedLink::Respond(std::function<std::string(const std::string&)> responder) {
    responder_ = std::move(responder);
    return *this;
}

ScriptedLink& ScriptedLink::FailSends(int n) {
    failSends_ = n;
    return *this;
}

ScriptedLink& ScriptedLink::ConnectResults(std::vector<bool> results) {
    // The results are copied into a deque so Connect can take them from the front.
    connectResults_.assign(results.begin(), results.end());
    return *this;
}

bool ScriptedLink::Connect() {
    ++connects_;
    // The time is recorded for every attempt, including attempts scripted to fail.
    connectTimes_.push_back(clock_.ElapsedMs());
    if (connectResults_.empty())
        return true;
    const bool result = connectResults_.front();
    connectResults_.pop_front();
    return result;
}

void ScriptedLink::CloseConnection() { ++closes_; }

void ScriptedLink::CheckSendFailure() {
    if (failSends_ > 0) {
        --failSends_;
        // The throw comes before anything is recorded, so a failed send leaves sent_ unchanged.
        throw std::runtime_error("connection reset");
    }
}

void ScriptedLink::Output(std::string_view bytes) {
    CheckSendFailure();
    // Text is cut at the first NUL: "ab\0cd" is recorded as "ab".
    const std::string text(bytes.substr(0, bytes.find('\0')));
    sent_.push_back(text);
    sentSinceRead_ += text;
}

void ScriptedLink::OutputByte(int byte) {
    CheckSendFailure();
    // Only the low byte is kept, so 0x1FF is stored as 0xFF.
    pendingBytes_ += static_cast<char>(byte & 0xFF);
    sentSinceRead_ += static_cast<char>(byte & 0xFF);
}

std::string ScriptedLink::NextReply() {
    ++reads_;
    if (!pendingBytes_.empty()) {
        // The bytes sent between two reads become one entry of sent_.
        sent_.push_back(pendingBytes_);
        pendingBytes_.clear();
    }
    // The bytes sent are cleared at every read, even when the script answers, so the responder
    // sees only what came after the previous read.
    const std::string sent = std::exchange(sentSinceRead_, {});
    if (!script_.empty()) {
        std::string reply = script_.front();
        script_.pop_front();
        return reply;
    }
    return responder_ ? responder_(sent) : std::string();
}

std::string ScriptedLink::Input(int nChar) {
    // Input has no end marker to stop at, so it always costs the full time-out. nChar is clamped
    // to 0..2048.
    std::string reply = NextReply().substr(0, static_cast<std::size_t>(std::clamp(nChar, 0, 2048)));
    clock_.Advance(kIoTimeoutMs);
    return reply;
}

std::string ScriptedLink::InputUntil(int nChar, int terminator) {
    std::string reply = NextReply().substr(0, static_cast<std::size_t>(std::clamp(nChar, 0, 2048)));
    const auto end = reply.find(static_cast<char>(terminator));
    // Without the terminator the read waits out the time-out; with it, the reply is cut just after
    // it and costs no time.
    if (end == std::string::npos) {
        clock_.Advance(kIoTimeoutMs);
        return reply;
    }
    return reply.substr(0, end + 1);
}

std::string ScriptedLink::InputFrame(int nChar, FrameRemainder remainder) {
    const std::string reply = NextReply().substr(0, static_cast<std::size_t>(std::clamp(nChar, 0, 2048)));
    std::size_t whole = 0;
    // remainder says how many more bytes the frame needs, given the part read so far, and 0 means
    // complete. Answers of 3 and then 2 take the first 5 bytes.
    for (std::size_t wanted = remainder({}); wanted > 0; wanted = remainder(std::string_view(reply).substr(0, whole))) {
        if (whole + wanted > reply.size()) {
            // The frame never completes: the read waits out the time-out.
            clock_.Advance(kIoTimeoutMs);
            return reply;
        }
        whole += wanted;
    }
    // Bytes beyond the complete frame are dropped.
    return reply.substr(0, whole);
}

}  // namespace benchcal::testing
