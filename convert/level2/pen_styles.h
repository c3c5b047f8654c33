// The dash patterns of the 16 pen styles: on and off lengths, repeated along the line. The lengths
// are taken as 1200ths of an inch (the unit is not stated; at that unit the patterns the pictures
// use look as intended), and are scaled by neither the pen's width nor the object's matrices.
#pragma once

#include <cstdint>
#include <vector>

namespace vswpgconv::level2 {

constexpr uint16_t kPenStyleCount = 16;

// The on, off, on, ... lengths of a style in 1200ths of an inch; empty for style 0 (solid) and for
// every style beyond the table.
std::vector<double> PenStyleDashes(uint16_t style);

}  // namespace vswpgconv::level2
