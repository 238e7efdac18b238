#pragma once

// How much RAM the memory load tests, and how it is split between its
// kernels: the memory free at Start less a reserve for Windows and the
// programs that keep running, or the total the user asked for, split
// evenly between the kernels, one a logical CPU. Portable: no platform
// headers.

#include <cstdint>
#include <optional>

namespace run {

inline constexpr std::uint64_t kMegabyte = 1ULL << 20;

// What Windows said of the RAM at Start.
struct MemoryStatus {
  std::uint64_t freeBytes = 0;
  std::uint64_t totalBytes = 0;
};

// Left to Windows and the programs that keep running: a tenth of the RAM,
// at least a gigabyte.
std::uint64_t MemoryReserve(std::uint64_t totalBytes);

// Each kernel's slice and their sum, in whole megabytes.
struct MemorySplit {
  std::uint32_t megabytesEach = 0;
  std::uint64_t megabytesTotal = 0;
};

// The slices of `kernels` kernels: of `askedMegabytes` where the user gave
// a total, which must not be more than is free; else of what is free less
// the reserve. Nothing where that leaves less than a megabyte a kernel, or
// the user asked for more than is free.
std::optional<MemorySplit> SplitMemory(const MemoryStatus& memory, std::uint32_t kernels,
                                       std::optional<std::uint64_t> askedMegabytes);

}  // namespace run
