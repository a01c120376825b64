// The host-side class: loading the built library at run time and driving a
// connection through it by member name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "loopback_peer.h"
#include "portwire_link.h"

namespace benchcal::testing {
namespace {

using namespace std::chrono_literals;

// Sets an environment variable for one test and restores it afterwards.
class ScopedVariable {
public:
    // Copies the old value, because the getenv pointer may not stay valid after setenv. Only the
    // name pointer is kept, so the name must outlive the object.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        ::setenv(name, value, 1);
    }
    // Restores the saved value, or removes the variable if none existed before.
    ~ScopedVariable() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

std::unique_ptr<PortwireLink> LoadBuilt() {
    std::string error;
    auto link = PortwireLink::Load(error, PORTWIRE_LIBRARY_PATH);
    // EXPECT rather than ASSERT because this function returns a value; callers ASSERT on the
    // pointer themselves.
    EXPECT_NE(link, nullptr) << error;
    return link;
}

TEST(PortwireLinkLoad, FindsTheLibraryNextToTheExecutable) {
    // Pre-set, so the test shows that a successful Load clears the error text.
    std::string error = "stale";
    const auto link = PortwireLink::Load(error);
    ASSERT_NE(link, nullptr) << error;
    EXPECT_EQ(error, "");
    EXPECT_TRUE(link->libraryPath().ends_with("/libportwire.so")) << link->libraryPath();
}

TEST(PortwireLinkLoad, TheVariableNamesTheLibrary) {
    const ScopedVariable variable("BENCHCAL_PORTWIRE", "/nowhere/libportwire.so");
    EXPECT_EQ(PortwireLink::DefaultLibraryPath(), "/nowhere/libportwire.so");
}

TEST(PortwireLinkLoad, FailuresExplainThemselves) {
    struct Case {
        const char* path;
        const char* start;
    };
    // The first path cannot be opened; the second is a real library without this library's entry
    // points, so the message names the first one missing.
    const Case cases[] = {
        {"/nowhere/libportwire.so", "Cannot load the socket library \"/nowhere/libportwire.so\": "},
        {"libm.so.6", "The socket library \"libm.so.6\" lacks the entry points portwire_library_info, "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_EQ(PortwireLink::Load(error, c.path), nullptr);
        EXPECT_TRUE(error.starts_with(c.start)) << error;
    }
}

TEST(PortwireLinkTraffic, ExchangesFramesWithAPeer) {
    LoopbackPeer peer;
    const auto link = LoadBuilt();
    ASSERT_NE(link, nullptr);
    link->SetTimeout(2000);
    // Closing before any connection exists must be harmless.
    link->CloseConnection();
    link->SetRemoteTCPServerIP(static_cast<std::int32_t>(LoopbackPeer::kLoopbackAddress));
    link->SetRemoteTCPPort(peer.Port());
    ASSERT_TRUE(link->Connect());
    ASSERT_TRUE(peer.Accept());

    peer.Send("stale");
    // Discards the stale bytes, so the reads below see only new data.
    link->Flush();
    link->Output("\x02" "2320021801A2\x0D");
    // Only the low byte 0x21 goes out; the 15 bytes read are the 14-byte frame plus that byte.
    link->OutputByte(0x121);
    EXPECT_EQ(peer.Read(15, 1000ms), "\x02" "2320021801A2\x0D\x21");

    peer.Send("\x02" "23200418010102\x0D" "rest");
    // Returns up to and including the 0x0D terminator and leaves "rest" for the next Input.
    EXPECT_EQ(link->InputUntil(255, 0x0D), "\x02" "23200418010102\x0D");
    EXPECT_EQ(link->Input(4), "rest");
    EXPECT_EQ(link->error(), "");

    link->CloseConnection();
    EXPECT_TRUE(peer.SeesClosed(0, 1000ms));
    EXPECT_EQ(link->Input(255), "");
}

TEST(PortwireLinkTraffic, APortOutOfRangeCannotConnect) {
    LoopbackPeer peer;
    const auto link = LoadBuilt();
    ASSERT_NE(link, nullptr);
    link->SetRemoteTCPServerIP(static_cast<std::int32_t>(LoopbackPeer::kLoopbackAddress));
    // Adding 65536 gives a value beyond the 16-bit port range; the link reports it in its error
    // text and will not connect.
    link->SetRemoteTCPPort(peer.Port() + 65536);
    EXPECT_EQ(link->error(), "Port " + std::to_string(peer.Port() + 65536) + " is out of range");
    EXPECT_FALSE(link->Connect());
    EXPECT_NE(link->SocketStatus(), 0);
}

TEST(PortwireLinkProperties, SaveAndLoadThroughTheLibrary) {
    const auto link = LoadBuilt();
    ASSERT_NE(link, nullptr);
    link->SetRemoteTCPPort(2552);
    const std::string saved = link->SaveProperties();
    EXPECT_NE(saved.find("RemoteTCPPort=2552\n"), std::string::npos) << saved;
    EXPECT_TRUE(link->LoadProperties(saved));
    // A refused set makes LoadProperties return false with a fixed error text.
    EXPECT_FALSE(link->LoadProperties("not a property set"));
    EXPECT_EQ(link->error(), "The socket library refused the property set");
}

}  // namespace
}  // namespace benchcal::testing
