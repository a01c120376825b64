// The member table, late-bound invocation and the persisted properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_fixture.h"
#include "portwire.h"

namespace benchcal::testing {
namespace {

// One row of the member table as the test expects the library to publish it.
struct ExpectedMember {
    std::int32_t id;
    const char* name;
    portwire_member_kind kind;
    portwire_type type;
    std::vector<portwire_type> params;
};

// The position in this vector must match the library's index for portwire_member_at; the ids run
// from 1 to 12 without gaps.
const std::vector<ExpectedMember> kExpectedMembers = {
    {1, "RemoteTCPPort", PORTWIRE_PROPERTY, PORTWIRE_T_SHORT, {}},
    {2, "Timeout", PORTWIRE_PROPERTY, PORTWIRE_T_LONG, {}},
    {3, "RemoteTCPServerIP", PORTWIRE_PROPERTY, PORTWIRE_T_LONG, {}},
    {4, "Connect", PORTWIRE_METHOD, PORTWIRE_T_SHORT, {}},
    {5, "Output", PORTWIRE_METHOD, PORTWIRE_T_EMPTY, {PORTWIRE_T_STRING}},
    {6, "Flush", PORTWIRE_METHOD, PORTWIRE_T_EMPTY, {}},
    {7, "CloseConnection", PORTWIRE_METHOD, PORTWIRE_T_EMPTY, {}},
    {8, "Input", PORTWIRE_METHOD, PORTWIRE_T_STRING, {PORTWIRE_T_LONG}},
    {9, "SocketStatus", PORTWIRE_METHOD, PORTWIRE_T_LONG, {}},
    {10, "OutputByte", PORTWIRE_METHOD, PORTWIRE_T_EMPTY, {PORTWIRE_T_SHORT}},
    {11, "InputByte", PORTWIRE_METHOD, PORTWIRE_T_BOOL, {PORTWIRE_T_SHORT_REF}},
    {12, "InputUntil", PORTWIRE_METHOD, PORTWIRE_T_STRING, {PORTWIRE_T_LONG, PORTWIRE_T_SHORT}},
};

TEST(PortwireMembers, TableListsEveryMemberWithItsIdKindAndTypes) {
    // ASSERT so that a size mismatch stops the test before the loop indexes past either table.
    ASSERT_EQ(portwire_member_count(), kExpectedMembers.size());
    for (std::size_t index = 0; index < kExpectedMembers.size(); ++index) {
        const ExpectedMember& expected = kExpectedMembers[index];
        SCOPED_TRACE(expected.name);
        const portwire_member* member = portwire_member_at(index);
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->id, expected.id);
        EXPECT_STREQ(member->name, expected.name);
        EXPECT_EQ(member->kind, expected.kind);
        EXPECT_EQ(member->type, expected.type);
        // ASSERT because the loop below reads param_types and param_names by index up to this
        // count.
        ASSERT_EQ(member->param_count, expected.params.size());
        for (std::size_t p = 0; p < expected.params.size(); ++p) {
            EXPECT_EQ(member->param_types[p], expected.params[p]);
            EXPECT_NE(member->param_names[p], nullptr);
        }
        // Lookup by id must return the very same entry pointer, and lookup by name must map back
        // to the same id.
        EXPECT_EQ(portwire_member_by_id(expected.id), member);
        EXPECT_EQ(portwire_member_id(expected.name), expected.id);
    }
    // One past the end and id 0 both yield null, since ids start at 1.
    EXPECT_EQ(portwire_member_at(kExpectedMembers.size()), nullptr);
    EXPECT_EQ(portwire_member_by_id(0), nullptr);
}

TEST(PortwireMembers, NamesAreFoundWithoutRegardToCase) {
    EXPECT_EQ(portwire_member_id("remotetcpserverip"), 3);
    EXPECT_EQ(portwire_member_id("INPUTUNTIL"), 12);
    // Case is ignored but whitespace is not: a trailing space makes the name unknown, and a null
    // name gets the same code.
    EXPECT_EQ(portwire_member_id("Input "), PORTWIRE_E_UNKNOWN_MEMBER);
    EXPECT_EQ(portwire_member_id("Nothing"), PORTWIRE_E_UNKNOWN_MEMBER);
    EXPECT_EQ(portwire_member_id(nullptr), PORTWIRE_E_UNKNOWN_MEMBER);
}

TEST(PortwireMembers, LibraryDescribesItself) {
    const portwire_library_info_t* info = portwire_library_info();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->abi_version, PORTWIRE_ABI_VERSION);
    EXPECT_EQ(info->version_major, 1);
    EXPECT_EQ(info->version_minor, 0);
    EXPECT_STREQ(info->prog_id, "PORTWIRE.PortwireCtrl.1");
    EXPECT_STREQ(info->type_library, "PORTWIRELib");
    EXPECT_STREQ(info->control_guid, "{185456EF-8B35-476D-9566-894F8DD9C621}");
}

