#pragma once
// How a cell looks: number format (Excel's format language), font and frame.
#include <QString>

#include <cstdint>

namespace benchcal::workbook {

// Font colours are 0xRRGGBB.
inline constexpr std::uint32_t kBlack = 0x000000;
inline constexpr std::uint32_t kRed = 0xFF0000;

enum class HAlign : std::uint8_t { General, Left, Center, Right };

enum class BorderStyle : std::uint8_t { None, Thin, Medium, Thick, Double };

struct Borders {
    BorderStyle left = BorderStyle::None;
    BorderStyle right = BorderStyle::None;
    BorderStyle top = BorderStyle::None;
    BorderStyle bottom = BorderStyle::None;
    bool operator==(const Borders&) const = default;
};

struct CellFormat {
    QString numberFormat = QStringLiteral("General");
    bool bold = false;
    bool italic = false;
    double fontSize = 10.0;  // points
    std::uint32_t fontColor = kBlack;
    HAlign align = HAlign::General;
    Borders borders;
    bool operator==(const CellFormat&) const = default;
};

}  // namespace benchcal::workbook
