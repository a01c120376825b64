#pragma once
// One channel's linearity points as every module report keeps them: the
// set-points, what the module read and what the bench meter read, the
// sheet's full scale and how many points were taken.
#include <array>
#include <cstdint>

namespace benchcal::workbook {

struct LinearitySection {
    std::array<float, 11> Set{};
    std::array<float, 11> Module{};
    std::array<float, 11> Meter{};
    float FullScale = 0;
    std::int16_t Points = 0;
};

}  // namespace benchcal::workbook
