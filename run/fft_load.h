#pragma once

// The FFT load in a run: what its kernels tell (their length, where its
// data lie, the worst rounding error, a failed check), the lengths they went
// through, what the window and the log say of it, and a failed check as the
// user reads it. Its part of a run is made by FftPart (load_part.h).
// Portable: no platform headers.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "FftCheck.h"
#include "FftLevel.h"
#include "KernelChannel.h"
#include "run_failure.h"

namespace run {

using FftLevel = fftlevel::Level;

// A length as the window names it: "2M", "64K", "1K", "512".
std::wstring FftLengthText(std::uint32_t length);
// Where its data lie: "L1", "L2", "L3", "RAM".
std::wstring FftLevelText(FftLevel level);
// The level a kernel told; the first for anything else.
FftLevel FftLevelFrom(std::uint32_t told);
// A length with its level, as the hint panel shows it: "FFT 16K, L2".
std::wstring FftShown(std::uint32_t length, FftLevel level);

// A check that failed, as the kernel told it.
struct FftFault {
  fftcheck::Check check = fftcheck::Check::Rounding;
  std::uint32_t length = 0;
  std::uint64_t squaring = 0;  // from 1, since the start of its round of squarings
  double error = 0;            // the rounding error found; not finite where a value was not
  std::uint64_t found = 0;     // the sum, rest or hash found
  std::uint64_t expected = 0;  // and the one it should have been
  std::uint64_t modulus = 0;   // of the sums and rests
  FftLevel level = FftLevel::L1;
};

// What an FFT kernel tells beyond what every kernel tells.
struct FftProgress {
  std::uint32_t length = 0;  // it squares at now
  FftLevel level = FftLevel::L1;
  double worstError = 0;
  std::optional<FftFault> fault = {};
};
// As its part of the channel holds it; a fault is read once the kernel has
// ended, all of it there by then.
FftProgress ReadFftChannel(const kernel::FftChannel& channel);

// `kernel` (as KernelName names it) failed `fault` `elapsedMs` into the run:
// "… hat nach 12:04 ein falsches Ergebnis erhalten: FFT-Länge 64K (L3),
// Rundungsfehler 0,4688, höchstens 0,40 erlaubt. …"
RunFailure FftFaultFailure(std::wstring_view kernel, std::uint32_t elapsedMs,
                           const FftFault& fault);

// `kernel` could not have the memory of its lengths' data.
RunFailure FftNotHadFailure(std::wstring_view kernel);

// What the FFT kernels of a run went through.
class FftWatch {
 public:
  void Clear() {
    lengths_.clear();
    worstError_ = 0;
  }
  void Record(std::uint32_t length, FftLevel level, double worstError);
  [[nodiscard]] bool Empty() const { return lengths_.empty(); }
  // "Längen 512 und 1K (L1), 16K und 32K (L2), 64K (L3), 256K (RAM),
  // größter Rundungsfehler 0,031"; empty before any.
  [[nodiscard]] std::wstring Summary() const;

 private:
  std::map<FftLevel, std::set<std::uint32_t>> lengths_;
  double worstError_ = 0;
};

}  // namespace run
