#pragma once
// The settings file "InjdetJigConfig.cfg" (eleven lines another station may
// read too), the serial device of each COM number and the program's further
// settings (the temperature curves' password) kept beside it, the batch
// file for switching the GC to its boot loader, and the FID proportional
// parameters of the current run.
#include "core/session.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace benchcal {

// A site setting: the jig's usual address.
inline constexpr const char* kDefaultInstrumentAddress = "192.168.100.1";

inline constexpr const char* kConfigFileName = "InjdetJigConfig.cfg";
inline constexpr const char* kSerialPortsFileName = "SerialPorts.cfg";
inline constexpr const char* kBootLoaderBatchName = "SetToBootLoader.bat";
inline constexpr const char* kFidParamFileName = "FIDPropParam.cfg";
// Settings of this program beyond the eleven lines, one "name=value" a line.
inline constexpr const char* kProgramSettingsFileName = "ProgramSettings.cfg";

// True when all eleven lines were read; otherwise lines 1 to 10 take their
// defaults (the flow meter choice keeps what it had). A settings file that
// exists but cannot be used (damaged, not a regular file, too large) is
// described in notice for the operator; a missing one is a first start
// and gives no notice.
bool ReadConfiguration(Session& session, std::string* notice = nullptr);
// True when the settings and the serial devices were written; asks
// Abort/Retry/Ignore while the settings file cannot be written.
bool WriteConfiguration(Session& session);

// ModeTitle of the working mode, and the caption of the main button.
void ApplyModePresentation(Session& session);
std::string OpenButtonCaption(bool modulesMode);

struct ParsedAddress {
    bool valid = false;
    std::int32_t number = 0;  // first field in the most significant byte
};
ParsedAddress ParseAddress(std::string_view text);

// The dialog's port check: a number from 1 to 32000.
bool PortIsValid(std::string_view portText);
inline constexpr const char* kBadAddressText =
    "The IP address is not valid, it should be in the form xxx.xxx.xxx.xxx\r"
    "Each number separated by '.' must be within 0-255.";
inline constexpr const char* kBadPortText =
    "The IP Port is not valid, it should be in the range of 1 to 32000.";

// The device that stands for "COM n".
std::string DefaultComDevice(int com);
std::string ComDevice(const Session& session, int com);

// The shared results-history database (PostgreSQL) of several stations,
// kept in its own file beside the configuration as "key=value" lines
// (host, port, database, user). Without a host the history is the embedded
// one in the program folder. No password is ever read from here: the
// database client takes it from a ~/.pgpass-style file or PGPASSWORD.
inline constexpr const char* kHistoryDatabaseFileName = "HistoryDatabase.cfg";
struct HistoryDatabaseSettings {
    std::string host;
    int port = 5432;
    std::string database = "benchcal";
    std::string user;
    bool Shared() const { return !host.empty(); }
};
// The settings, the defaults when the file is missing. A line that would
// hold a password, or that cannot be used, is left out and said in notice.
HistoryDatabaseSettings ReadHistoryDatabaseSettings(const Session& session, std::string* notice = nullptr);

struct FidPropParams {
    int h2 = 32000;
    int n2 = 32000;
    bool ok = false;
};
FidPropParams ReadFidPropParams(const Session& session);
bool WriteFidPropParams(Session& session, int h2, int n2);
void DeleteFidPropParams(const Session& session);

}  // namespace benchcal
