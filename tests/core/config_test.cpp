/*
 * Checks how station settings move between a Session and its files. ReadConfiguration parses
 * eleven CRLF lines plus side files into the session; it returns false and sets the defaults when
 * the file is missing, damaged or not a regular file. WriteConfiguration writes the settings back,
 * and a boot-loader batch follows every read and write; a failed save asks the operator through
 * the session's ScriptedOperator. Address and port parsing, the FID parameter file, jig number and
 * captions from the install path, and the program folder choice are checked too, each in a
 * temporary folder.
 */
#include "core/config.h"
#include "core/program_folder.h"
#include "support/file_size_limit.h"
#include "support/test_session.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace benchcal {
namespace {

using testing::TempFolder;
using testing::TestSession;

// Ends every line with CRLF, the line end the file uses.
std::string ConfigText(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines)
        text += l + "\r\n";
    return text;
}

// Valid values for the eleven lines in file order; tests copy this list and change single lines.
const std::vector<std::string> kGoodLines = {
    "10.0.0.7", "2552", " 3", "0", "J. Smith", " 15 ", "0", " 1 ", "0", " 4", ">1-07"};

class Configuration : public ::testing::Test {
protected:
    void WriteConfig(const std::vector<std::string>& lines) {
        t.folder.Write(kConfigFileName, ConfigText(lines));
    }
    TestSession t;
    Session& s = t.session;
};

TEST_F(Configuration, ReadsElevenLines) {
    s.FactoryMode = true;
    WriteConfig(kGoodLines);
    ASSERT_TRUE(ReadConfiguration(s));
    EXPECT_EQ(s.InstrumentAddress, "10.0.0.7");
    EXPECT_EQ(s.InstrumentPort, "2552");
    EXPECT_EQ(s.BaseComPort, 3);
    EXPECT_FALSE(s.UseFactoryMeters);
    EXPECT_EQ(s.OperatorName, "J. Smith");
    EXPECT_EQ(s.JwCorrectionIndex, 15);
    EXPECT_FALSE(s.UseHeliumForAllDetGas);
    EXPECT_EQ(s.SetpointFactor, 1);
    EXPECT_FALSE(s.ModulesMode);
    EXPECT_EQ(s.ModeTitle, "Oven pcba calibration");
    EXPECT_EQ(s.TMeterComPort, 4);
    EXPECT_TRUE(s.UseG6691a);
    EXPECT_EQ(s.G6691aComPort, 7);
}

TEST_F(Configuration, PortOutsideAFactoryInstallationIs2551) {
    WriteConfig(kGoodLines);
    ASSERT_TRUE(ReadConfiguration(s));
    EXPECT_EQ(s.InstrumentPort, "2551");
}

TEST_F(Configuration, FieldRules) {
    struct Case {
        int line;
        const char* text;
        std::function<void(const Session&)> check;
    };
    const Case cases[] = {
        {11, "1-07", [](const Session& c) { EXPECT_FALSE(c.UseG6691a); EXPECT_EQ(c.G6691aComPort, 0); }},
        {11, ">0-12", [](const Session& c) { EXPECT_FALSE(c.UseG6691a); EXPECT_EQ(c.G6691aComPort, 12); }},
        {11, ">1-", [](const Session& c) { EXPECT_FALSE(c.UseG6691a); }},
        {8, " 2 ", [](const Session& c) { EXPECT_EQ(c.SetpointFactor, 2); }},
        {8, " 3 ", [](const Session& c) { EXPECT_EQ(c.SetpointFactor, 1); }},
        {4, " 2", [](const Session& c) { EXPECT_TRUE(c.UseFactoryMeters); }},
        {1, "  10.1.1.5  ", [](const Session& c) { EXPECT_EQ(c.InstrumentAddress, "10.1.1.5"); }},
        {5, "Smith, J", [](const Session& c) { EXPECT_EQ(c.OperatorName, "Smith, J"); }},
        {3, " 99", [](const Session& c) { EXPECT_EQ(c.BaseComPort, 5); EXPECT_EQ(c.OperatorName, "J. Smith"); }},
    };
    // Lines are numbered from 1, hence c.line - 1. Each read still returns true, because a bad
    // field takes its default instead of failing the file.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + ": " + c.text);
        auto lines = kGoodLines;
        lines[c.line - 1] = c.text;
        WriteConfig(lines);
        EXPECT_TRUE(ReadConfiguration(s));
        c.check(s);
    }
}

