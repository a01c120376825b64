#pragma once
// The instrument connection through the socket library, loaded at run time
// and driven by member name like any late-bound control.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "link.h"

struct portwire_ctrl;
struct portwire_value;

namespace benchcal {

class PortwireLink final : public Link {
public:
    static constexpr std::string_view kLibraryFileName = "libportwire.so";
    static constexpr std::string_view kPathVariable = "BENCHCAL_PORTWIRE";

    // Where the library is looked for when no path is given: the file named
    // by BENCHCAL_PORTWIRE, else libportwire.so next to the executable.
    static std::string DefaultLibraryPath();

    // Loads the library (libraryPath, or DefaultLibraryPath() when empty),
    // checks it and creates its one control, Portwire1. On failure returns
    // nullptr and puts the reason in error.
    static std::unique_ptr<PortwireLink> Load(std::string& error, const std::string& libraryPath = {});

    ~PortwireLink() override;
    PortwireLink(const PortwireLink&) = delete;
    PortwireLink& operator=(const PortwireLink&) = delete;

    const std::string& libraryPath() const { return libraryPath_; }
    // The reason of the last failed call into the library ("" when none).
    const std::string& error() const { return error_; }

    void SetRemoteTCPServerIP(std::int32_t address) override;
    // Ports outside 0-65535 are refused (error()); the control then keeps
    // port 0, which no connection can reach.
    void SetRemoteTCPPort(int port) override;
    // The control's Timeout.
    void SetRealTimeout(int milliseconds) override { SetTimeout(milliseconds); }
    bool Connect() override;
    void CloseConnection() override;
    void Flush() override;
    void Output(std::string_view bytes) override;
    void OutputByte(int byte) override;
    std::string Input(int nChar) override;
    std::string InputUntil(int nChar, int terminator) override;

    // Members the protocol layer does not use, for tools and tests.
    void SetTimeout(std::int32_t milliseconds);
    std::int32_t SocketStatus();
    // The persisted properties as the host keeps them; false when refused.
    std::string SaveProperties();
    bool LoadProperties(std::string_view text);

private:
    struct Library;

    PortwireLink(std::unique_ptr<Library> library, std::string libraryPath);

    // Invokes a member by the id looked up from its name; false (and
    // error()) when the library refused the call.
    bool Invoke(std::size_t member, int kind, const portwire_value* args, std::size_t count,
                portwire_value* result);
    void Put(std::size_t member, const portwire_value& value);
    void Call(std::size_t member, const portwire_value* args = nullptr, std::size_t count = 0);
    std::int32_t CallForNumber(std::size_t member);
    std::string CallForString(std::size_t member, const portwire_value* args, std::size_t count);

    std::unique_ptr<Library> library_;
    std::string libraryPath_;
    std::string error_;
};

}  // namespace benchcal