TEST(PortwireInvoke, ByNameAndByIdReachTheSameMember) {
    Control control;
    // The name is given in mixed case here; the raw call below reaches the same property by its
    // id, 1.
    control.Put("remoteTCPport", Short(2551));
    portwire_value result{};
    ASSERT_EQ(portwire_invoke(control.get(), 1, PORTWIRE_GET, nullptr, 0, &result), PORTWIRE_OK);
    EXPECT_EQ(result.type, PORTWIRE_T_SHORT);
    EXPECT_EQ(result.v.short_value, 2551);

    const portwire_value timeout = Long(1234);
    // A null result pointer is accepted for a put, which returns nothing.
    ASSERT_EQ(portwire_invoke(control.get(), 2, PORTWIRE_PUT, &timeout, 1, nullptr), PORTWIRE_OK);
    EXPECT_EQ(control.Get("Timeout"), 1234);
}

TEST(PortwireInvoke, NumbersConvertWhenTheyFit) {
    Control control;
    // Long 2552 fits in a short and is stored as one, so the get reports type SHORT; Short 80
    // widens into the long Timeout.
    control.Put("RemoteTCPPort", Long(2552));
    const Outcome port = control.Invoke("RemoteTCPPort", PORTWIRE_GET);
    EXPECT_EQ(port.type, PORTWIRE_T_SHORT);
    EXPECT_EQ(port.number, 2552);
    control.Put("Timeout", Short(80));
    EXPECT_EQ(control.Get("Timeout"), 80);
}

// A call that must be refused, with the status it must be refused with.
struct InvokeError {
    const char* name;
    portwire_invoke_kind kind;
    std::vector<portwire_value> args;
    int status;
};

TEST(PortwireInvoke, RefusesWrongCallsAndChangesNothing) {
    // Each row breaks one rule: an unknown name, the wrong kind for a member, a wrong argument
    // count or type, a null reference, or a value outside the short range (40000 is above 32767,
    // -40000 below -32768).
    const std::vector<InvokeError> cases = {
        {"Nothing", PORTWIRE_CALL, {}, PORTWIRE_E_UNKNOWN_MEMBER},
        {"Connect", PORTWIRE_GET, {}, PORTWIRE_E_WRONG_KIND},
        {"Flush", PORTWIRE_PUT, {Long(1)}, PORTWIRE_E_WRONG_KIND},
        {"Timeout", PORTWIRE_CALL, {}, PORTWIRE_E_WRONG_KIND},
        {"Input", PORTWIRE_CALL, {}, PORTWIRE_E_ARG_COUNT},
        {"Flush", PORTWIRE_CALL, {Long(1)}, PORTWIRE_E_ARG_COUNT},
        {"Timeout", PORTWIRE_GET, {Long(1)}, PORTWIRE_E_ARG_COUNT},
        {"Timeout", PORTWIRE_PUT, {}, PORTWIRE_E_ARG_COUNT},
        {"Output", PORTWIRE_CALL, {Long(65)}, PORTWIRE_E_ARG_TYPE},
        {"Input", PORTWIRE_CALL, {Text("5")}, PORTWIRE_E_ARG_TYPE},
        {"InputByte", PORTWIRE_CALL, {Short(0)}, PORTWIRE_E_ARG_TYPE},
        {"InputByte", PORTWIRE_CALL, {ShortRef(nullptr)}, PORTWIRE_E_INVALID_ARGUMENT},
        {"Timeout", PORTWIRE_PUT, {Text("100")}, PORTWIRE_E_ARG_TYPE},
        {"RemoteTCPPort", PORTWIRE_PUT, {Long(40000)}, PORTWIRE_E_OVERFLOW},
        {"OutputByte", PORTWIRE_CALL, {Long(-40000)}, PORTWIRE_E_OVERFLOW},
    };
    for (const InvokeError& error : cases) {
        SCOPED_TRACE(error.name);
        // A fresh control for each case, so no case's effects can hide another's.
        Control control;
        // Pre-filled with a non-empty value, to show that a refused call resets the result to
        // EMPTY.
        portwire_value result = Long(7);
        EXPECT_EQ(portwire_invoke_name(control.get(), error.name, error.kind, error.args.data(),
                                       error.args.size(), &result),
                  error.status);
        EXPECT_EQ(result.type, PORTWIRE_T_EMPTY);
        // 4001 and 300 are the defaults; unchanged values and a clear modified flag show that the
        // refusal had no side effects.
        EXPECT_EQ(control.Get("RemoteTCPPort"), 4001);
        EXPECT_EQ(control.Get("Timeout"), 300);
        EXPECT_EQ(portwire_is_modified(control.get()), 0);
    }
}

