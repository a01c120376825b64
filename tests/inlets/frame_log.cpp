/*
 * FrameLog records, for each action run through Case, a header line with its title, status and
 * virtual time in milliseconds, followed by every frame sent during the action. ExpectKeptLines
 * compares those lines with a file kept beside the tests and, on any difference, saves the full
 * log for comparison.
 */
#include "frame_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace benchcal::testing {

void FrameLog::Log(const std::string& title, int status, std::int64_t elapsedMs, std::size_t sentBefore) {
    lines_.push_back(title + " -> " + std::to_string(status) + " in " + std::to_string(elapsedMs) + " ms");
    for (std::size_t i = sentBefore; i < s_.link.Sent().size(); ++i) {
        const std::string& wire = s_.link.Sent()[i];
        // Drops the first and last character of each wire frame, keeping only what lies between
        // them.
        lines_.push_back("  " + wire.substr(1, wire.size() - 2));
    }
}

void ExpectKeptLines(const std::string& keptPath, const std::vector<std::string>& lines,
                     const std::string& actualName) {
    std::ifstream in(keptPath);
    std::vector<std::string> kept;
    // A missing kept file reads as no lines, so the first logged line is reported as the
    // difference.
    for (std::string line; std::getline(in, line);)
        kept.push_back(line);
    // The four-iterator mismatch also catches one list being longer than the other: it stops where
    // the shorter one ends.
    const auto differ = std::mismatch(kept.begin(), kept.end(), lines.begin(), lines.end());
    if (differ.first == kept.end() && differ.second == lines.end())
        return;
    std::ofstream out(actualName);
    for (const std::string& line : lines)
        out << line << '\n';
    // Line numbers count from 1. An empty string stands in for the side that has already run out.
    ADD_FAILURE() << "line " << (differ.first - kept.begin()) + 1 << ": kept \""
                  << (differ.first != kept.end() ? *differ.first : "") << "\", sent \""
                  << (differ.second != lines.end() ? *differ.second : "") << "\" (all sent frames are in "
                  << actualName << ")";
}

}  // namespace benchcal::testing
