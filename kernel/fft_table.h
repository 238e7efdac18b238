#pragma once

// Made by make_fft_table.py: where the FFT load's squarings must end at
// each length, worked out by exact big-integer arithmetic. Do not edit.

#include <cstdint>

namespace load::fft_table {

struct Size {
  std::uint32_t length;  // digits
  int bits;              // a digit
  int squarings;         // from the start to the check
  std::uint64_t hash;    // of the result's digits
};

inline constexpr Size kSizes[] = {
    {1024, 18, 256, 0xE4C81937FD453263ULL},  {2048, 18, 256, 0x8A6E8B1EFA739FABULL},
    {4096, 18, 128, 0x5888FB9BE43C5C38ULL},  {8192, 17, 128, 0xFF83D5E47339FB3EULL},
    {16384, 17, 64, 0x84F77120DFD817BAULL},  {32768, 16, 64, 0x33C41BFD0A61E661ULL},
    {65536, 16, 32, 0xF8E8C62954D8D801ULL},  {131072, 16, 16, 0xCF95F9F1F715399AULL},
    {262144, 16, 16, 0xC9B936C06B150A66ULL},
};

}  // namespace load::fft_table
