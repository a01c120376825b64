#pragma once
// The traffic log "Debug.$$$": one line per logged exchange and an empty
// line after it. Logging never breaks what it logs: a line that cannot be
// written is dropped. The file is rotated at a size limit, keeping the
// last few files, so a week at the bench cannot fill the disk.
#include <cstdint>
#include <string>

namespace benchcal {

class DebugLogFile {
public:
    explicit DebugLogFile(std::string path, std::uintmax_t maxBytes = 8u << 20, int keep = 3);
    void Append(const std::string& label, const std::string& first, const std::string& second,
                const std::string& third);
    const std::string& Path() const { return path_; }

private:
    void RotateIfFull();
    std::string path_;
    std::uintmax_t maxBytes_;
    int keep_;
};

}  // namespace benchcal