TEST_F(Configuration, DamagedFilesGiveTheDefaults) {
    std::vector<std::string> truncated(kGoodLines.begin(), kGoodLines.begin() + 6);
    std::vector<std::string> notANumber = kGoodLines;
    notANumber[5] = "twenty";
    const std::string damaged[] = {
        "", ConfigText(truncated), ConfigText(notANumber),
        std::string("\x00\x01\xff\xfe binary\r\n\x00\x00", 14) + ConfigText(kGoodLines)};
    // Four fields are set to non-default values first, so the checks show which fields a failed
    // read resets and which it leaves alone.
    for (const auto& bytes : damaged) {
        s.UseG6691a = true;
        s.G6691aComPort = 9;
        s.ModulesMode = false;
        s.OperatorName = "someone";
        t.folder.Write(kConfigFileName, bytes);
        EXPECT_FALSE(ReadConfiguration(s));
        EXPECT_EQ(s.InstrumentAddress, kDefaultInstrumentAddress);
        EXPECT_EQ(s.InstrumentPort, "2551");
        EXPECT_EQ(s.BaseComPort, 5);
        EXPECT_TRUE(s.UseFactoryMeters);
        EXPECT_EQ(s.OperatorName, "Operator");
        EXPECT_EQ(s.JwCorrectionIndex, 20);
        EXPECT_TRUE(s.UseHeliumForAllDetGas);
        EXPECT_EQ(s.SetpointFactor, 2);
        EXPECT_TRUE(s.ModulesMode);
        EXPECT_EQ(s.ModeTitle, "Inj/Det calibration");
        EXPECT_EQ(s.TMeterComPort, 1);
        EXPECT_TRUE(s.UseG6691a) << "the flow meter choice keeps what it had";
        EXPECT_EQ(s.G6691aComPort, 9);
    }
    // With no file at all the read fails as well.
    std::filesystem::remove(t.folder.File(kConfigFileName));
    EXPECT_FALSE(ReadConfiguration(s));
}

TEST_F(Configuration, WritesTheLinesAnOlderStationReads) {
    s.InstrumentAddress = "10.0.0.1";
    s.InstrumentPort = "2551";
    s.BaseComPort = 5;
    s.UseFactoryMeters = true;
    s.OperatorName = "Ann";
    s.JwCorrectionIndex = 20;
    s.UseHeliumForAllDetGas = false;
    s.SetpointFactor = 2;
    s.ModulesMode = true;
    s.TMeterComPort = 1;
    s.UseG6691a = true;
    s.G6691aComPort = 5;
    ASSERT_TRUE(WriteConfiguration(s));
    EXPECT_EQ(t.folder.Read(kConfigFileName),
              "10.0.0.1\r\n2551\r\n 5\r\n1\r\nAnn\r\n 20 \r\n0\r\n 2 \r\n1\r\n 1\r\n>1-05\r\n");
    // A device set for port 5 survives a write and a reread after the map is cleared. Port 6,
    // never set, maps to /dev/ttyUSB5, one below its number.
    s.ComDevices[5] = "/dev/serial/by-id/usb-jig-port0";
    ASSERT_TRUE(WriteConfiguration(s));
    s.ComDevices.clear();
    ASSERT_TRUE(ReadConfiguration(s));
    EXPECT_EQ(ComDevice(s, 5), "/dev/serial/by-id/usb-jig-port0");
    EXPECT_EQ(ComDevice(s, 6), "/dev/ttyUSB5");
    EXPECT_EQ(t.folder.Read(kConfigFileName).find("/dev/"), std::string::npos)
        << "the device mapping stays out of the eleven lines";
}

// The temperature curves' password is a setting kept beside the eleven
// lines, taken exactly as it stands.
TEST_F(Configuration, CurvePasswordIsASettingOfItsOwnFile) {
    WriteConfig(kGoodLines);
    ASSERT_TRUE(ReadConfiguration(s));
    EXPECT_EQ(s.TempCurvePassword, "Quill") << "the default without the file";
    t.folder.Write(kProgramSettingsFileName, "TempCurvePassword= Norden 2\r\n");
    ASSERT_TRUE(ReadConfiguration(s));
    // The value is everything after =, leading space included.
    EXPECT_EQ(s.TempCurvePassword, " Norden 2");
    s.TempCurvePassword = "Tern";
    ASSERT_TRUE(WriteConfiguration(s));
    // The setting is written with no space after =, at the very start of the file.
    EXPECT_EQ(t.folder.Read(kProgramSettingsFileName).find("TempCurvePassword=Tern"), 0u);
    EXPECT_EQ(t.folder.Read(kConfigFileName).find("Tern"), std::string::npos) << "not in the eleven lines";
}

