/*
 * FakePeer plays the instrument end of the wire for tests. Answer takes each frame the session
 * sends and records it as a SentCommand. It then stays silent, serves calibration-table blocks
 * itself, or hands the frame to the FakeModule plugged at the frame's address. Plug builds each
 * module with its name and serial already stored, and pairs write types with the read types that
 * return what was written. TablePair registrations are keyed by group and type only, so they hold
 * for every address, while stored blocks are kept per address. An empty string returned from
 * Answer stands for silence.
 */
#include "fake_peer.h"

#include "protocol/encoding.h"
#include "protocol/hex.h"
#include "protocol/module_frame.h"

namespace benchcal::testing {

namespace {

// Reads the byte at byte position index, which is two hex digits from index * 2. Gives -1 when
// that pair does not parse as hex.
int ByteAt(const std::string& digits, std::size_t index) {
    return ParseHexByte(digits.substr(index * 2, 2)).value_or(-1);
}

// Builds a reply with the literal "~23~" prefix, then address, a length byte of 2 plus the data
// bytes, group, type, each data byte, and the literal "~ck". For example, data "0004D3" is three
// bytes, so the length byte is 05.
std::string ReplyFrame(int address, int group, int type, const std::string& data) {
    std::string text = "~23~" + HexByte(static_cast<unsigned>(address)) + "~" +
                       HexByte(static_cast<unsigned>(2 + data.size() / 2)) + "~" +
                       HexByte(static_cast<unsigned>(group)) + "~" + HexByte(static_cast<unsigned>(type));
    for (std::size_t i = 0; i < data.size(); i += 2)
        text += "~" + data.substr(i, 2);
    return WireReply(text + "~ck");
}

}  // namespace

// Replugging an address replaces and destroys the module already there. The returned reference
// stays valid until that address is unplugged or plugged again.
FakeModule& FakePeer::Plug(int address, const std::string& name, const std::string& serial) {
    auto module = std::make_unique<FakeModule>();
    module->Set(0x10, 0x01, TextToHex(name));
    if (!serial.empty())
        module->Set(0x10, 0x03, TextToHex(serial));
    // Writes whose code is odd: heater offset and parameters, and the
    // parameters of the gas channels.
    for (auto [write, read] : {std::pair{0x09, 0x08}, std::pair{0x15, 0x14}, std::pair{0x17, 0x16}})
        module->PairWrite(0x18, write, read);
    // Setpoint parameter writes in the three gas groups, each read back through the type one
    // lower.
    for (int group : {0x20, 0x28, 0x30})
        for (auto [write, read] : {std::pair{0x13, 0x12}, std::pair{0x15, 0x14}})
            module->PairWrite(group, write, read);
    // Takes the reference before the move, since module is empty once it has been moved into the
    // map.
    FakeModule& plugged = *module;
    modules_[address] = std::move(module);
    return plugged;
}

FakeModule* FakePeer::At(int address) {
    const auto it = modules_.find(address);
    return it == modules_.end() ? nullptr : it->second.get();
}

// Both directions are recorded so that Answer can recognise a table frame by either its read type
// or its write type.
void FakePeer::TablePair(int group, int tableRead, int tableWrite) {
    tableReads_[{group, tableRead}] = tableWrite;
    tableWrites_[{group, tableWrite}] = tableRead;
}

std::vector<int> FakePeer::NameQueries() const {
    std::vector<int> addresses;
    for (const SentCommand& command : sent_)
        if (command.group == 0x10 && command.type == 0x01)
            addresses.push_back(command.address);
    return addresses;
}

std::string FakePeer::Answer(const std::string& sent) {
    // The last frame start in the text is used, and the end is searched for only after it.
    const auto start = sent.rfind(kFrameStart);
    const auto end = sent.find(kFrameEnd, start == std::string::npos ? 0 : start);
    if (start == std::string::npos || end == std::string::npos)
        return {};
    const std::string digits = sent.substr(start + 1, end - start - 1);
    // Fewer than six bytes cannot hold the five header bytes plus the trailing byte, so the frame
    // is ignored without being recorded.
    if (digits.size() < 12)
        return {};
    const int address = ByteAt(digits, 1);
    const int group = ByteAt(digits, 3);
    const int type = ByteAt(digits, 4);
    // The first five bytes and the last byte are excluded from the data. A 14-digit frame leaves 2
    // data digits, which is one byte.
    const std::string data = digits.substr(10, digits.size() - 12);
    // Every well-formed frame is logged, including frames to silent addresses, so tests can count
    // retries that went unanswered.
    sent_.push_back({address, group, type, data});

    FakeModule* module = At(address);
    if (module == nullptr)
        return {};
    // The first data byte is the block number. A frame with no data gets block -1, which matches
    // no failed block.
    const int block = data.size() >= 2 ? ByteAt(data, 0) : -1;
    // A failed block silences only table transfers. Other commands to the same address still get
    // answers.
    if (failedBlocks_.count({address, block}) != 0 &&
        (tableReads_.count({group, type}) != 0 || tableWrites_.count({group, type}) != 0))
        return {};
    if (const auto write = tableWrites_.find({group, type}); write != tableWrites_.end()) {
        // Data is stored, block byte included, under the paired read type so that the later table
        // read finds it.
        blocks_[{address, group, write->second, block}] = data;
        return ReplyFrame(address, group, type, "");
    }
    if (tableReads_.count({group, type}) != 0) {
        const auto stored = blocks_.find({address, group, type, block});
        // A block never written is answered with its block number alone.
        return ReplyFrame(address, group, type, stored == blocks_.end() ? HexByte(block) : stored->second);
    }
    // Everything else goes to the module as the frame from its start through its end marker.
    return module->Answer(sent.substr(start, end - start + 1));
}

}  // namespace benchcal::testing
