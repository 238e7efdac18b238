#pragma once

// The FFT load of vorlakf.exe: a large number squared again and again
// modulo 2^(n*bits) + 1 by a double-precision FFT convolution, the data of
// each length living in the caches, the lengths walking from the
// first-level cache out into the last-level one. The n digits, balanced,
// fold into m = n / 2 complex points z_j = a_j + i a_(j+m), weighted by
// zeta^j with zeta^m = i, so that a plain complex transform of m points
// squares them modulo x^n + 1: no reordering of the spectrum is needed, and
// a real load of n points costs the transforms of m. Every squaring is
// checked three ways: each output within kFftMostError of an integer; the
// outputs' polynomial at r, a root of x^n + 1 modulo kFftPrime, equal to
// the square of the input's (exactly, modulo the prime); and after the
// table's squarings from a fixed start, the result's hash equal to the one
// worked out by exact big-integer arithmetic (fft_table.h). Portable across
// systems; x86-64 only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "FftCheck.h"
#include "KernelExitCode.h"
#include "VectorSet.h"
#include "fft_ops.h"
#include "fft_table.h"
#include "load.h"

namespace load {

// What vorlakf.exe's arguments ask for: its minutes as the other kernels
// take them ("-5"), then, where given, the set ("avx2"; else the widest
// this CPU runs).
struct FftRun {
  std::int32_t minutes = 0;
  vectorset::Set set = vectorset::Set::Sse2;
};
// Refused for anything else; a set that `cpu` cannot run with SetNotSupported.
std::variant<FftRun, kernel::ExitCode> FftArguments(std::span<const std::string> arguments,
                                                    const vectorset::CpuReadings& cpu);

// The table of a set the FFT load runs in (vectorset::IsFftSet); the CPU
// must run it.
const FftOps& FftOpsOf(vectorset::Set set);

// How far an output of the inverse transform may lie from its integer.
inline constexpr double kFftMostError = 0.40;

using FftCheck = fftcheck::Check;

// A check that failed: at which length and squaring (from 1, counted from
// the start of the length's round of squarings), and what it found: the
// rounding error, or the sums or hashes found and expected.
struct FftFault {
  FftCheck check = FftCheck::Rounding;
  std::uint32_t length = 0;
  std::uint64_t squaring = 0;
  double error = 0;
  std::uint64_t found = 0;
  std::uint64_t expected = 0;
  bool operator==(const FftFault&) const = default;
};

// The hash of a number of n digits of `bits` bits modulo 2^(n*bits) + 1, as
// the table keeps it: FNV-1a over the canonical value's digits, lowest
// first, then its top bit. The digits may be balanced and a little beyond
// their bits.
std::uint64_t ResidueHash(std::span<const double> low, std::span<const double> high, int bits);

// Floating-point operations of a squaring of n digits, counted as for two
// real transforms of n points (2.5 n log2 n each).
std::uint64_t FftFlops(std::uint32_t length);

// The squarings at one length of the table, in one set.
class FftSquaring {
 public:
  FftSquaring(const fft_table::Size& size, vectorset::Set set);
  ~FftSquaring();
  FftSquaring(const FftSquaring&) = delete;
  FftSquaring& operator=(const FftSquaring&) = delete;

  // One squaring and its checks; a failed check ends the squarings: every
  // later call gives it again. After the table's squarings the result is
  // checked and the squarings start over from the start.
  std::optional<FftFault> Step();

  // The parts of a step, for tests that change the data between them:
  // the forward transform (the input's sum), the innermost levels and the
  // squares, the inverse, and the rest with the checks.
  std::uint64_t Forward();
  void Middle();
  void Inverse();
  std::optional<FftFault> Finish(std::uint64_t inputSum);

  // The data: between steps the digits (the low half's in the real parts,
  // the high half's in the imaginary parts), within a step the transform's.
  [[nodiscard]] std::span<double> Real();
  [[nodiscard]] std::span<double> Imaginary();

  [[nodiscard]] std::uint32_t Length() const { return size_.length; }
  [[nodiscard]] double WorstError() const { return worstError_; }
  // Squarings since the last start.
  [[nodiscard]] std::uint64_t Squarings() const { return squarings_; }
  // Starts over from the start.
  void Restart();

 private:
  struct Plan;
  const fft_table::Size size_;
  const FftOps& ops_;
  std::unique_ptr<Plan> plan_;
  std::uint64_t squarings_ = 0;
  double worstError_ = 0;
  std::optional<FftFault> fault_;
};

// How long the load stays at a length before it takes the next (it ends
// its round of squarings first, so that each visit checks a result).
inline constexpr std::uint64_t kFftLengthMs = 4'000;

// The FFT load as vorlakf.exe's shell runs it: a pass is a squaring.
class FftLoad : public Load {
 public:
  std::variant<std::int32_t, kernel::ExitCode> Accept(
      std::span<const std::string> arguments) override;
  std::optional<kernel::ExitCode> Prepare() override;
  bool Pass() override;
  // Its length now, its floating-point operations so far, the worst
  // rounding error, and a failed check.
  void Tell(kernel::Channel& channel) const override;

  [[nodiscard]] vectorset::Set Set() const { return set_; }
  [[nodiscard]] const std::optional<FftFault>& Fault() const { return fault_; }
  [[nodiscard]] std::uint32_t Length() const { return squaring_ ? squaring_->Length() : 0; }
  [[nodiscard]] std::uint64_t Flops() const { return flops_; }

 protected:
  // The CPU's readings, for the set the arguments may name.
  virtual vectorset::CpuReadings Cpu() { return vectorset::ReadCpu(); }
  // Milliseconds from any start, for the lengths' turns; the steady clock if empty.
  virtual std::function<std::uint64_t()> Clock() { return {}; }

 private:
  vectorset::Set set_ = vectorset::Set::Sse2;
  std::function<std::uint64_t()> clockMs_;
  std::size_t size_ = 0;  // of the table
  std::uint64_t sinceMs_ = 0;
  std::unique_ptr<FftSquaring> squaring_;
  std::uint64_t flops_ = 0;
  double worstError_ = 0;
  std::optional<FftFault> fault_;
};

}  // namespace load
