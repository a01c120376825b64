/*
 * Reads and writes the files kept in the program folder. ReadConfiguration parses the eleven
 * settings lines into the Session, or uses SetDefaults when they are missing or unusable. It then
 * reads the COM device map and the password setting, gathering one notice per unusable file, and
 * finally sets the mode title and rewrites the boot-loader batch. WriteConfiguration writes those
 * three files in the same order and stops at the first failure. The history-database and FID
 * parameter files are read and written on their own, with defaults when absent.
 */
#include "core/config.h"

#include "core/numtext.h"
#include "core/text_file.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace benchcal {

namespace {

constexpr int kConfigLines = 11;

std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return "";
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// A damaged file (binary junk, control characters) is not a configuration.
bool LooksLikeText(const std::vector<std::string>& lines) {
    // Any byte below 0x20 other than a tab, on any line, refuses the whole file; bytes from 0x80
    // up pass.
    for (const auto& line : lines)
        for (unsigned char c : line)
            if (c < 0x20 && c != '\t')
                return false;
    return true;
}

// A line without a leading number gives no value rather than 0, so ParseConfiguration can refuse
// the file; "12abc" still gives 12.
std::optional<double> NumberField(const std::string& line) {
    if (!HasLeadingNumber(line))
        return std::nullopt;
    return LeadingNumber(line);
}

// Rounds to the nearest whole number and keeps it only inside low..high: with 1..32, 4.6 gives 5
// and 33 gives fallback.
int InRangeOr(double value, int low, int high, int fallback) {
    const double whole = std::round(value);
    return whole >= low && whole <= high ? static_cast<int>(whole) : fallback;
}

void SetDefaults(Session& s) {
    s.InstrumentAddress = kDefaultInstrumentAddress;
    s.InstrumentPort = "2551";
    s.BaseComPort = 5;
    s.UseFactoryMeters = true;
    s.OperatorName = "Operator";
    s.JwCorrectionIndex = 20;
    s.UseHeliumForAllDetGas = true;
    s.SetpointFactor = 2;
    s.ModulesMode = true;
    s.TMeterComPort = 1;
}

void ReadFlowMeterChoice(Session& s, const std::string& line) {
    // A line shorter than five characters, or not starting with '>', reads as ">0-00": no meter,
    // port 0. Otherwise any character but '0' at index 1 turns the meter on, and indices 3 and 4
    // give the port, so ">1-07" gives on, port 7.
    const std::string field = line.size() >= 5 && line[0] == '>' ? line : ">0-00";
    s.UseG6691a = field[1] != '0';
    s.G6691aComPort = static_cast<int>(LeadingNumber(field.substr(3, 2)));
}

bool ParseConfiguration(Session& s, const std::vector<std::string>& lines) {
    if (lines.size() < kConfigLines || !LooksLikeText(lines))
        return false;
    const int numericLines[] = {3, 4, 6, 7, 8, 9, 10};
    // Indexed by the one-based line number, hence one slot more than the line count; slots 0, 1,
    // 2, 5 and 11 stay unused.
    std::array<double, kConfigLines + 1> n{};
    for (int line : numericLines) {
        const auto value = NumberField(lines[line - 1]);
        if (!value)
            return false;
        n[line] = *value;
    }
    s.InstrumentAddress = Trim(lines[0]);
    s.InstrumentPort = s.FactoryMode ? Trim(lines[1]) : "2551";
    s.BaseComPort = InRangeOr(n[3], 1, 32, 5);
    s.UseFactoryMeters = n[4] > 0;
    s.OperatorName = Trim(lines[4]);
    s.JwCorrectionIndex = InRangeOr(n[6], 0, 60, 20);
    s.UseHeliumForAllDetGas = n[7] > 0;
    s.SetpointFactor = n[8] == 2 ? 2 : 1;
    s.ModulesMode = n[9] > 0;
    s.TMeterComPort = InRangeOr(n[10], 1, 32, 1);
    ReadFlowMeterChoice(s, lines[10]);
    return true;
}

// The notice for a settings file that exists but could not be used.
std::string DamagedFileNotice(const std::string& name, const std::string& why, const std::string& fallback) {
    return "The file " + name + " cannot be used (" + why + "); " + fallback + ".";
}

void ReadComDevices(Session& s, std::vector<std::string>& notices) {
    // Cleared first, so a missing or unusable file leaves no entries and ComDevice falls back to
    // DefaultComDevice for every number.
    s.ComDevices.clear();
    std::string why;
    const auto lines = ReadLines(s.ProgramFolder() + kSerialPortsFileName, &why);
    if (!lines) {
        if (!why.empty())
            notices.push_back(DamagedFileNotice(kSerialPortsFileName, why, "the default serial devices are used"));
        return;
    }
    for (const auto& line : *lines) {
        const auto eq = line.find('=');
        // The line must begin with exactly "COM", in that case and position, and hold an '=';
        // other lines are skipped.
        if (eq == std::string::npos || Trim(line.substr(0, 3)) != "COM")
            continue;
        // The number sits between "COM" and '=': "COM3=/dev/ttyS2" maps 3 to "/dev/ttyS2". Numbers
        // outside 1..32 and empty devices are dropped; a later line for the same number replaces
        // an earlier one.
        const int com = static_cast<int>(LeadingNumber(line.substr(3, eq - 3)));
        const std::string device = Trim(line.substr(eq + 1));
        if (com >= 1 && com <= 32 && !device.empty())
            s.ComDevices[com] = device;
    }
}

constexpr const char* kTempCurvePasswordKey = "TempCurvePassword";

// A missing file or setting keeps the session's default.
void ReadProgramSettings(Session& s, std::vector<std::string>& notices) {
    std::string why;
    const auto lines = ReadLines(s.ProgramFolder() + kProgramSettingsFileName, &why);
    if (!lines) {
        if (!why.empty())
            notices.push_back(DamagedFileNotice(kProgramSettingsFileName, why, "the default settings are used"));
        return;
    }
    // Only the password key is read and every other line is ignored; if the key repeats, the last
    // one wins.
    for (const auto& line : *lines) {
        const auto eq = line.find('=');
        // The value is taken as it stands: a password is compared exactly.
        if (eq != std::string::npos && Trim(line.substr(0, eq)) == kTempCurvePasswordKey)
            s.TempCurvePassword = line.substr(eq + 1);
    }
}

bool WriteProgramSettings(const Session& s) {
    // Replaces the whole file with one line, so nothing else in it is kept.
    return WriteLinesWhole(s.ProgramFolder() + kProgramSettingsFileName,
                           {std::string(kTempCurvePasswordKey) + "=" + s.TempCurvePassword});
}

std::string FlagLine(bool flag) { return flag ? "1" : "0"; }

std::string TwoDigitPort(int port) {
    char buf[8];
    // Clamped to 0..99 so the text is always two digits and fits buf: 7 gives "07", 150 gives
    // "99".
    std::snprintf(buf, sizeof buf, "%02d", std::clamp(port, 0, 99));
    return buf;
}

std::vector<std::string> ConfigurationLines(const Session& s) {
    return {
        s.InstrumentAddress,
        s.InstrumentPort,
        " " + std::to_string(s.BaseComPort),
        FlagLine(s.UseFactoryMeters),
        s.OperatorName,
        " " + std::to_string(s.JwCorrectionIndex) + " ",
        FlagLine(s.UseHeliumForAllDetGas),
        s.SetpointFactor == 2 ? " 2 " : " 1 ",
        FlagLine(s.ModulesMode),
        " " + std::to_string(s.TMeterComPort),
        ">" + std::string(s.UseG6691a ? "1-" : "0-") + TwoDigitPort(s.G6691aComPort),
    };
}

// The batch file runs on the operator's command line: only the address
// part of the text goes into it, whatever else the configuration holds.
std::string AddressForBatch(const std::string& address) {
    const auto end = std::find_if(address.begin(), address.end(),
                                  [](char c) { return !((c >= '0' && c <= '9') || c == '.'); });
    return std::string(address.begin(), end);
}

void WriteBootLoaderBatch(const Session& s) {
    WriteLinesWhole(s.ProgramFolder() + kBootLoaderBatchName,
                    {"echo off",
                     "echo This batch file sets the GC Kestrel 4600 into boot loader",
                     "SetToBootLoader " + AddressForBatch(s.InstrumentAddress),
                     "@if %ERRORLEVEL% ==  0  goto good",
                     "",
                     ": fail",
                     "echo Execution Failed",
                     "echo return value = %ERRORLEVEL%",
                     "goto end",
                     "",
                     ": good",
                     "echo Execution Succeded",
                     "echo return value = %ERRORLEVEL%",
                     "goto end",
                     "",
                     ": End",
                     "exit"});
}

// Writes until it works or the operator gives up.
bool WriteWithRetry(Session& s, const std::string& path, const std::vector<std::string>& lines,
                    const std::string& failureText) {
    for (;;) {
        if (WriteLinesWhole(path, lines))
            return true;
        // Abort and Ignore both end with false; only Retry tries again, as often as the operator
        // chooses.
        const Reply reply =
            s.op.Ask({failureText, "Configuration", Buttons::AbortRetryIgnore, Icon::Exclamation});
        if (reply != Reply::Retry)
            return false;
    }
}

std::vector<std::string> ComDeviceLines(const Session& s) {
    std::vector<std::string> lines;
    for (const auto& [com, device] : s.ComDevices)
        lines.push_back("COM" + std::to_string(com) + "=" + device);
    return lines;
}

bool WriteComDevices(const Session& s) {
    const std::string path = s.ProgramFolder() + kSerialPortsFileName;
    // No devices means no file, and ReadComDevices then finds no entries. A file that is already
    // absent counts as success, since std::filesystem::remove reports no error then.
    if (s.ComDevices.empty()) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        return !ec;
    }
    return WriteLinesWhole(path, ComDeviceLines(s));
}

}  // namespace

