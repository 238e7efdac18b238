#include "memory_plan.h"

#include <algorithm>
#include <limits>

namespace run {

std::uint64_t MemoryReserve(std::uint64_t totalBytes) {
  return std::max<std::uint64_t>(totalBytes / 10, 1024 * kMegabyte);
}

std::optional<MemorySplit> SplitMemory(const MemoryStatus& memory, std::uint32_t kernels,
                                       std::optional<std::uint64_t> askedMegabytes) {
  if (kernels == 0) return std::nullopt;
  const std::uint64_t freeMegabytes = memory.freeBytes / kMegabyte;
  std::uint64_t megabytes = 0;
  if (askedMegabytes) {
    if (*askedMegabytes > freeMegabytes) return std::nullopt;
    megabytes = *askedMegabytes;
  } else {
    const std::uint64_t reserve = MemoryReserve(memory.totalBytes);
    if (memory.freeBytes <= reserve) return std::nullopt;
    megabytes = (memory.freeBytes - reserve) / kMegabyte;
  }
  const std::uint64_t each = megabytes / kernels;
  if (each == 0 || each > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return MemorySplit{static_cast<std::uint32_t>(each), each * kernels};
}

}  // namespace run
