#pragma once

// The FFT load in a run: the lengths its kernels went through and the worst
// rounding error they saw, what the window and the log say of it, and a
// failed check as the user reads it. Portable: no platform headers.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "FftCheck.h"
#include "run_failure.h"

namespace run {

// A length as the window names it: "64K", "1K".
std::wstring FftLengthText(std::uint32_t length);

// A check that failed, as the kernel told it.
struct FftFault {
  fftcheck::Check check = fftcheck::Check::Rounding;
  std::uint32_t length = 0;
  std::uint64_t squaring = 0;  // from 1, since the start of its round of squarings
  double error = 0;            // the rounding error found
  std::uint64_t found = 0;     // the sum or the hash found
  std::uint64_t expected = 0;  // and the one it should have been
};

// `kernel` (as KernelName names it) failed `fault` `elapsedMs` into the run:
// "… hat nach 12:04 ein falsches Ergebnis erhalten: FFT-Länge 64K,
// Rundungsfehler 0,4688, höchstens 0,40 erlaubt. …"
RunFailure FftFaultFailure(std::wstring_view kernel, std::uint32_t elapsedMs,
                           const FftFault& fault);

// What the FFT kernels of a run went through.
class FftWatch {
 public:
  void Clear() {
    lengths_.clear();
    worstError_ = 0;
  }
  void Record(std::uint32_t length, double worstError);
  [[nodiscard]] bool Empty() const { return lengths_.empty(); }
  // "Längen 1K bis 256K, größter Rundungsfehler 0,031"; empty before any.
  [[nodiscard]] std::wstring Summary() const;

 private:
  std::set<std::uint32_t> lengths_;
  double worstError_ = 0;
};

}  // namespace run