bool ReadConfiguration(Session& s, std::string* notice) {
    std::string why;
    const auto lines = ReadLines(s.ProgramFolder() + kConfigFileName, &why);
    const bool ok = lines && ParseConfiguration(s, *lines);
    std::vector<std::string> notices;
    // Lines that were read but did not parse get their own reason; a missing file leaves why empty
    // and gives no notice.
    if (lines && !ok)
        why = "its settings are damaged";
    if (!why.empty())
        notices.push_back(DamagedFileNotice(kConfigFileName, why, "the default settings are used"));
    if (!ok)
        SetDefaults(s);
    // The COM device map and program settings are read whatever became of the eleven lines.
    ReadComDevices(s, notices);
    ReadProgramSettings(s, notices);
    if (notice) {
        notice->clear();
        for (const auto& line : notices)
            *notice += (notice->empty() ? "" : "\n") + line;
    }
    ApplyModePresentation(s);
    WriteBootLoaderBatch(s);
    return ok;
}

bool WriteConfiguration(Session& s) {
    const std::string failureText =
        "Sorry, unexpected error saving the configuration.\r"
        "Probably the configuration file is read only or locked";
    // The && chain stops at the first failure: if the settings file is not written, neither the
    // COM devices nor the program settings are, yet title and batch are still refreshed.
    const bool ok = WriteWithRetry(s, s.ProgramFolder() + kConfigFileName, ConfigurationLines(s), failureText) &&
                    WriteComDevices(s) && WriteProgramSettings(s);
    ApplyModePresentation(s);
    WriteBootLoaderBatch(s);
    return ok;
}

