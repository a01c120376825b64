/*
 * Reads a size-capped file in one read and splits it into lines. Writes files through QSaveFile,
 * checking each write step before the old file is replaced.
 */
#include "core/text_file.h"

#include <QSaveFile>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace benchcal {

std::optional<std::vector<std::string>> ReadLines(const std::string& path, std::string* why,
                                                  std::uintmax_t limit) {
    const auto fail = [&](const std::string& reason) -> std::optional<std::vector<std::string>> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // A status error also lands here, so a path whose status cannot be read reports an empty
    // reason, like a missing file.
    if (!std::filesystem::exists(status))
        return fail("");
    if (!std::filesystem::is_regular_file(status))
        return fail("it is not a regular file");
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
        return fail(ec.message());
    if (size > limit)
        return fail("it is larger than " + std::to_string(limit / 1024) + " KiB");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail(std::strerror(errno));
    std::string content;
    content.resize(static_cast<std::size_t>(size));
    in.read(content.data(), static_cast<std::streamsize>(size));
    // The file may have shrunk since its size was read; never read past the cap.
    content.resize(static_cast<std::size_t>(in.gcount()));
    // Only bad() fails here. A short read from a shrunk file sets eof and fail but not bad, and
    // keeps what was read.
    if (in.bad())
        return fail("it cannot be read");
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    // A last line without a newline is still taken, a trailing newline adds no empty line, and an
    // empty file gives no lines; "a\r\nb" gives "a" and "b".
    while (start < content.size()) {
        auto end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string* error) {
    const auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    QSaveFile file(QString::fromStdString(path));
    // Unbuffered: a buffered write only fails at the flush inside commit(),
    // which QSaveFile does not treat as a failure, so a full disk would
    // replace the old file with an empty one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString().toStdString());
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size) {
        const std::string why = file.errorString().toStdString();
        // Cancelling before returning keeps the temporary file from replacing the old one.
        file.cancelWriting();
        return fail(why);
    }
    // The data is forced to disk before commit puts the temporary file in place of the old one.
    if (::fsync(file.handle()) != 0) {
        const std::string why = std::strerror(errno);
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit())
        return fail(file.errorString().toStdString());
    return true;
}

bool WriteLinesWhole(const std::string& path, const std::vector<std::string>& lines, std::string* error) {
    std::string text;
    // Every line, the last included, ends in "\r\n"; an empty vector writes an empty file.
    for (const auto& line : lines)
        text.append(line).append("\r\n");
    return WriteFileWhole(path, text, error);
}

}  // namespace benchcal
