#pragma once
// Files the program keeps: read as single-byte lines with a size cap, and
// written whole or not at all.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace benchcal {

// Small files (configuration, settings) are never larger than this; a
// bigger one is not what the program wrote.
inline constexpr std::uintmax_t kSmallFileLimit = 1024 * 1024;

// The file's lines without their line ends ("\r\n" or "\n"); nothing when
// the file is missing, cannot be read, is not a regular file (a FIFO or a
// device would block or never end) or is larger than limit bytes, with the
// reason in why (empty for a missing file).
std::optional<std::vector<std::string>> ReadLines(const std::string& path, std::string* why = nullptr,
                                                  std::uintmax_t limit = kSmallFileLimit);

// Writes the bytes through a temporary file that replaces the old one only
// when every byte reached the disk: the write, the flush and the sync are
// each checked, so a full disk keeps the old file. False with the reason in
// error (when given).
bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// The lines with "\r\n" ends, written whole as above.
bool WriteLinesWhole(const std::string& path, const std::vector<std::string>& lines,
                     std::string* error = nullptr);

}  // namespace benchcal
