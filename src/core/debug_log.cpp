/*
 * Appends log lines to one file, opening it lazily and keeping a byte count so that RotateIfFull
 * can shift a full file down a numbered chain before the next line is written.
 */
#include "core/debug_log.h"

#include <filesystem>

namespace benchcal {

namespace fs = std::filesystem;

DebugLogFile::DebugLogFile(std::string path, std::uintmax_t maxBytes, int keep)
    : path_(std::move(path)), maxBytes_(maxBytes), keep_(keep) {}

DebugLogFile::~DebugLogFile() { Close(); }

bool DebugLogFile::EnsureOpen() {
    if (file_ != nullptr)
        return true;
    file_ = std::fopen(path_.c_str(), "ab");
    if (file_ == nullptr)
        return false;
    std::error_code ec;
    const auto size = fs::file_size(path_, ec);
    size_ = ec ? 0 : size;
    return true;
}

void DebugLogFile::Close() {
    if (file_ != nullptr)
        std::fclose(file_);
    file_ = nullptr;
}

void DebugLogFile::RotateIfFull() {
    if (size_ < maxBytes_)
        return;
    Close();
    std::error_code ec;
    // With keep 3, path.2 becomes path.3, path.1 becomes path.2 and path becomes path.1. The
    // oldest move runs first, so each target has already moved on; rename errors are ignored.
    for (int i = keep_; i >= 1; --i) {
        const std::string from = i == 1 ? path_ : path_ + "." + std::to_string(i - 1);
        fs::rename(from, path_ + "." + std::to_string(i), ec);
    }
}

void DebugLogFile::Append(const std::string& label, const std::string& first,
                          const std::string& second, const std::string& third) {
    if (!EnsureOpen())
        return;
    RotateIfFull();
    // Opens a fresh file after a rotation, which also rereads size_.
    if (!EnsureOpen())
        return;
    const std::string line = label + "  " + first + "  " + second + "  " + third + "\r\n\r\n";
    size_ += std::fwrite(line.data(), 1, line.size(), file_);
    // A failed flush closes the file so the next Append opens it again.
    if (std::fflush(file_) != 0)
        Close();
}

}  // namespace benchcal
