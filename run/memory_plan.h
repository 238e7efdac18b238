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

#include "MemoryErrors.h"
#include "MemoryPattern.h"
#include "VectorSet.h"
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

// The least the memory load tests, in megabytes: four times the
// processor's last-level cache (what is less may be tested in the cache,
// never reaching the RAM), and 64 MB at least, where the cache is small or
// unknown.
std::uint64_t LeastMemoryMegabytes(std::uint64_t lastLevelCacheBytes);

// The slices of `kernels` kernels: of `askedMegabytes` where the user gave
// a total, which must not be more than is free; else of what is free less
// the reserve. Nothing where that leaves less than a megabyte a kernel, or
// less than `leastMegabytes` in all, or the user asked for more than is
// free.
std::optional<MemorySplit> SplitMemory(const MemoryStatus& memory, std::uint32_t kernels,
                                       std::optional<std::uint64_t> askedMegabytes,
                                       std::uint64_t leastMegabytes = 0);

// Bytes as the window says them, in GB of 2^30 bytes: "19,5 GB".
std::wstring Gigabytes(std::uint64_t bytes, int decimals = 1);

// The memory entry's hint: "Den Arbeitsspeicher prüfen: 19,5 GB mit allen
// 16 CPUs".
std::wstring MemoryHint(std::uint64_t bytes, std::size_t cpus);

// Why Windows did not lock a kernel's slice in RAM, as the kernel told it:
// the step that failed (kernel::LockStep: 1 raising the working set, 2
// locking the pages) and Windows' error code. "Windows-Fehler 1453 beim
// Vergrößern des Arbeitssatzes: das Kontingent für den Arbeitssatz reicht
// nicht"; empty where the kernel said nothing.
std::wstring LockRefusal(std::uint32_t step, std::uint32_t error);

// What a memory kernel told at a tick.
struct MemoryTold {
  bool settingUp = false;  // its slice not yet committed and locked: no pass yet
  std::uint64_t bytesChecked = 0;
  bool locked = false;
  std::uint32_t lockStep = 0;  // where not locked: why (LockRefusal)
  std::uint32_t lockError = 0;
};

// What the memory kernels of a run checked: each kernel's bytes checked, as
// it told them last, whether its slice is locked in RAM, and since when it
// tests (after its slice was set up).
class MemoryWatch {
 public:
  // A new run testing `bytesUnderTest`, split evenly between a kernel on
  // each of `cpus`, named as the messages name them ("CPU 5 (Kern 2)").
  void Clear(std::uint64_t bytesUnderTest, std::vector<std::wstring> cpus = {});
  [[nodiscard]] std::uint64_t BytesUnderTest() const { return bytesUnderTest_; }
  // What kernel `kernel` told `elapsedMs` into the run.
  void Record(std::size_t kernel, std::uint32_t elapsedMs, const MemoryTold& told);
  [[nodiscard]] std::uint64_t BytesChecked() const;
  // Whether a kernel has yet to begin its first pass.
  [[nodiscard]] bool SettingUp() const;
  // Bytes checked ÷ bytes under test, in per cent; of the whole, and of the
  // kernel that checked least, with its index.
  [[nodiscard]] double Coverage() const;
  struct Slowest {
    std::size_t kernel = 0;
    double coverage = 0;
  };
  [[nodiscard]] Slowest SlowestCoverage() const;
  // The slowest kernel, where it has not checked its whole slice once.
  [[nodiscard]] std::optional<Slowest> CheckedLessThanOnce() const;
  // Bytes checked a second at `elapsedMs`, in GB/s: each kernel's since it
  // began testing, as far as the ticks tell (its set-up excluded).
  [[nodiscard]] double Speed(std::uint32_t elapsedMs) const;
  // The same of some of the kernels (a core's): the bytes they checked as a
  // share of their slices, in per cent, and their GB/s together.
  [[nodiscard]] double CoverageOf(const std::vector<std::size_t>& kernels) const;
  [[nodiscard]] double SpeedOf(const std::vector<std::size_t>& kernels,
                               std::uint32_t elapsedMs) const;
  // During the run, for the hint panel: "19,5 GB: 340 %, 18,2 GB/s"; the
  // slowest kernel's coverage instead of the size and the speed where it
  // lags by more than kSlowestShare ("340 %, langsamste CPU 280 %"); while a
  // kernel sets up its slice "Arbeitsspeicher wird belegt …".
  [[nodiscard]] std::wstring Now(std::uint32_t elapsedMs) const;
  // At the end, for its message and the log: "Arbeitsspeicher 19,5 GB:
  // 340 % geprüft, langsamste CPU 5 (Kern 2) 280 %, 18,2 GB/s, im RAM
  // gesperrt." (or "nicht im RAM gesperrt", or "bei 3 von 16 CPUs im RAM
  // gesperrt", with why where a kernel told it).
  [[nodiscard]] std::wstring Summary(std::uint32_t elapsedMs) const;

