/*
 * Each test gets a fresh folder, under the system temp directory or under the path given, and a
 * session whose program folder is that folder, driven by a virtual clock and a scripted operator.
 * TestSession declares the folder first, so the folder exists before the session is handed its
 * path. Members are destroyed in reverse order, so the folder is removed only after the session,
 * operator and clock are gone.
 */
#pragma once
// A session on the virtual clock with a scripted operator, in a temporary
// program folder that is removed afterwards.
#include "core/clock.h"
#include "core/operator.h"
#include "core/session.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace benchcal::testing {

class TempFolder {
public:
    explicit TempFolder(const std::string& under = "") {
        std::random_device rd;
        const auto base = under.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(under);
        path_ = base / ("benchcal-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        // Owner permissions are added back first so that remove_all can still delete a folder a
        // test made read-only. Errors go to ec, so the destructor never throws.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The path ends with a slash because callers join file names to it by plain concatenation, as
    // the session does with its program folder.
    std::string Path() const { return path_.string() + "/"; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    void Write(const std::string& name, const std::string& bytes) const {
        // The temporary stream writes and closes the file before Write returns, so a Read straight
        // after sees every byte.
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path path_;
};

struct TestSession {
    explicit TestSession(double startSecondsOfDay = 10 * 3600.0)
        : clock(startSecondsOfDay), session(clock, op, folder.Path()) {}
    TempFolder folder;
    VirtualClock clock;
    ScriptedOperator op;
    Session session;
};

}  // namespace benchcal::testing
