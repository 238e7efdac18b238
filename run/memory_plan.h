#pragma once

// The memory load in a run: how much RAM it tests, and how it is split
// between its kernels (the memory free at Start less a reserve for Windows
// and the programs that keep running, or the total the user asked for, split
// evenly between the kernels, one a logical CPU); what its kernels checked,
// and what the window says of it. Portable: no platform headers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MemoryPattern.h"
#include "run_failure.h"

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

// Bytes as the window says them, in GB of 2^30 bytes: "19,5 GB".
std::wstring Gigabytes(std::uint64_t bytes, int decimals = 1);

// The memory entry's hint: "Den Arbeitsspeicher prüfen: 19,5 GB mit allen
// 16 CPUs".
std::wstring MemoryHint(std::uint64_t bytes, std::size_t cpus);

// What the memory kernels of a run checked: each kernel's bytes checked, as
// it told them last, and whether its slice is locked in RAM.
class MemoryWatch {
 public:
  void Clear(std::uint64_t bytesUnderTest);
  [[nodiscard]] std::uint64_t BytesUnderTest() const { return bytesUnderTest_; }
  void Record(std::size_t kernel, std::uint64_t bytesChecked, bool locked);
  [[nodiscard]] std::uint64_t BytesChecked() const;
  // Bytes checked ÷ bytes under test, in per cent.
  [[nodiscard]] double Coverage() const;
  // Bytes checked a second over `elapsedMs`, in GB/s.
  [[nodiscard]] double Speed(std::uint32_t elapsedMs) const;
  // During the run, for the hint panel: "19,5 GB: 340 %, 18,2 GB/s".
  [[nodiscard]] std::wstring Now(std::uint32_t elapsedMs) const;
  // At the end, for its message and the log: "Arbeitsspeicher 19,5 GB:
  // 340 % geprüft, 18,2 GB/s, im RAM gesperrt." (or "nicht gesperrt", or
  // "bei 3 von 16 CPUs gesperrt").
  [[nodiscard]] std::wstring Summary(std::uint32_t elapsedMs) const;

 private:
  struct Told {
    std::uint64_t bytes = 0;
    bool locked = false;
  };
  std::uint64_t bytesUnderTest_ = 0;
  std::vector<Told> kernels_;
};

// A wrong word as a memory kernel told it.
struct MemoryFault {
  std::uint64_t offset = 0;  // in bytes from its slice's start
  std::uint64_t expected = 0;
  std::uint64_t read = 0;
  std::uint64_t reread = 0;  // a second read, past the caches
  memorypattern::Pattern pattern = memorypattern::Pattern::Random;
  std::uint64_t pass = 0;
};

// `kernel` (as KernelName names it) found `fault` `elapsedMs` into the run.
RunFailure MemoryFaultFailure(std::wstring_view kernel, std::uint32_t elapsedMs,
                              const MemoryFault& fault);
// At Start, SplitMemory found too little: `askedBytes` were asked for, but
// only `memory.freeBytes` are free; or, where nothing was asked, what is
// free is not more than the reserve.
RunFailure MemoryShortFailure(std::optional<std::uint64_t> askedBytes, const MemoryStatus& memory);
// `kernel` could not have the `megabytes` of its slice.
RunFailure MemoryNotHadFailure(std::wstring_view kernel, std::uint32_t megabytes);

}  // namespace run