TEST_F(Configuration, BootLoaderBatchFollowsEveryReadAndWrite) {
    s.InstrumentAddress = "10.0.0.1";
    ASSERT_TRUE(WriteConfiguration(s));
    // The batch is compared byte for byte, CRLF line ends and spacing included.
    const std::string batch = t.folder.Read(kBootLoaderBatchName);
    EXPECT_EQ(batch,
              "echo off\r\necho This batch file sets the GC Kestrel 4600 into boot loader\r\n"
              "SetToBootLoader 10.0.0.1\r\n@if %ERRORLEVEL% ==  0  goto good\r\n\r\n: fail\r\n"
              "echo Execution Failed\r\necho return value = %ERRORLEVEL%\r\ngoto end\r\n\r\n"
              ": good\r\necho Execution Succeded\r\necho return value = %ERRORLEVEL%\r\n"
              "goto end\r\n\r\n: End\r\nexit\r\n");
    auto lines = kGoodLines;
    lines[0] = "10.0.0.9 & del *.*";
    WriteConfig(lines);
    ReadConfiguration(s);
    EXPECT_NE(t.folder.Read(kBootLoaderBatchName).find("SetToBootLoader 10.0.0.9\r\n"), std::string::npos)
        << "nothing but the address reaches the command line";
}

TEST_F(Configuration, UnwritableFileAsksAbortRetryIgnore) {
    // A directory in the file's place makes every save fail. The operator answers Retry, then
    // Ignore, so the message appears twice and the call returns false; its text breaks lines with
    // \r.
    std::filesystem::create_directory(t.folder.File(kConfigFileName));  // cannot be replaced
    t.op.Answer(Reply::Retry).Answer(Reply::Ignore);
    EXPECT_FALSE(WriteConfiguration(s));
    ASSERT_EQ(t.op.History().size(), 2u);
    EXPECT_EQ(t.op.History()[0].message.text,
              "Sorry, unexpected error saving the configuration.\rProbably the configuration file is read only or locked");
    EXPECT_EQ(t.op.History()[0].message.title, "Configuration");
    EXPECT_EQ(t.op.History()[0].message.buttons, Buttons::AbortRetryIgnore);
}

TEST_F(Configuration, AFullDiskKeepsTheOldSettingsAndReportsFailure) {
    WriteConfig(kGoodLines);
    const std::string before = t.folder.Read(kConfigFileName);
    t.op.Answer(Reply::Ignore);
    {
        // Files may grow to only 8 bytes inside this block, too few for the eleven lines. The old
        // file keeps its bytes, and one Ignore ends the prompt.
        testing::FileSizeLimit full(8);
        EXPECT_FALSE(WriteConfiguration(s));
    }
    EXPECT_EQ(t.folder.Read(kConfigFileName), before);
    EXPECT_EQ(t.op.History().size(), 1u) << "the operator is told";
}