void ApplyModePresentation(Session& s) {
    s.ModeTitle = s.ModulesMode ? "Inj/Det calibration" : "Oven pcba calibration";
}

std::string OpenButtonCaption(bool modulesMode) {
    return modulesMode ? "Open Communication ports and start Modules Calibration......"
                       : "Open Communication ports and start Oven pcba Calibration......";
}

ParsedAddress ParseAddress(std::string_view text) {
    // Exactly three dots are needed; each field may hold only digits and blanks and may not exceed
    // 255.
    if (std::count(text.begin(), text.end(), '.') != 3)
        return {};
    std::uint32_t number = 0;
    std::size_t start = 0;
    for (int index = 0; index < 4; ++index) {
        const auto end = index < 3 ? text.find('.', start) : text.size();
        const std::string_view field = text.substr(start, end - start);
        // A host name or a typo is refused instead of being read as 0.
        if (field.find_first_not_of("0123456789 ") != std::string_view::npos)
            return {};
        const double value = LeadingNumber(field);
        if (value > 255)
            return {};
        number = (number << 8) | static_cast<std::uint32_t>(value);
        start = end + 1;
    }
    return {true, static_cast<std::int32_t>(number)};
}

bool PortIsValid(std::string_view portText) {
    // Only the leading number counts, and it need not be whole: "80" and "80x" both pass, while
    // "0" and "32001" fail.
    const double port = LeadingNumber(portText);
    return port >= 1 && port <= 32000;
}

