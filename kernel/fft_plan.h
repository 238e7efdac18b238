#pragma once

// A length's plan and data for the FFT load, built once: the digits, the
// weights, the twiddles of each stage and the powers of the sum check, in
// one block of memory, each table starting a cache line further on in its
// page than the one before, so that no two of them contend for the same
// cache sets; and the moduli of the checks. Portable: no platform headers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "VectorSet.h"
#include "fft_ops.h"

namespace load {

// The doubles a vector of `set` holds, as the plan's stages end at them.
std::size_t LanesOf(vectorset::Set set);

class FftPlan {
 public:
  // Throws std::bad_alloc where the block cannot be had.
  FftPlan(std::uint32_t length, int bits, std::size_t lanes);
  ~FftPlan();
  FftPlan(const FftPlan&) = delete;
  FftPlan& operator=(const FftPlan&) = delete;

  // What a plan of `length` in vectors of `lanes` holds in memory: its
  // block, its list of stages and itself.
  static std::uint64_t Bytes(std::uint32_t length, std::size_t lanes);

  [[nodiscard]] const FftPlanView& View() const { return view_; }
  [[nodiscard]] double* Re() const { return re_; }
  [[nodiscard]] double* Im() const { return im_; }
  [[nodiscard]] std::size_t Half() const { return view_.half; }
  // The sum check's prime and r^m modulo it, which joins the high half's
  // sum to the low half's.
  [[nodiscard]] std::uint64_t Prime() const { return prime_; }
  [[nodiscard]] std::uint64_t RootOfHalf() const { return rootOfHalf_; }
  // The value check's modulus, 2^bits + 1 or 2^bits - 1.
  [[nodiscard]] std::uint64_t ValueModulus() const { return valueModulus_; }

 private:
  struct BlockDeleter {
    void operator()(double* block) const;
  };

  std::vector<FftStage> stages_;
  std::unique_ptr<double[], BlockDeleter> block_;
  double* re_ = nullptr;
  double* im_ = nullptr;
  std::uint64_t prime_ = 0;
  std::uint64_t rootOfHalf_ = 0;
  std::uint64_t valueModulus_ = 0;
  FftPlanView view_;
};

}  // namespace load
