/*
 * Chooses the lengths the load squares at by comparing each one's working set with the caches'
 * shares. The shares are first completed and put in ascending order, so that a size belongs to the
 * first level that holds it.
 */
#include "fft_lengths.h"

#include <algorithm>
#include <iterator>

#include "fft.h"

namespace load {

namespace {

constexpr std::uint64_t kUnknownFirstLevel = 32 << 10;
// Of a level, the longest lengths that fit it.
constexpr std::size_t kLengthsALevel = 2;

// Applying this twice changes nothing, so FftLevelOf may take shares already completed. All zero
// gives 32 KB, 256 KB and 256 KB: with the last two equal, no length counts as L3.
cpucaches::Shares Known(cpucaches::Shares shares) {
  if (shares[0] == 0) shares[0] = kUnknownFirstLevel;
  if (shares[1] == 0) shares[1] = 8 * shares[0];
  if (shares[2] == 0) shares[2] = shares[1];
  shares[1] = std::max(shares[1], shares[0]);
  shares[2] = std::max(shares[2], shares[1]);
  return shares;
}

}  // namespace

FftLevel FftLevelOf(std::uint64_t bytes, const cpucaches::Shares& shares) {
  const cpucaches::Shares known = Known(shares);
  if (bytes <= known[0]) return FftLevel::L1;
  if (bytes <= known[1]) return FftLevel::L2;
  if (bytes <= known[2]) return FftLevel::L3;
  return FftLevel::Ram;
}

std::vector<FftVisit> FftLengths(const cpucaches::Shares& shares, vectorset::Set set) {
  const cpucaches::Shares known = Known(shares);
  std::vector<FftVisit> visits;
  // Longest first within each cache's level.
  std::size_t taken[fftlevel::kLevels] = {};
  for (auto size = std::rbegin(fft_table::kSizes); size != std::rend(fft_table::kSizes); ++size) {
    const FftLevel level = FftLevelOf(FftWorkingSetBytes(size->length, set), known);
    std::size_t& count = taken[static_cast<std::size_t>(level) - 1];
    if (level != FftLevel::Ram && count < kLengthsALevel) {
      visits.push_back({&*size, level});
      ++count;
    }
  }
  // From the RAM: the shortest at twice the third level's share, else the
  // longest beyond it.
  const fft_table::Size* fromRam = nullptr;
  // Relies on the table ascending in length. With a third share of 1 MB, data of 1.5 MB are kept
  // as a fallback while the search goes on for 2 MB.
  for (const fft_table::Size& size : fft_table::kSizes) {
    const std::uint64_t bytes = FftWorkingSetBytes(size.length, set);
    if (bytes <= known[2]) continue;
    fromRam = &size;
    if (bytes >= 2 * known[2]) break;
  }
  // No length beyond the third share means no visit to the RAM.
  if (fromRam != nullptr) visits.push_back({fromRam, FftLevel::Ram});
  std::sort(visits.begin(), visits.end(),
            [](const FftVisit& a, const FftVisit& b) { return a.size->length < b.size->length; });
  return visits;
}

}  // namespace load
