#pragma once
// Where the program keeps its configuration, log, reports and marker files.
#include <string>

namespace benchcal {

// The folder named on the command line, else $BENCHCAL_HOME, else the
// executable's folder when it is writable (a portable install), else
// $XDG_DATA_HOME/benchcal. Created when missing; ends in "/".
std::string ResolveProgramFolder(const std::string& commandLineFolder,
                                 const std::string& executableFolder);

// "2", "3" or "4" when the folder's path has such a folder name (the last of
// them in that order wins), else "1".
std::string JigNumber(const std::string& programFolder);

// The folder path ending in "/".
std::string WithSlash(std::string folder);

// Factory installation, jig number, captions and the session's start values.
struct Session;
void IdentifyInstallation(Session& session);

}  // namespace benchcal
