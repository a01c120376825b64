#pragma once
// Small text files the program keeps: read as single-byte lines, written
// whole or not at all.
#include <optional>
#include <string>
#include <vector>

namespace benchcal {

// The file's lines without their line ends ("\r\n" or "\n"); nothing when
// the file cannot be read.
std::optional<std::vector<std::string>> ReadLines(const std::string& path);

// Writes the lines with "\r\n" ends through a temporary file that replaces
// the old one only when complete. False when nothing was written.
bool WriteLinesWhole(const std::string& path, const std::vector<std::string>& lines);

}  // namespace benchcal
