// The FFT kernel's squarings against FFTW, length by length, on one CPU:
// the kernel's own step (both transforms, the squares, the rounding, the
// carries and its three checks) and FFTW's measured plans of the same
// transform (a real forward and a real inverse transform of the same
// length, double precision) take turns in quarter seconds, so that both
// see the same machine. Both are counted the same way, 5 n log2 n
// floating-point operations a squaring (a real transform of n points,
// 2.5 n log2 n, each way). Built natively: FFTW is the yardstick here and
// never goes near a release.
// Usage: fft_rate [SECONDS a length] [set ...]

#include <fftw3.h>
#include <sched.h>

#include <cpuid.h>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fft.h"

namespace {

using Clock = std::chrono::steady_clock;

// The data caches of levels 2 and 3 of this CPU, in bytes, from CPUID.
std::array<std::uint64_t, 4> CacheSizes() {
  std::array<std::uint64_t, 4> sizes{};
  unsigned a = 0, b = 0, c = 0, d = 0;
  __cpuid(0, a, b, c, d);
  const bool amd = b == 0x68747541;
  const unsigned leaf = amd ? 0x8000001D : 4;
  for (unsigned sub = 0; sub < 16; ++sub) {
    __cpuid_count(leaf, sub, a, b, c, d);
    const unsigned type = a & 0x1F;
    if (type == 0) break;
    if (type == 2) continue;
    const unsigned level = (a >> 5) & 7;
    const std::uint64_t size = std::uint64_t{((b >> 22) & 0x3FF) + 1} * (((b >> 12) & 0x3FF) + 1) *
                               ((b & 0xFFF) + 1) * (std::uint64_t{c} + 1);
    if (level < sizes.size()) sizes[level] = size;
  }
  // AMD's older leaves, where the newer one is not offered (a VM).
  if (amd && sizes[2] == 0) {
    __cpuid(0x80000005, a, b, c, d);
    sizes[1] = std::uint64_t{c >> 24} << 10;
    __cpuid(0x80000006, a, b, c, d);
    sizes[2] = std::uint64_t{c >> 16} << 10;
    sizes[3] = std::uint64_t{d >> 18} << 19;
  }
  return sizes;
}

// What a length's data take: the digits, weights, twiddles, powers and carries.
std::uint64_t WorkingSet(std::uint32_t length) { return std::uint64_t{28} * length; }

bool Turn(Clock::time_point began) {
  return (std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count() /
          250) %
             2 ==
         0;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
  std::vector<vectorset::Set> sets;
  for (int i = 2; i < argc; ++i) {
    if (const auto set = vectorset::FromArgument(std::string_view(argv[i]))) sets.push_back(*set);
  }
  const auto cpu = vectorset::ReadCpu();
  if (sets.empty()) sets = vectorset::RunnableFftSets(cpu);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(0, &one);
  sched_setaffinity(0, sizeof(one), &one);
  const auto caches = CacheSizes();
  std::printf("Caches: L1 %llu KB, L2 %llu KB, L3 %llu KB\n",
              static_cast<unsigned long long>(caches[1] >> 10),
              static_cast<unsigned long long>(caches[2] >> 10),
              static_cast<unsigned long long>(caches[3] >> 10));

  for (const auto set : sets) {
    if (!vectorset::CanRun(cpu, set)) continue;
    std::printf("\n%s:\n", std::string(vectorset::ArgumentName(set)).c_str());
    double leastL2 = 1e9, leastL3 = 1e9;
    for (const auto& size : load::fft_table::kSizes) {
      const std::uint32_t n = size.length;
      load::FftSquaring squaring(size, set);
      double* in = fftw_alloc_real(n);
      fftw_complex* out = fftw_alloc_complex(n / 2 + 1);
      const fftw_plan forward = fftw_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_MEASURE);
      const fftw_plan inverse = fftw_plan_dft_c2r_1d(static_cast<int>(n), out, in, FFTW_MEASURE);
      for (std::uint32_t i = 0; i < n; ++i) in[i] = static_cast<double>(i % 251) - 125;
      double kernelSeconds = 0, fftwSeconds = 0;
      std::uint64_t kernelSteps = 0, fftwPairs = 0;
      bool wrong = false;
      const auto began = Clock::now();
      while (Clock::now() - began < std::chrono::duration<double>(seconds) && !wrong) {
        const auto turn = Clock::now();
        if (Turn(began)) {
          while (Turn(began) && !wrong) {
            wrong = squaring.Step().has_value();
            ++kernelSteps;
          }
          kernelSeconds += std::chrono::duration<double>(Clock::now() - turn).count();
        } else {
          while (!Turn(began)) {
            fftw_execute(forward);
            fftw_execute(inverse);
            // FFTW's round trip scales by n: keep the numbers where they were.
            in[fftwPairs % n] *= 1.0 / n;
            ++fftwPairs;
          }
          fftwSeconds += std::chrono::duration<double>(Clock::now() - turn).count();
        }
      }
      const double flops = static_cast<double>(load::FftFlops(n));
      const double kernel = flops * static_cast<double>(kernelSteps) / kernelSeconds / 1e9;
      const double fftw = flops * static_cast<double>(fftwPairs) / fftwSeconds / 1e9;
      const std::uint64_t bytes = WorkingSet(n);
      const char* level = bytes <= caches[1] ? "L1" : bytes <= caches[2] ? "L2" : "L3";
      std::printf("  %4uK (%5llu KB, %s): kernel %6.2f GFLOP/s, FFTW %6.2f GFLOP/s, share %.3f%s\n",
                  n / 1024, static_cast<unsigned long long>(bytes >> 10), level, kernel, fftw,
                  kernel / fftw, wrong ? "  WRONG RESULT" : "");
      if (level[1] == '2' && kernel / fftw < leastL2) leastL2 = kernel / fftw;
      if (level[1] == '3' && kernel / fftw < leastL3) leastL3 = kernel / fftw;
      fftw_destroy_plan(forward);
      fftw_destroy_plan(inverse);
      fftw_free(in);
      fftw_free(out);
    }
    std::printf("  least share in L2 %.3f (goal >= 0.60), in L3 %.3f (goal >= 0.50)\n",
                leastL2 > 1e8 ? 0.0 : leastL2, leastL3 > 1e8 ? 0.0 : leastL3);
  }
  return 0;
}
