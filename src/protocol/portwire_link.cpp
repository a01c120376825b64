/*
 * Implements Link on top of a socket control loaded at run time from a shared library. Load opens
 * the library, resolves its entry points and checks its identity and interface version. It then
 * looks up the id of every member it needs by name and creates one control. Each Link call then
 * becomes a property put or a method call through invoke with that member's id. Failed calls do
 * not throw: they leave a message in error_ and a neutral result (0, false or empty text). The
 * Library struct owns the handle and the control and releases both with the PortwireLink.
 */
#include "portwire_link.h"

#include <dlfcn.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "portwire.h"

namespace benchcal {

namespace {

// The members this class uses, in the order of kMemberNames.
enum Member : std::size_t {
    // Each enumerator indexes both kMemberNames and Library::ids, so the two lists must keep the
    // same order.
    kRemoteTCPPort,
    kTimeout,
    kRemoteTCPServerIP,
    kConnect,
    kOutput,
    kFlush,
    kCloseConnection,
    kInput,
    kSocketStatus,
    kOutputByte,
    kInputUntil,
    kMemberCount
};

// Names are looked up in the control exactly as written here.
constexpr std::array<const char*, kMemberCount> kMemberNames{
    "RemoteTCPPort", "Timeout",      "RemoteTCPServerIP", "Connect",    "Output",    "Flush",
    "CloseConnection", "Input",      "SocketStatus",      "OutputByte", "InputUntil",
};

constexpr std::string_view kProgId = "PORTWIRE.PortwireCtrl.1";

portwire_value ShortValue(std::int16_t number) {
    portwire_value value{};
    value.type = PORTWIRE_T_SHORT;
    value.v.short_value = number;
    return value;
}

portwire_value LongValue(std::int32_t number) {
    portwire_value value{};
    value.type = PORTWIRE_T_LONG;
    value.v.long_value = number;
    return value;
}

portwire_value StringValue(std::string_view text) {
    portwire_value value{};
    value.type = PORTWIRE_T_STRING;
    // The value points into the caller's text without copying it, so the text must outlive the
    // invoke.
    value.v.string_value = {text.data(), text.size()};
    return value;
}

std::int32_t NumberOf(const portwire_value& value) {
    switch (value.type) {
    case PORTWIRE_T_SHORT: return value.v.short_value;
    case PORTWIRE_T_LONG: return value.v.long_value;
    // A boolean result reads as 0 or 1; any other type reads as 0.
    case PORTWIRE_T_BOOL: return value.v.bool_value;
    default: return 0;
    }
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

// The loaded library, its entry points, the one control and the member ids.
struct PortwireLink::Library {
    // Set by dlopen in Load; while it is null the destructor skips dlclose.
    void* handle = nullptr;
    decltype(&portwire_library_info) libraryInfo = nullptr;
    decltype(&portwire_create) create = nullptr;
    decltype(&portwire_destroy) destroy = nullptr;
    decltype(&portwire_member_id) memberId = nullptr;
    decltype(&portwire_invoke) invoke = nullptr;
    decltype(&portwire_value_free) freeValue = nullptr;
    decltype(&portwire_save_properties) saveProperties = nullptr;
    decltype(&portwire_load_properties) loadProperties = nullptr;
    // The single control of this link, created last in Load.
    portwire_ctrl* control = nullptr;
    // Member ids in Member order, filled by LookUpMembers; a negative id marks a name the control
    // does not know.
    std::array<std::int32_t, kMemberCount> ids{};

    // The control is destroyed before the library is closed, since destroy is code inside that
    // library.
    ~Library() {
        if (control != nullptr) {
            destroy(control);
        }
        if (handle != nullptr) {
            ::dlclose(handle);
        }
    }

    // Takes one entry point; adds its name to missing when absent.
    template <typename Function>
    void Resolve(const char* name, Function& target, std::string& missing) {
        // The cast turns dlsym's untyped pointer into the entry point's own function type, taken
        // from its declaration.
        target = reinterpret_cast<Function>(::dlsym(handle, name));
        if (target == nullptr) {
            // Missing names are collected as "a, b" so that one error lists all of them.
            missing += missing.empty() ? name : std::string(", ") + name;
        }
    }

    std::string ResolveEntryPoints() {
        std::string missing;
        Resolve("portwire_library_info", libraryInfo, missing);
        Resolve("portwire_create", create, missing);
        Resolve("portwire_destroy", destroy, missing);
        Resolve("portwire_member_id", memberId, missing);
        Resolve("portwire_invoke", invoke, missing);
        Resolve("portwire_value_free", freeValue, missing);
        Resolve("portwire_save_properties", saveProperties, missing);
        Resolve("portwire_load_properties", loadProperties, missing);
        // An empty result means every entry point was found.
        return missing;
    }

    std::string LookUpMembers() {
        std::string missing;
        for (std::size_t member = 0; member < kMemberCount; ++member) {
            ids[member] = memberId(kMemberNames[member]);
            if (ids[member] < 0) {
                missing += missing.empty() ? kMemberNames[member]
                                           : std::string(", ") + kMemberNames[member];
            }
        }
        return missing;
    }
};

std::string PortwireLink::DefaultLibraryPath() {
    const std::string variable(kPathVariable);
    // The environment variable wins when it is set and non-empty.
    if (const char* path = std::getenv(variable.c_str()); path != nullptr && *path != '\0') {
        return path;
    }
    std::error_code error;
    // /proc/self/exe names the running executable, so the library is looked for beside it.
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        // A bare file name makes dlopen search the system's usual library directories.
        return std::string(kLibraryFileName);
    }
    return (executable.parent_path() / kLibraryFileName).string();
}

std::unique_ptr<PortwireLink> PortwireLink::Load(std::string& error, const std::string& libraryPath) {
    // An explicit path overrides the default lookup.
    const std::string path = libraryPath.empty() ? DefaultLibraryPath() : libraryPath;
    auto library = std::make_unique<Library>();
    // RTLD_NOW resolves all of the library's symbols now, so an unresolved one fails here rather
    // than at a later call; RTLD_LOCAL keeps them out of the global namespace.
    library->handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library->handle == nullptr) {
        const char* reason = ::dlerror();
        error = "Cannot load the socket library " + Quoted(path) + ": " +
                (reason != nullptr ? reason : "unknown reason");
        // Each early return destroys library, which closes whatever has been opened so far.
        return nullptr;
    }
    if (const std::string missing = library->ResolveEntryPoints(); !missing.empty()) {
        error = "The socket library " + Quoted(path) + " lacks the entry points " + missing;
        return nullptr;
    }
    const portwire_library_info_t* info = library->libraryInfo();
    // prog_id is checked for null before it is compared as text, because the comparison turns it
    // into a string_view.
    if (info == nullptr || info->abi_version != PORTWIRE_ABI_VERSION || info->prog_id == nullptr ||
        info->prog_id != kProgId) {
        error = "The socket library " + Quoted(path) + " is not a " + std::string(kProgId) +
                " control with interface version " + std::to_string(PORTWIRE_ABI_VERSION);
        return nullptr;
    }
    if (const std::string missing = library->LookUpMembers(); !missing.empty()) {
        error = "The socket library " + Quoted(path) + " has no member " + missing;
        return nullptr;
    }
    // The control is created only after every check has passed, so a refused library never gets
    // one.
    library->control = library->create();
    if (library->control == nullptr) {
        error = "The socket library " + Quoted(path) + " could not create its control";
        return nullptr;
    }
    // error is cleared on success, so a caller can reuse the same string.
    error.clear();
    return std::unique_ptr<PortwireLink>(new PortwireLink(std::move(library), path));
}

PortwireLink::PortwireLink(std::unique_ptr<Library> library, std::string libraryPath)
    : library_(std::move(library)), libraryPath_(std::move(libraryPath)) {}

PortwireLink::~PortwireLink() = default;

bool PortwireLink::Invoke(std::size_t member, int kind, const portwire_value* args,
                          std::size_t count, portwire_value* result) {
    // Every member goes through this one entry point; the kind tells a put from a call.
    const int status = library_->invoke(library_->control, library_->ids[member],
                                        static_cast<portwire_invoke_kind>(kind), args, count, result);
    if (status != PORTWIRE_OK) {
        // Only the latest failure stays in error_; Put and Call drop the false, so error_ is the
        // only trace of a failed put or call.
        error_ = std::string("The socket library refused ") + kMemberNames[member] + " (status " +
                 std::to_string(status) + ")";
        return false;
    }
    return true;
}

void PortwireLink::Put(std::size_t member, const portwire_value& value) {
    Invoke(member, PORTWIRE_PUT, &value, 1, nullptr);
}

void PortwireLink::Call(std::size_t member, const portwire_value* args, std::size_t count) {
    Invoke(member, PORTWIRE_CALL, args, count, nullptr);
}

std::int32_t PortwireLink::CallForNumber(std::size_t member) {
    portwire_value result{};
    // On failure nothing was returned and nothing is freed; the caller sees 0, which Connect reads
    // as not connected.
    if (!Invoke(member, PORTWIRE_CALL, nullptr, 0, &result)) {
        return 0;
    }
    const std::int32_t number = NumberOf(result);
    // The result is freed through the library once the number has been read.
    library_->freeValue(&result);
    return number;
}

std::string PortwireLink::CallForString(std::size_t member, const portwire_value* args,
                                        std::size_t count) {
    portwire_value result{};
    if (!Invoke(member, PORTWIRE_CALL, args, count, &result)) {
        return {};
    }
    std::string text;
    // A result of any other type yields empty text but is still freed.
    if (result.type == PORTWIRE_T_STRING) {
        text.assign(result.v.string_value.data, result.v.string_value.length);
    }
    library_->freeValue(&result);
    return text;
}

void PortwireLink::SetRemoteTCPServerIP(std::int32_t address) {
    Put(kRemoteTCPServerIP, LongValue(address));
}

void PortwireLink::SetRemoteTCPPort(int port) {
    // Outside 0..65535 the error is recorded and port 0 is put instead; inside it, 2552 goes out
    // as 2552 and 65535 as the short -1.
    if (port < 0 || port > 0xFFFF) {
        error_ = "Port " + std::to_string(port) + " is out of range";
        port = 0;
    }
    // The control keeps the port as a 16-bit signed number: the same 16 bits.
    Put(kRemoteTCPPort, ShortValue(static_cast<std::int16_t>(static_cast<std::uint16_t>(port))));
}

// Any non-zero number, including a true boolean, means connected.
bool PortwireLink::Connect() { return CallForNumber(kConnect) != 0; }

void PortwireLink::CloseConnection() { Call(kCloseConnection); }

void PortwireLink::Flush() { Call(kFlush); }

void PortwireLink::Output(std::string_view bytes) {
    const portwire_value text = StringValue(bytes);
    Call(kOutput, &text, 1);
}

void PortwireLink::OutputByte(int byte) {
    // Only the low byte is kept: -2 and 254 both go out as 254.
    const portwire_value value = ShortValue(static_cast<std::int16_t>(byte & 0xFF));
    Call(kOutputByte, &value, 1);
}

std::string PortwireLink::Input(int nChar) {
    const portwire_value count = LongValue(nChar);
    return CallForString(kInput, &count, 1);
}

std::string PortwireLink::InputUntil(int nChar, int terminator) {
    // A terminator that is no byte value never arrives; -1 says so within a short.
    const bool isByte = terminator >= 0 && terminator <= 0xFF;
    // A terminator of 13 passes as 13; 300 or -5 passes as -1.
    const std::array<portwire_value, 2> args{
        LongValue(nChar), ShortValue(static_cast<std::int16_t>(isByte ? terminator : -1))};
    return CallForString(kInputUntil, args.data(), args.size());
}

// Puts the control's Timeout member in milliseconds, as given.
void PortwireLink::SetTimeout(std::int32_t milliseconds) { Put(kTimeout, LongValue(milliseconds)); }

// A failed call returns 0, which cannot be told apart from a status of 0.
std::int32_t PortwireLink::SocketStatus() { return CallForNumber(kSocketStatus); }

std::string PortwireLink::SaveProperties() {
    portwire_value result{};
    // The property set comes back as one value, which is copied into a string and then freed.
    if (library_->saveProperties(library_->control, &result) != PORTWIRE_OK) {
        error_ = "The socket library could not save its properties";
        return {};
    }
    std::string text(result.v.string_value.data, result.v.string_value.length);
    library_->freeValue(&result);
    return text;
}

bool PortwireLink::LoadProperties(std::string_view text) {
    // The text goes by pointer and length, so it need not end in a zero byte.
    if (library_->loadProperties(library_->control, text.data(), text.size()) != PORTWIRE_OK) {
        error_ = "The socket library refused the property set";
        return false;
    }
    return true;
}

}  // namespace benchcal
