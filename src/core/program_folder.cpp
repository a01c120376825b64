/*
 * Finds the folder the program works in and tells the installation apart by it.
 * ResolveProgramFolder takes the first non-empty choice among the command line, BENCHCAL_HOME, a
 * writable executable folder and the XDG data folder. It creates that folder and returns it
 * absolute with a trailing slash. IdentifyInstallation then reads the session's program folder for
 * factory.txt and, in factory mode, takes the jig number from the folder's path for the captions.
 */
#include "core/program_folder.h"

#include "core/services.h"
#include "core/session.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace benchcal {

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string XdgDataFolder() {
    std::string base = Env("XDG_DATA_HOME");
    // With XDG_DATA_HOME unset and HOME "/home/u", the result is "/home/u/.local/share/benchcal";
    // with neither set, it is "/tmp/benchcal".
    if (base.empty())
        base = Env("HOME").empty() ? "/tmp" : Env("HOME") + "/.local/share";
    return WithSlash(base) + "benchcal";
}

}  // namespace

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string ResolveProgramFolder(const std::string& commandLineFolder,
                                 const std::string& executableFolder) {
    std::string folder = commandLineFolder;
    if (folder.empty())
        folder = Env("BENCHCAL_HOME");
    if (folder.empty() && !executableFolder.empty() &&
        ::access(executableFolder.c_str(), W_OK) == 0)
        folder = executableFolder;
    if (folder.empty())
        folder = XdgDataFolder();
    // Failures go into ec and are not reported, so the path is returned whether or not the folder
    // could be created.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return WithSlash(std::filesystem::absolute(folder, ec).string());
}

std::string JigNumber(const std::string& programFolder) {
    const std::string path = WithSlash(programFolder);
    std::string jig = "1";
    // Later names win: "/bench/2/x/4/" gives "4". Only whole folder names match, so "/12/" does
    // not give "2".
    for (const char* n : {"2", "3", "4"})
        if (path.find(std::string("/") + n + "/") != std::string::npos)
            jig = n;
    return jig;
}

void IdentifyInstallation(Session& session) {
    session.RetryCount = 5;
    session.FactoryMode = FileExists(session.ProgramFolder() + "factory.txt");
    if (session.FactoryMode) {
        session.JigPrefix = "JIG #" + JigNumber(session.ProgramFolder()) + " - ";
        session.TitleText = session.JigPrefix + "Kestrel 46x0";
    } else {
        session.JigPrefix.clear();
        session.TitleText = "Kestrel 46x0";
    }
}

}  // namespace benchcal
