/*
 * Tests for the current and voltage source: how values are clamped and formatted as command text,
 * the exact command lines each setting sends, and the time-query check in ResetSource. Every
 * fixture runs under a German C and Qt locale, so a decimal comma would show up in the expected
 * text.
 */
#include "bench/current_source.h"
#include "bench_fixture.h"

#include <QLocale>

#include <clocale>

namespace benchcal::testing {
namespace {

// The instrument reads '.' as the decimal point whatever the user's locale.
class CommaLocale {
public:
    // The name setlocale returns may be overwritten by the next setlocale call, so it is copied
    // into a std::string before the locale is changed.
    CommaLocale() : saved_(std::setlocale(LC_ALL, nullptr)) {
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    // Restores the saved C locale and puts Qt's default back to the C locale.
    ~CommaLocale() {
        std::setlocale(LC_ALL, saved_.c_str());
        QLocale::setDefault(QLocale::c());
    }

private:
    std::string saved_;
};

class SourceTest : public BenchTest {
protected:
    void SetUp() override {
        BenchTest::SetUp();
        Open();
    }
    // As a member, this is constructed before SetUp runs, so Open() and every test body already
    // run under the comma locale.
    CommaLocale locale_;
};

// Picoamperes are clamped to 1..1e7, negated, and written in amperes with 13 decimals. For
// example, 1234.5 pA = 1.2345e-9 A gives "-0.0000000012345". NaN and negative values fall to the
// minimum, and infinity goes to the maximum.
TEST_F(SourceTest, CurrentIsClampedMadeNegativeAndWrittenInAmperes) {
    const struct {
        double pA;
        const char* text;
    } cases[] = {
        {1000, "-0.0000000010000"},
        {0.5, "-0.0000000000010"},
        {-300, "-0.0000000000010"},
        {2e7, "-0.0000100000000"},
        {1e7, "-0.0000100000000"},
        {1234.5, "-0.0000000012345"},
        {std::numeric_limits<double>::quiet_NaN(), "-0.0000000000010"},
        {std::numeric_limits<double>::infinity(), "-0.0000100000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SourceCurrentText(c.pA), c.text) << c.pA;
}

// Volts are clamped to 1e-6..10 and written with two integer digits and 13 decimals, so 12 gives
// "10.0000000000000".
TEST_F(SourceTest, VoltageIsClampedAndWrittenWithTwoIntegerDigits) {
    const struct {
        double volts;
        const char* text;
    } cases[] = {
        {2.5, "02.5000000000000"},
        {12, "10.0000000000000"},
        {0, "00.0000010000000"},
        {-5, "00.0000010000000"},
        {9.87654321, "09.8765432100000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SourceVoltageText(c.volts), c.text) << c.volts;
}

// The output is turned off and the source reset before the function and value are set. Current
// mode also enables auto range.
TEST_F(SourceTest, SetCurrentSendsTheExactLineSequence) {
    EXPECT_TRUE(SetSourceCurrent(s, ports, 1000));
    EXPECT_EQ(Source().written, ":OUTP OFF\r*RST\r:SOUR:FUNC CURR\r:CURR:RANGE:AUTO ON\r"
                                ":SOUR:CURR -0.0000000010000\r");
}

TEST_F(SourceTest, SetVoltageSendsTheExactLineSequence) {
    EXPECT_TRUE(SetSourceVoltage(s, ports, 12));
    EXPECT_EQ(Source().written, ":OUTP OFF\r*RST\r:SOUR:FUNC VOLT\r:SOUR:VOLT 10.0000000000000\r");
}

TEST_F(SourceTest, OutputOnStartsAndOffResets) {
    EXPECT_TRUE(SetSourceOutput(s, ports, true));
    EXPECT_TRUE(SetSourceOutput(s, ports, false));
    EXPECT_EQ(Source().lines, (std::vector<std::string>{":OUTP ON", ":INIT", ":OUTP OFF", "*RST"}));
}

// Both calls fail when the source accepts no bytes.
TEST_F(SourceTest, ASourceThatTakesNothingIsReported) {
    Source().acceptsWrites = false;
    EXPECT_FALSE(SetSourceCurrent(s, ports, 1000));
    EXPECT_FALSE(SetSourceOutput(s, ports, true));
}

// Two time queries and the reset take about 1000 ms on the fixture clock. A 10-character answer is
// refused, while an 11-character one, or no answer at all, decides the outcome as listed.
TEST_F(SourceTest, ResetAsksTheTimeTwiceAndNeedsTwoRealAnswers) {
    Source().answer = [](const std::string& line) {
        return line == ":SYSTEM:TIME?" ? std::string("+1.234567E+03\r") : std::string();
    };
    const auto start = t.clock.ElapsedMs();
    EXPECT_TRUE(ResetSource(s, ports));
    EXPECT_NEAR(t.clock.ElapsedMs() - start, 1000, 10);
    EXPECT_EQ(Source().lines,
              (std::vector<std::string>{":SYSTEM:TIME?", ":SYSTEM:TIME?", "*RST"}));

    const struct {
        const char* answer;
        bool ok;
    } cases[] = {{"0123456789", false}, {"01234567890", true}, {"", false}};
    for (const auto& c : cases) {
        std::string answer = c.answer;
        Source().answer = [answer](const std::string& line) {
            return line == ":SYSTEM:TIME?" ? answer : std::string();
        };
        EXPECT_EQ(ResetSource(s, ports), c.ok) << c.answer;
    }
}

TEST_F(SourceTest, ResetNeedsFactoryMetersAndOpenChannels) {
    Source().answer = [](const std::string&) { return std::string("+1.234567E+03\r"); };
    s.UseFactoryMeters = false;
    EXPECT_FALSE(ResetSource(s, ports));
    s.UseFactoryMeters = true;
    s.CommOpen = false;
    EXPECT_FALSE(ResetSource(s, ports));
    EXPECT_TRUE(Source().lines.empty());
}

// Fifty bytes already waiting before the query do not count as an answer.
TEST_F(SourceTest, ResetOnlyCountsAnswersThatArriveAfterAsking) {
    Source().input = std::string(50, 'x');
    EXPECT_FALSE(ResetSource(s, ports));
}

}  // namespace
}  // namespace benchcal::testing
