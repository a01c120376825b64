/*
 * Checks how command templates are filled in. FillData and FillText put digits or text into a
 * template's data field, and the field's width comes from the template's length byte. ApplySide,
 * ForSide and ApplyChannelSlot rewrite the address and group bytes. The fixture's TestSession
 * records operator messages, so a refused fill is checked both by its empty result and by the
 * message it shows.
 */
#include <gtest/gtest.h>

#include "protocol/command_template.h"
#include "protocol/encoding.h"
#include "support/test_session.h"

namespace benchcal {
namespace {

class FillTest : public ::testing::Test {
protected:
    testing::TestSession t;
};

TEST_F(FillTest, FillDataPadsOnTheLeftToTheLengthByte) {
    // Length 04 counts group and type, which leaves two data bytes (four digits), so "1A" becomes
    // "001A", split as ~00~1A, and "~ck" is kept.
    EXPECT_EQ(FillData(t.session, "~23~02~04~18~09~aabb~ck", "1A"), "~23~02~04~18~09~00~1A~ck");
    // Blanks around the digits are trimmed before padding.
    EXPECT_EQ(FillData(t.session, "~23~02~04~18~09~aabb~ck", " 1A "), "~23~02~04~18~09~00~1A~ck");
    // The width comes from the length byte, not from the placeholder.
    EXPECT_EQ(FillData(t.session, "~23~20~05~18~02~aa~ck", "8DDB"), "~23~20~05~18~02~00~8D~DB~ck");
    // Length 02 leaves no data bytes, so the trailing byte gives way to "~ck" and the empty digits
    // fill nothing.
    EXPECT_EQ(FillData(t.session, "~23~20~02~18~01~A2", ""), "~23~20~02~18~01~ck");
    // A successful fill shows no message.
    EXPECT_TRUE(t.op.History().empty());
}

TEST_F(FillTest, FillDataRefusesDigitsWiderThanTheField) {
    // Five digits cannot fit the four-digit field, so the result is "" and exactly one message is
    // shown.
    EXPECT_EQ(FillData(t.session, "~23~02~04~18~09~aabb~ck", "1A2B3"), "");
    ASSERT_EQ(t.op.MessageTexts().size(), 1u);
    EXPECT_EQ(t.op.MessageTexts()[0],
              "Error! inserted string exceed lenght of command lenght ( 4 character)");
    // The refusal is titled with the session's mode title.
    EXPECT_EQ(t.op.History()[0].message.title, t.session.ModeTitle);
}

TEST_F(FillTest, FillDataRefusesATemplateWithoutALength) {
    // Length 01 is below group plus type and leaves no field. "~23~02" has no length byte at all.
    EXPECT_EQ(FillData(t.session, "~23~02~01~18~09~ck", ""), "");
    EXPECT_EQ(FillData(t.session, "~23~02", "1A"), "");
}

TEST_F(FillTest, FillTextPadsWithBlanksOnTheRight) {
    // Length 0E is 14 bytes; less group and type that leaves 12 data bytes, so "ABC" takes 3 and
    // nine 0x20 blanks fill the rest.
    EXPECT_EQ(FillText(t.session, "~23~02~0E~10~04~xxxxxxxxxxxx~ck", TextToHex("ABC")),
              "~23~02~0E~10~04~41~42~43~20~20~20~20~20~20~20~20~20~ck");
    // Thirteen characters exceed the 12 bytes, so the one refusal message is shown.
    EXPECT_EQ(FillText(t.session, "~23~02~0E~10~04~xxxxxxxxxxxx~ck", TextToHex("ABCDEFGHIJKLM")), "");
    EXPECT_EQ(t.op.MessageTexts().size(), 1u);
    // An odd digit count cannot make whole bytes and is refused too.
    EXPECT_EQ(FillText(t.session, "~23~02~0E~10~04~xxxxxxxxxxxx~ck", "414"), "");
}

TEST(ApplySide, RaisesTheAddressByOne) {
    // The second byte is the address: 0x20 becomes 0x21. The rise is hexadecimal, so 0E becomes 0F
    // and 09 becomes 0A.
    EXPECT_EQ(ApplySide("~23~20~02~20~07~94"), "~23~21~02~20~07~94");
    EXPECT_EQ(ApplySide("~23~0E~02~22~1F~ck"), "~23~0F~02~22~1F~ck");
    EXPECT_EQ(ApplySide("~23~09~02~22~1F~ck"), "~23~0A~02~22~1F~ck");
    // Side 0 leaves the template as it is; side 1 raises the address like ApplySide.
    EXPECT_EQ(ForSide("~23~22~02~20~07~ck", 0), "~23~22~02~20~07~ck");
    EXPECT_EQ(ForSide("~23~22~02~20~07~ck", 1), "~23~23~02~20~07~ck");
    // A text too short to hold an address comes back unchanged.
    EXPECT_EQ(ApplySide("~2"), "~2");
}

TEST(ChannelSlot, WritesTheChannelsGroup) {
    // The default rule writes 0x20 + (channel − 1) × 8 into the group byte: 1 → 20, 2 → 28, 3 →
    // 30. Channel 4 leaves the "2x" placeholder in place.
    EXPECT_EQ(ApplyChannelSlot("~23~02~02~2x~01~ck", 1), "~23~02~02~20~01~ck");
    EXPECT_EQ(ApplyChannelSlot("~23~02~02~2x~01~ck", 2), "~23~02~02~28~01~ck");
    EXPECT_EQ(ApplyChannelSlot("~23~02~02~2x~01~ck", 3), "~23~02~02~30~01~ck");
    EXPECT_EQ(ApplyChannelSlot("~23~02~02~2x~01~ck", 4), "~23~02~02~2x~01~ck");
    // The GDI template stored with a literal group takes the channel's too.
    EXPECT_EQ(ApplyChannelSlot("~23~0E~02~22~1F~ck", 1), "~23~0E~02~20~1F~ck");
    // The slot and the side touch different bytes, so applying both gives address 03 and group 28.
    EXPECT_EQ(ApplySide(ApplyChannelSlot("~23~02~02~2x~01~ck", 2)), "~23~03~02~28~01~ck");
    // The AnalogOutput rule writes 0x20 + channel × 4, so 3 → 2C and 0 → 20.
    EXPECT_EQ(ApplyChannelSlot("~23~74~02~2x~01~ck", 3, ChannelSlotRule::AnalogOutput),
              "~23~74~02~2C~01~ck");
    EXPECT_EQ(ApplyChannelSlot("~23~74~02~2x~01~ck", 0, ChannelSlotRule::AnalogOutput),
              "~23~74~02~20~01~ck");
}

}  // namespace
}  // namespace benchcal
