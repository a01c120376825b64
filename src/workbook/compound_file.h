#pragma once
// The compound-document container an Excel 97 file is: one named stream in
// a structured-storage file. Kept apart from Qt because the container
// library's headers do not mix with Qt's keywords.
#include <optional>
#include <string>

namespace benchcal::workbook {

// The container bytes holding data as the stream streamName; nothing (and
// the reason in error) when the container could not be built.
std::optional<std::string> packCompoundFile(const std::string& streamName, const std::string& data,
                                            std::string& error);

}  // namespace benchcal::workbook
