#pragma once

// Which of the table's lengths the FFT load squares at, chosen by the caches
// this kernel shares: the two longest whose data its share of the
// first-level cache holds whole, the two longest its share of the second
// level holds (and not the first), the same for the third, and one whose
// data are at least twice its share of the third and so come from the RAM.
// The data of a length are what its squarings hold in memory, as
// FftWorkingSetBytes counts them. Portable: no platform headers.

#include <cstdint>
#include <vector>

#include "CpuCaches.h"
#include "FftLevel.h"
#include "VectorSet.h"
#include "fft_table.h"

namespace load {

using FftLevel = fftlevel::Level;

// A length the load visits in turn, and where its data lie.
struct FftVisit {
  const fft_table::Size* size = nullptr;
  FftLevel level = FftLevel::L1;
};

// Where `bytes` of data lie for a kernel with `shares` of the caches.
FftLevel FftLevelOf(std::uint64_t bytes, const cpucaches::Shares& shares);

// The lengths a kernel with `shares` squares at in `set`, shortest first.
// Where a share is not known, the first level is taken as 32 KB, the
// second as eight times the first, and the third as the second.
std::vector<FftVisit> FftLengths(const cpucaches::Shares& shares, vectorset::Set set);

}  // namespace load
