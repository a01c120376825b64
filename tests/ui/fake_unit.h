#pragma once
// A unit in process: answers board frames from a table of attributes and
// module frames from the detector modules plugged into its positions.
// Enough of an instrument to test identification and unit data without a
// network.
#include "protocol/link.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace benchcal::testing {

class FakeUnit : public Link {
public:
    struct Module {
        std::string name;
        std::string serial;
        bool acceptsSerial = true;
    };

    FakeUnit();

    // Identity strings (object 134) and numbers of the given size.
    void SetText(int object, int attribute, std::string text) { texts_[{object, attribute}] = std::move(text); }
    void SetNumber(int object, int attribute, int size, std::uint32_t value) {
        numbers_[{object, attribute}] = {size, value};
    }
    std::string Text(int object, int attribute) const;
    std::uint32_t Number(int object, int attribute) const;
    // A detector module at a module address (front address, or +1 at the back).
    void Plug(int address, Module module) { modules_[address] = std::move(module); }
    // Replies to board frames replaced by silence.
    void SetSilent(bool silent) { silent_ = silent; }
    // The raw reply to the next board read, instead of the table's.
    void SetRawReply(std::string reply) { rawReply_ = std::move(reply); }

    // Module addresses asked for their name, in order.
    const std::vector<int>& NameQueries() const { return nameQueries_; }
    // Board frames received, as sent.
    const std::vector<std::string>& BoardFrames() const { return boardFrames_; }

    void SetRemoteTCPServerIP(std::int32_t) override {}
    void SetRemoteTCPPort(int) override {}
    bool Connect() override { return true; }
    void CloseConnection() override {}
    void Flush() override { pending_.clear(); }
    void Output(std::string_view bytes) override;
    void OutputByte(int byte) override;
    std::string Input(int nChar) override;
    std::string InputUntil(int nChar, int /*terminator*/) override { return Input(nChar); }

private:
    void Answer();
    std::string BoardReply(const std::string& frame);
    std::string ModuleReply(const std::string& digits);

    std::map<std::pair<int, int>, std::string> texts_;
    std::map<std::pair<int, int>, std::pair<int, std::uint32_t>> numbers_;
    std::map<int, Module> modules_;
    std::string incoming_;
    std::string pending_;
    std::string rawReply_;
    bool silent_ = false;
    std::vector<int> nameQueries_;
    std::vector<std::string> boardFrames_;
};

}  // namespace benchcal::testing
