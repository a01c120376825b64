#include "core/text_file.h"

#include <QSaveFile>

#include <fstream>
#include <iterator>

namespace benchcal {

std::optional<std::vector<std::string>> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    std::vector<std::string> lines;
    std::string::size_type start = 0;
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

bool WriteLinesWhole(const std::string& path, const std::vector<std::string>& lines) {
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const auto& line : lines) {
        const std::string withEnd = line + "\r\n";
        if (file.write(withEnd.data(), static_cast<qint64>(withEnd.size())) !=
            static_cast<qint64>(withEnd.size())) {
            file.cancelWriting();
            return false;
        }
    }
    return file.commit();
}

}  // namespace benchcal