TEST(PortwireInvoke, UnknownIdAndNullPointersAreRefused) {
    Control control;
    // 99 lies past the highest id, 12.
    EXPECT_EQ(portwire_invoke(control.get(), 99, PORTWIRE_CALL, nullptr, 0, nullptr),
              PORTWIRE_E_UNKNOWN_MEMBER);
    EXPECT_EQ(portwire_invoke(nullptr, 4, PORTWIRE_CALL, nullptr, 0, nullptr),
              PORTWIRE_E_INVALID_ARGUMENT);
    // A count of 1 with a null argument array is refused.
    EXPECT_EQ(portwire_invoke(control.get(), 5, PORTWIRE_CALL, nullptr, 1, nullptr),
              PORTWIRE_E_INVALID_ARGUMENT);
    EXPECT_EQ(portwire_save_properties(control.get(), nullptr), PORTWIRE_E_INVALID_ARGUMENT);
    EXPECT_EQ(portwire_load_properties(nullptr, "", 0), PORTWIRE_E_INVALID_ARGUMENT);
}

// A _Version line comes first, then each property in table order as name=value. The address is
// written as a signed decimal: 0xC0A80001 is 3232235521, and subtracting 2^32 gives -1062731775.
constexpr const char* kDefaultSet =
    "_Version=1.0\nRemoteTCPPort=4001\nTimeout=300\nRemoteTCPServerIP=-1062731775\n";

TEST(PortwireProperties, DefaultsAreSavedInOrderWithTheVersion) {
    Control control;
    EXPECT_EQ(control.Get("RemoteTCPServerIP"), static_cast<std::int32_t>(0xC0A80001u));
    EXPECT_EQ(control.Save(), kDefaultSet);
}

TEST(PortwireProperties, RoundTripThroughTheSavedText) {
    Control original;
    original.Put("RemoteTCPPort", Short(-25000));  // port 40536 kept as its 16 bits
    original.Put("Timeout", Long(750));
    original.Put("RemoteTCPServerIP", Long(0x0A000002));
    // Puts set the modified flag, and saving clears it.
    EXPECT_EQ(portwire_is_modified(original.get()), 1);
    const std::string saved = original.Save();
    EXPECT_EQ(portwire_is_modified(original.get()), 0);

    Control copy;
    // Changed before the load, to show that the load overwrites it and still leaves the flag
    // clear.
    copy.Put("Timeout", Long(1));
    ASSERT_EQ(copy.Load(saved), PORTWIRE_OK);
    EXPECT_EQ(portwire_is_modified(copy.get()), 0);
    // The stored bits come back unchanged: -25000 is not widened to 40536.
    EXPECT_EQ(copy.Get("RemoteTCPPort"), -25000);
    EXPECT_EQ(copy.Get("Timeout"), 750);
    EXPECT_EQ(copy.Get("RemoteTCPServerIP"), 0x0A000002);
    // Saving the loaded copy reproduces the text byte for byte.
    EXPECT_EQ(copy.Save(), saved);
}

TEST(PortwireProperties, MissingValuesTakeDefaultsAndUnknownNamesAreIgnored) {
    Control control;
    control.Put("RemoteTCPPort", Short(2551));
    // CRLF line ends are accepted and the unknown Colour line is skipped. RemoteTCPPort is absent
    // from the set, so it returns to its default 4001 instead of keeping 2551.
    ASSERT_EQ(control.Load("_Version=1.0\r\nTimeout=120\r\nColour=7\r\n"), PORTWIRE_OK);
    EXPECT_EQ(control.Get("RemoteTCPPort"), 4001);
    EXPECT_EQ(control.Get("Timeout"), 120);
    EXPECT_EQ(control.Get("RemoteTCPServerIP"), static_cast<std::int32_t>(0xC0A80001u));
}

TEST(PortwireProperties, UnreadableSetsChangeNothing) {
    // Rejected sets: empty text, no version line, another version, a version without a minor part,
    // a port above 32767, a non-numeric or empty timeout, a timeout beyond the 32-bit range, and a
    // line without '='.
    const std::vector<std::string> cases = {
        "",
        "RemoteTCPPort=2551\n",
        "_Version=2.0\nRemoteTCPPort=2551\n",
        "_Version=1\n",
        "_Version=1.0\nRemoteTCPPort=40000\n",
        "_Version=1.0\nTimeout=12ms\n",
        "_Version=1.0\nTimeout=\n",
        "_Version=1.0\nTimeout=99999999999\n",
        "_Version=1.0\nno equals sign\n",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        Control control;
        // This put sets the modified flag; a rejected load must leave both this value and the flag
        // as they were.
        control.Put("Timeout", Long(90));
        EXPECT_EQ(control.Load(text), PORTWIRE_E_BAD_PROPERTY_SET);
        EXPECT_EQ(control.Get("Timeout"), 90);
        EXPECT_EQ(portwire_is_modified(control.get()), 1);
    }
}

}  // namespace
}  // namespace benchcal::testing
