#pragma once
// A plug-in module as far as the protocol tests need one: it answers module
// frames for any address, keeps the data of every read code, and a write
// (an even code that carries data) stores its data for the paired read
// (the code before it). The data a write
// stores can be altered to model a module that rounds or refuses.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace benchcal::testing {

class FakeModule {
public:
    // Data digits the read (group, type) answers with.
    void Set(int group, int type, std::string digits) { data_[{group, type}] = std::move(digits); }
    std::string Get(int group, int type) const;
    // A write whose code is not the read code + 1.
    void PairWrite(int group, int writeType, int readType) { pairs_[{group, writeType}] = readType; }
    // Reads of these (group, type) pairs stay silent.
    void Silence(int group, int type) { silent_[{group, type}] = true; }
    // What a write stores, from the digits it carried.
    void OnWrite(std::function<std::string(const std::string&)> transform) { transform_ = std::move(transform); }

    // The wire reply to the module frames in sent ("" when silent or none).
    std::string Answer(const std::string& sent);
    // Every command text received, "~"-separated as the program writes it.
    const std::vector<std::string>& Commands() const { return commands_; }

private:
    std::map<std::pair<int, int>, std::string> data_;
    std::map<std::pair<int, int>, bool> silent_;
    std::map<std::pair<int, int>, int> pairs_;
    std::function<std::string(const std::string&)> transform_;
    std::vector<std::string> commands_;
};

// The wire form of a reply text, its checksum computed ("~23~20~05~…~ck").
std::string WireReply(const std::string& text);

}  // namespace benchcal::testing
