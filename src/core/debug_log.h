#pragma once
// The traffic log "Debug.$$$": one line per logged exchange and an empty
// line after it. Logging never breaks what it logs: a line that cannot be
// written is dropped. The file is rotated at a size limit, keeping the
// last few files, so a week at the bench cannot fill the disk.
#include <cstdint>
#include <cstdio>
#include <string>

namespace benchcal {

class DebugLogFile {
public:
    explicit DebugLogFile(std::string path, std::uintmax_t maxBytes = 8u << 20, int keep = 3);
    ~DebugLogFile();
    DebugLogFile(const DebugLogFile&) = delete;
    DebugLogFile& operator=(const DebugLogFile&) = delete;

    // Each line reaches the file before this returns.
    void Append(const std::string& label, const std::string& first, const std::string& second,
                const std::string& third);
    const std::string& Path() const { return path_; }

private:
    // Every exchange is logged: the file stays open between lines rather
    // than being opened, sized and closed for each of them.
    bool EnsureOpen();
    void Close();
    void RotateIfFull();

    std::string path_;
    std::uintmax_t maxBytes_;
    int keep_;
    std::FILE* file_ = nullptr;
    std::uintmax_t size_ = 0;
};

}  // namespace benchcal
