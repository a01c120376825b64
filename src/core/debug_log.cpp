#include "core/debug_log.h"

#include <cstdio>
#include <filesystem>

namespace benchcal {

namespace fs = std::filesystem;

DebugLogFile::DebugLogFile(std::string path, std::uintmax_t maxBytes, int keep)
    : path_(std::move(path)), maxBytes_(maxBytes), keep_(keep) {}

void DebugLogFile::RotateIfFull() {
    std::error_code ec;
    const auto size = fs::file_size(path_, ec);
    if (ec || size < maxBytes_)
        return;
    for (int i = keep_; i >= 1; --i) {
        const std::string from = i == 1 ? path_ : path_ + "." + std::to_string(i - 1);
        fs::rename(from, path_ + "." + std::to_string(i), ec);
    }
}

void DebugLogFile::Append(const std::string& label, const std::string& first,
                          const std::string& second, const std::string& third) {
    RotateIfFull();
    std::FILE* f = std::fopen(path_.c_str(), "ab");
    if (f == nullptr)
        return;
    const std::string line = label + "  " + first + "  " + second + "  " + third + "\r\n\r\n";
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
}

}  // namespace benchcal
