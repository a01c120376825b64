/*
 * Answers module frames for the fake module. Answer takes the last frame in what was sent, records
 * it as a "~"-separated command, and then either stores a write's data for its paired read or
 * looks up the stored data for a read. It replies with a checksummed frame that echoes the
 * address, group and type. data_ is shared by Set, Get and writes, so a test can preset reads and
 * also see later writes reflected in them.
 */
#include "fake_module.h"

#include "protocol/hex.h"
#include "protocol/module_frame.h"

namespace benchcal::testing {

namespace {
// Index counts bytes from zero, two digits each; a pair that is not hexadecimal reads as 0.
int ByteAt(const std::string& digits, std::size_t index) {
    return ParseHexByte(digits.substr(index * 2, 2)).value_or(0);
}
}  // namespace

std::string WireReply(const std::string& text) { return WireFrame(FillChecksum(text)); }

std::string FakeModule::Get(int group, int type) const {
    const auto it = data_.find({group, type});
    return it == data_.end() ? std::string() : it->second;
}

std::string FakeModule::Answer(const std::string& sent) {
    // Searching from the end means only the last frame counts when several arrive together.
    const auto start = sent.rfind(kFrameStart);
    const auto end = sent.find(kFrameEnd, start == std::string::npos ? 0 : start);
    if (start == std::string::npos || end == std::string::npos)
        return {};
    const std::string digits = sent.substr(start + 1, end - start - 1);
    // Twelve digits hold the five header bytes and the checksum, so this is the shortest frame.
    if (digits.size() < 12)
        return {};
    std::string command;
    for (std::size_t i = 0; i < digits.size(); i += 2)
        command += "~" + digits.substr(i, 2);
    commands_.push_back(command);

    const int address = ByteAt(digits, 1);
    const int group = ByteAt(digits, 3);
    const int type = ByteAt(digits, 4);
    // The data lies between the ten header digits and the two checksum digits.
    const std::string data = digits.substr(10, digits.size() - 12);
    std::string replyData;
    const auto pair = pairs_.find({group, type});
    // A write is either a paired code or an even type that carries data. Unpaired writes store
    // under type − 1, after the optional transform. A write always answers with no data, and
    // silence applies only to reads.
    if (pair != pairs_.end() || (!data.empty() && type % 2 == 0)) {
        // A write: the paired read now answers with what was written.
        const int readType = pair != pairs_.end() ? pair->second : type - 1;
        data_[{group, readType}] = transform_ ? transform_(data) : data;
    } else {
        if (silent_.count({group, type}) != 0)
            return {};
        replyData = Get(group, type);
    }
    // The length counts group, type and data bytes, so a read holding "008DDB" answers with length
    // 05.
    std::string text = "~23~" + HexByte(static_cast<unsigned>(address)) + "~" +
                       HexByte(static_cast<unsigned>(2 + replyData.size() / 2)) + "~" +
                       HexByte(static_cast<unsigned>(group)) + "~" + HexByte(static_cast<unsigned>(type));
    for (std::size_t i = 0; i < replyData.size(); i += 2)
        text += "~" + replyData.substr(i, 2);
    // WireReply computes the checksum that replaces "~ck" and adds the frame bytes.
    return WireReply(text + "~ck");
}

}  // namespace benchcal::testing
