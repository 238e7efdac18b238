#pragma once

// The FFT load of vorlakf.exe: a large number squared again and again
// modulo 2^(n*bits) + 1 by a double-precision FFT convolution, at lengths
// whose data lie in the first-, second- and third-level cache this kernel
// shares and beyond them (fft_lengths.h). The n digits, balanced, fold into
// m = n / 2 complex points z_j = a_j + i a_(j+m), weighted by zeta^j with
// zeta^m = i, so that a plain complex transform of m points squares them
// modulo x^n + 1: no reordering of the spectrum is needed, and a real load
// of n points costs the transforms of m.
//
// Every squaring is checked in itself: the digits as they are loaded hold
// the value the last squaring left (their signed sum, exactly); each output
// lies within kFftMostError of an integer, and is finite; the outputs'
// polynomial at r, a root of x^n + 1 modulo a prime, is the square of the
// input's, exactly; and the carries keep the number's value modulo
// 2^bits + 1 or 2^bits - 1, the carry that wraps round counted. After the
// table's squarings from a start, the result's hash equals the one worked
// out by exact big-integer arithmetic (fft_table.h), and the next of the
// table's starts is taken. Portable across systems; x86-64 only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "CpuCaches.h"
#include "FftCheck.h"
#include "KernelExitCode.h"
#include "VectorSet.h"
#include "fft_lengths.h"
#include "fft_ops.h"
#include "fft_table.h"
#include "load.h"

namespace load {

class FftPlan;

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
// rounding error (NaN or an infinity where a value was not finite), or the
// sums, rests or hashes found and expected, and the modulus of the sums and
// rests (0 for the hashes).
struct FftFault {
  FftCheck check = FftCheck::Rounding;
  std::uint32_t length = 0;
  std::uint64_t squaring = 0;
  double error = 0;
  std::uint64_t found = 0;
  std::uint64_t expected = 0;
  std::uint64_t modulus = 0;
  FftLevel level = FftLevel::L1;
  bool operator==(const FftFault& other) const;
};

// The hash of a number of n digits of `bits` bits modulo 2^(n*bits) + 1, as
// the table keeps it: FNV-1a over the canonical value's digits, lowest
// first, in fft_table::kHashLanes interleaved lanes, then over the lanes,
// then its top bit. The digits may be balanced and a little beyond their
// bits, and must be finite; they are left canonical.
std::uint64_t ResidueHash(std::span<double> low, std::span<double> high, int bits);

// Floating-point operations of a squaring of n digits, counted as for two
// real transforms of n points (2.5 n log2 n each).
std::uint64_t FftFlops(std::uint32_t length);

// The squarings at one length of the table, in one set: its plan built
// once, its starts taken in turn.
class FftSquaring {
 public:
  // From the table's start `seed`. Throws std::bad_alloc where the plan's
  // memory cannot be had.
  FftSquaring(const fft_table::Size& size, vectorset::Set set, int seed = 0);
  // With the operations `ops` on vectors of `lanes` doubles (a test's).
  FftSquaring(const fft_table::Size& size, const FftOps& ops, std::size_t lanes, int seed = 0);
  ~FftSquaring();
  FftSquaring(const FftSquaring&) = delete;
  FftSquaring& operator=(const FftSquaring&) = delete;

  // One squaring and its checks; a failed check ends the squarings: every
  // later call gives it again. After the table's squarings the result is
  // checked and the squarings start over from the next start.
  std::optional<FftFault> Step();

  // The parts of a step, for tests that change the data between them: the
  // first stages (and the input's sums), the blocks below them and the
  // squares, the first stages' inverse, the finish's sweep, and the rest:
  // the carries it left placed, and the checks.
  FftInput Forward();
  void Middle();
  void Inverse();
  FftOutput Output();
  std::optional<FftFault> Settle(const FftInput& input, const FftOutput& output);

  // The data: between steps the digits (the low half's in the real parts,
  // the high half's in the imaginary parts), within a step the transform's.
  [[nodiscard]] std::span<double> Real();
  [[nodiscard]] std::span<double> Imaginary();