std::string DefaultComDevice(int com) { return "/dev/ttyUSB" + std::to_string(com - 1); }

std::string ComDevice(const Session& s, int com) {
    const auto it = s.ComDevices.find(com);
    return it != s.ComDevices.end() ? it->second : DefaultComDevice(com);
}

HistoryDatabaseSettings ReadHistoryDatabaseSettings(const Session& s, std::string* notice) {
    HistoryDatabaseSettings settings;
    std::string why;
    const auto lines = ReadLines(s.ProgramFolder() + kHistoryDatabaseFileName, &why);
    int ignored = 0;
    for (const auto& line : lines.value_or(std::vector<std::string>{})) {
        const auto eq = line.find('=');
        // A line without '=' is all key with an empty value; blank lines and '#' lines are skipped
        // without being counted.
        const std::string key = Trim(line.substr(0, eq));
        const std::string value = eq == std::string::npos ? "" : Trim(line.substr(eq + 1));
        if (key.empty() || key[0] == '#')
            continue;
        if (key == "host")
            settings.host = value;
        else if (key == "database")
            settings.database = value;
        else if (key == "user")
            settings.user = value;
        else if (key == "port" && HasLeadingNumber(value))
            settings.port = InRangeOr(LeadingNumber(value), 1, 65535, settings.port);
        else
            ++ignored;
    }
    if (notice) {
        notice->clear();
        if (!why.empty())
            *notice = DamagedFileNotice(kHistoryDatabaseFileName, why, "the embedded results history is used");
        else if (ignored > 0)
            // The lines are not repeated: one of them may be a password.
            *notice = "The file " + std::string(kHistoryDatabaseFileName) + " holds " + std::to_string(ignored) +
                      " line(s) other than host, port, database and user, which are not read; a password "
                      "belongs in ~/.pgpass or PGPASSWORD, never there.";
    }
    return settings;
}

FidPropParams ReadFidPropParams(const Session& s) {
    FidPropParams params;
    const auto lines = ReadLines(s.ProgramFolder() + kFidParamFileName);
    if (!lines || lines->size() < 2 || !HasLeadingNumber((*lines)[0]) ||
        !HasLeadingNumber((*lines)[1]))
        return params;
    // Values below 32000 or above 100000 become 32000; inside that range the fraction is cut, so
    // 50000.7 gives 50000.
    const auto checked = [](double v) {
        return v < 32000 || v > 100000 ? 32000 : static_cast<int>(v);
    };
    params.h2 = checked(LeadingNumber((*lines)[0]));
    params.n2 = checked(LeadingNumber((*lines)[1]));
    params.ok = true;
    return params;
}

bool WriteFidPropParams(Session& s, int h2, int n2) {
    std::vector<std::string> lines = {" " + std::to_string(h2), " " + std::to_string(n2)};
    // Pads the file to nine lines with empty ones after the two values; the values are written as
    // given, without the range check the reader applies.
    lines.resize(9);
    return WriteWithRetry(s, s.ProgramFolder() + kFidParamFileName, lines,
                          "Sorry, unexpected error saving the FID Proportional parameters.\r"
                          "Probably the file 'FIDPropParam.cfg' is read only or locked");
}

void DeleteFidPropParams(const Session& s) {
    std::error_code ec;
    std::filesystem::remove(s.ProgramFolder() + kFidParamFileName, ec);
}

}  // namespace benchcal