  // How far the slowest kernel's coverage may stay below the whole's
  // before it is named.
  static constexpr double kSlowestShare = 0.1;

 private:
  struct Kernel {
    MemoryTold told;
    bool seen = false;
    std::uint32_t testingSinceMs = 0;
  };
  [[nodiscard]] std::size_t Kernels() const;
  // The slowest kernel, where it lags enough to be named.
  [[nodiscard]] std::optional<Slowest> Lagging() const;
  std::uint64_t bytesUnderTest_ = 0;
  std::vector<std::wstring> cpus_;
  std::vector<Kernel> kernels_;
};

// The hint panel's text while the memory kernels set up their slices.
inline constexpr wchar_t kMemorySettingUp[] = L"Arbeitsspeicher wird belegt …";

// A wrong word as a memory kernel told it.
struct MemoryFault {
  std::uint64_t offset = 0;  // in bytes from its slice's start
  std::uint64_t expected = 0;
  std::uint64_t read = 0;
  std::uint64_t reread = 0;  // a second read, past the caches
  memorypattern::Pattern pattern = memorypattern::Pattern::Random;
  std::uint64_t pass = 0;
  std::uint64_t ms = 0;  // into its kernel's test, where it went on after it
};

// `kernel` (as KernelName names it) found `fault` `elapsedMs` into the run.
RunFailure MemoryFaultFailure(std::wstring_view kernel, std::uint32_t elapsedMs,
                              const MemoryFault& fault);
// "5 falsche Wörter", "1 falsches Wort".
std::wstring WrongWords(std::uint64_t words);
// The hint panel's count as it grows: "3 Fehler".
std::wstring ErrorsNow(std::uint64_t words);
// A run that went on after its wrong words, at its end: how many, how many
// read right a second time or were stored wrong, their bits and byte lanes
// and patterns, and the first of them, which `kernel` found `elapsedMs`
// into the run.
RunFailure MemoryErrorsFailure(const memoryerrors::Tally& errors, std::wstring_view kernel,
                               std::uint32_t elapsedMs, const MemoryFault& first);
// At Start, SplitMemory found too little: `askedBytes` were asked for, but
// only `memory.freeBytes` are free, or they are less than `leastBytes`; or,
// where nothing was asked, what is free is not more than the reserve and
// the least.
RunFailure MemoryShortFailure(std::optional<std::uint64_t> askedBytes, const MemoryStatus& memory,
                              std::uint64_t leastBytes = 0);
// `kernel` could not have the `megabytes` of its slice.
RunFailure MemoryNotHadFailure(std::wstring_view kernel, std::uint32_t megabytes);
// At the end of a run of `minutes`, `kernel` had checked only `coverage`
// per cent of its slice.
RunFailure MemoryNotCoveredFailure(std::wstring_view kernel, double coverage, std::int32_t minutes);
// `kernel` had still not set up the `megabytes` of its slice (committed and
// locked) `elapsedMs` into the run.
RunFailure MemorySetUpFailure(std::wstring_view kernel, std::uint32_t megabytes,
                              std::uint32_t elapsedMs);

}  // namespace run