  [[nodiscard]] std::uint32_t Length() const { return size_.length; }
  [[nodiscard]] double WorstError() const { return worstError_; }
  // Squarings since the last start, and that start.
  [[nodiscard]] std::uint64_t Squarings() const { return squarings_; }
  [[nodiscard]] int Seed() const { return seed_; }
  // Starts over from the table's start `seed`.
  void Restart(int seed);

 private:
  // Adds `carry` into digit `at` and on up until it is spent; a carry out
  // of the top wraps round into digit 0 with its sign turned, and counts in
  // `wrapped`. The change to the digits' signed sum.
  double Place(std::size_t at, double carry, double& wrapped);
  [[nodiscard]] double Sign(std::size_t digit) const;
  std::optional<FftFault> Fail(FftCheck check, double error, std::uint64_t found,
                               std::uint64_t expected, std::uint64_t modulus);

  const fft_table::Size size_;
  const FftOps& ops_;
  std::unique_ptr<FftPlan> plan_;
  std::uint64_t squarings_ = 0;
  int seed_ = 0;
  double worstError_ = 0;
  // The digits' signed sum, as the last squaring (or the start) left them.
  double kept_ = 0;
  std::optional<FftFault> fault_;
};

// What a length's squarings hold in memory, as FftSquaring holds them: its
// plan and data, and itself.
std::uint64_t FftWorkingSetBytes(std::uint32_t length, vectorset::Set set);

// How long the load stays at a length before it takes the next (it ends
// its round of squarings first, so that each visit checks a result).
inline constexpr std::uint64_t kFftLengthMs = 4'000;

// The FFT load as vorlakf.exe's shell runs it: a pass is a squaring.
class FftLoad : public Load {
 public:
  std::variant<std::int32_t, kernel::ExitCode> Accept(
      std::span<const std::string> arguments) override;
  // The launcher's word on the caches this kernel shares.
  void Hear(const kernel::Channel& channel) override;
  // Chooses the lengths and builds their plans; NoMemory where their
  // memory cannot be had.
  std::optional<kernel::ExitCode> Prepare() override;
  bool Pass() override;
  // Its length and level now, its floating-point operations so far, the
  // worst rounding error, and a failed check.
  void Tell(kernel::Channel& channel) const override;
  [[nodiscard]] kernel::ChannelPart Part() const override { return kernel::ChannelPart::Fft; }

  [[nodiscard]] vectorset::Set Set() const { return set_; }
  [[nodiscard]] const std::optional<FftFault>& Fault() const { return fault_; }
  [[nodiscard]] const std::vector<FftVisit>& Visits() const { return visits_; }
  [[nodiscard]] std::uint32_t Length() const;
  [[nodiscard]] FftLevel Level() const;
  [[nodiscard]] std::uint64_t Flops() const { return flops_; }

 protected:
  // The CPU's readings, for the set the arguments may name.
  virtual vectorset::CpuReadings Cpu() { return vectorset::ReadCpu(); }
  // Milliseconds from any start, for the lengths' turns; the steady clock if empty.
  virtual std::function<std::uint64_t()> Clock() { return {}; }
  // The caches this kernel may count on: the launcher's shares where it
  // handed them down, else the whole of this CPU's own caches as CPUID
  // describes them, as if it ran alone.
  virtual cpucaches::Shares Caches();
  // Builds a length's squarings; a test's may fail as memory can.
  virtual std::unique_ptr<FftSquaring> Squaring(const fft_table::Size& size, int seed);

 private:
  vectorset::Set set_ = vectorset::Set::Sse2;
  std::function<std::uint64_t()> clockMs_;
  cpucaches::Shares heard_{};
  std::vector<FftVisit> visits_;
  std::vector<std::unique_ptr<FftSquaring>> squarings_;  // one a visit
  std::size_t visit_ = 0;
  std::uint64_t sinceMs_ = 0;
  std::uint64_t flops_ = 0;
  double worstError_ = 0;
  std::optional<FftFault> fault_;
};

}  // namespace load