TEST_F(Configuration, SettingsFilesThatAreNotFilesGiveTheDefaultsWithANotice) {
    s.FactoryMode = true;
    std::string notice;
    // No file means a first start: false, but an empty notice.
    EXPECT_FALSE(ReadConfiguration(s, &notice));  // no file yet: a first start
    EXPECT_EQ(notice, "");

    // Both paths exist but are not regular files. Each gives its own notice line naming the file,
    // and the lines are joined by a newline.
    ASSERT_EQ(::mkfifo(t.folder.File(kConfigFileName).c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", t.folder.File(kSerialPortsFileName));
    EXPECT_FALSE(ReadConfiguration(s, &notice));  // returns: neither blocks nor reads for ever
    EXPECT_EQ(s.InstrumentAddress, kDefaultInstrumentAddress);
    EXPECT_EQ(notice,
              "The file InjdetJigConfig.cfg cannot be used (it is not a regular file); the default settings are used.\n"
              "The file SerialPorts.cfg cannot be used (it is not a regular file); the default serial devices are "
              "used.");

    std::filesystem::remove(t.folder.File(kConfigFileName));
    std::filesystem::remove(t.folder.File(kSerialPortsFileName));
    // A regular file holding junk gives the damaged wording instead.
    t.folder.Write(kConfigFileName, "junk\r\n");
    EXPECT_FALSE(ReadConfiguration(s, &notice));
    EXPECT_EQ(notice, "The file InjdetJigConfig.cfg cannot be used (its settings are damaged); the default settings "
                      "are used.");
}

TEST(Address, Parsing) {
    struct Case {
        const char* text;
        bool valid;
        std::int32_t number;
    };
    const Case cases[] = {
        {"10.0.0.1", true, (10 << 24) + 1},
        {"10.1.1.256", false, 0},
        {"10.1.1", false, 0},
        {"192.168.0.1", true, static_cast<std::int32_t>(0xC0A80001u)},
        {"255.255.255.255", true, -1},
        {"1..2.3", true, (1 << 24) + (2 << 8) + 3},
        {"1.2.3.-4", false, 0},
        {"a.b.c.d", false, 0},
        {"no.such.host.invalid", false, 0},
        {"10.0.0.1x", false, 0},
        {" 10.0.0.1", true, (10 << 24) + 1},
        {"1.2.3.4.5", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedAddress a = ParseAddress(c.text);
        EXPECT_EQ(a.valid, c.valid);
        if (c.valid) {
            EXPECT_EQ(a.number, c.number);
        }
    }
    // Ports are valid from 1 to 32000.
    for (auto [port, ok] : {std::pair{"0", false}, {"32001", false}, {"32000", true}, {"1", true}, {"x", false}})
        EXPECT_EQ(PortIsValid(port), ok) << port;
}

TEST(FidParameters, ReadWriteAndLimits) {
    TestSession t;
    // Without the file, ok is false and h2 reads 32000.
    EXPECT_FALSE(ReadFidPropParams(t.session).ok);
    EXPECT_EQ(ReadFidPropParams(t.session).h2, 32000);
    ASSERT_TRUE(WriteFidPropParams(t.session, 80000, 50000));
    // Each value gets a leading space, followed by seven empty lines, nine lines in all.
    EXPECT_EQ(t.folder.Read(kFidParamFileName), " 80000\r\n 50000\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    t.folder.Write(kFidParamFileName, " 90000\r\n 20000\r\n");
    // h2 takes 90000 from the file, while n2 reads 32000 although the file gives 20000.
    const FidPropParams p = ReadFidPropParams(t.session);
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.h2, 90000);
    EXPECT_EQ(p.n2, 32000);
    DeleteFidPropParams(t.session);
    EXPECT_FALSE(ReadFidPropParams(t.session).ok);
}

TEST(Installation, JigNumberAndCaptions) {
    EXPECT_EQ(JigNumber("/opt/Bench/3"), "3");
    EXPECT_EQ(JigNumber("/opt/4/x/2/y"), "4") << "4 is tested last";
    // 23 gives no jig number, so the default 1 is returned.
    EXPECT_EQ(JigNumber("/opt/Bench/23"), "1");

    TempFolder root;
    const std::string folder = root.Path() + "Tools/Bench/3";
    std::filesystem::create_directories(folder);
    // An empty factory.txt beside the program is enough to turn factory mode on.
    std::ofstream(folder + "/factory.txt") << "";
    VirtualClock clock;
    ScriptedOperator op;
    Session s(clock, op, folder);
    IdentifyInstallation(s);
    ReadConfiguration(s);
    EXPECT_TRUE(s.FactoryMode);
    EXPECT_EQ(s.TitleText + " - " + s.ModeTitle, "JIG #3 - Kestrel 46x0 - Inj/Det calibration");
    EXPECT_EQ(s.JigPrefix, "JIG #3 - ");
}

TEST(Installation, ProgramFolderChoice) {
    TempFolder a, b;
    // The order is: the first argument if given, then BENCHCAL_HOME, then the second argument,
    // then XDG_DATA_HOME with benchcal/ added. Each variable is unset after its check so later
    // checks in this process do not see it.
    EXPECT_EQ(ResolveProgramFolder(a.Path(), b.Path()), a.Path());
    setenv("BENCHCAL_HOME", a.Path().c_str(), 1);
    EXPECT_EQ(ResolveProgramFolder("", b.Path()), a.Path());
    unsetenv("BENCHCAL_HOME");
    EXPECT_EQ(ResolveProgramFolder("", b.Path()), b.Path());
    setenv("XDG_DATA_HOME", a.Path().c_str(), 1);
    EXPECT_EQ(ResolveProgramFolder("", ""), a.Path() + "benchcal/");
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace benchcal
