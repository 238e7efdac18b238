// The FFT kernel against FFTW, length by length, on one CPU: the kernel's
// transform alone (its first stages with the weights, the blocks below them
// with each point squared, the inverse, the weights off: no check, no
// carry), its whole checked squaring (Step), and FFTW's complex forward and
// inverse of the same n/2 points in place, planned with FFTW_PATIENT, take
// turns in quarter seconds, so that all three see the same machine. Each
// is timed over batches, in microseconds a squaring (a pair for FFTW); the
// shares are FFTW's time over the kernel's. Each length's bytes are what
// its squarings hold (FftWorkingSetBytes, the bytes the unit tests count),
// and its level is where they lie in this CPU's caches for one kernel
// alone. Built natively: FFTW is the yardstick here and never goes near a
// release.
//
// Usage: fft_rate [SECONDS a length] [--cpu N] [set ...]
// It runs on the one CPU taskset left it, else on --cpu N, else on the
// first it may use, and says which. FFTW's wisdom is kept in the file
// CALORIX_FFTW_WISDOM names, so that its patient planning is paid once.

#include <fftw3.h>
#include <sched.h>

#include <cpuid.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CpuCaches.h"
#include "fft.h"
#include "fft_plan.h"
#include "fft_transform.h"

namespace {

using Clock = std::chrono::steady_clock;

struct FreeDeleter {
  void operator()(double* p) const { std::free(p); }
};
using Doubles = std::unique_ptr<double[], FreeDeleter>;
Doubles AlignedDoubles(std::size_t count) {
  return Doubles(
      static_cast<double*>(std::aligned_alloc(64, (count * sizeof(double) + 63) / 64 * 64)));
}

// Pins this process to one CPU and says which; -1 where it cannot.
int PinnedCpu(int asked) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return -1;
  int cpu = asked;
  const char* how = "--cpu";
  if (cpu < 0) {
    for (int c = 0; c < CPU_SETSIZE && cpu < 0; ++c) {
      if (CPU_ISSET(c, &allowed)) cpu = c;
    }
    how = CPU_COUNT(&allowed) == 1 ? "taskset" : "the first this process may use";
  }
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  cpu_set_t now;
  CPU_ZERO(&now);
  if (sched_setaffinity(0, sizeof(one), &one) != 0 ||
      sched_getaffinity(0, sizeof(now), &now) != 0 || CPU_COUNT(&now) != 1 ||
      !CPU_ISSET(cpu, &now) || sched_getcpu() != cpu) {
    return -1;
  }
  std::printf("CPU %d (%s)\n", cpu, how);
  return cpu;
}

cpucaches::Shares CachesAlone() {
  const auto levels = cpucaches::FromCpuid([](std::uint32_t leaf, std::uint32_t sub) {
    std::array<std::uint32_t, 4> r{};
    __cpuid_count(leaf, sub, r[0], r[1], r[2], r[3]);
    return r;
  });
  return {levels[0].bytes, levels[1].bytes, levels[2].bytes};
}

// The widest set Debian's FFTW was built with, as its version names them
// ("fftw-3.3.10-sse2-avx"): its planner can turn its SIMD off, but never
// keep it to a narrower set.
vectorset::Set FftwWidest() {
  const std::string version = fftw_version;
  if (version.find("-avx512") != std::string::npos) return vectorset::Set::Avx512;
  if (version.find("-avx2") != std::string::npos) return vectorset::Set::Avx2;
  if (version.find("-avx") != std::string::npos) return vectorset::Set::Avx;
  return vectorset::Set::Sse2;
}

const char* LevelName(load::FftLevel level) {
  switch (level) {
    case load::FftLevel::L1:
      return "L1";
    case load::FftLevel::L2:
      return "L2";
    case load::FftLevel::L3:
      return "L3";
    case load::FftLevel::Ram:
      return "RAM";
  }
  return "?";
}

// One contender's time: seconds and the squarings (or pairs) done in them.
struct Timed {
  double seconds = 0;
  std::uint64_t count = 0;
  [[nodiscard]] double Microseconds() const {
    return count == 0 ? 0 : seconds / static_cast<double>(count) * 1e6;
  }
};

// Runs `batch` until the quarter second's turn is over, timing each batch,
// and `after` between them, untimed.
template <typename Batch, typename After>
void Turn(Timed& timed, std::uint64_t perBatch, Batch batch, After after) {
  const auto end = Clock::now() + std::chrono::milliseconds(250);
  while (Clock::now() < end) {
    const auto began = Clock::now();
    batch();
    timed.seconds += std::chrono::duration<double>(Clock::now() - began).count();
    timed.count += perBatch;
    after();
  }
}
void Nothing() {}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 3.0;
  int askedCpu = -1;
  std::vector<vectorset::Set> sets;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--cpu") == 0 && i + 1 < argc) {
      askedCpu = std::atoi(argv[++i]);
    } else if (const auto set = vectorset::FromArgument(std::string_view(argv[i]))) {
      sets.push_back(*set);
    } else if (i == 1) {
      seconds = std::atof(argv[i]);
    }
  }
  const int cpu = PinnedCpu(askedCpu);
  if (cpu < 0) {
    std::fprintf(stderr, "fft_rate: cannot run on the one CPU asked for\n");
    return 2;
  }
  const auto readings = vectorset::ReadCpu();
  if (sets.empty()) sets = vectorset::RunnableFftSets(readings);
  const cpucaches::Shares caches = CachesAlone();
  std::printf("Caches: L1 %llu KB, L2 %llu KB, L3 %llu KB (one kernel alone)\n",
              static_cast<unsigned long long>(caches[0] >> 10),
              static_cast<unsigned long long>(caches[1] >> 10),
              static_cast<unsigned long long>(caches[2] >> 10));
  std::printf("FFTW: %s, complex n/2 points in place, FFTW_PATIENT\n", fftw_version);
  const char* wisdom = std::getenv("CALORIX_FFTW_WISDOM");
  if (wisdom != nullptr) fftw_import_wisdom_from_filename(wisdom);

  int status = 0;
  for (const auto set : sets) {
    if (!vectorset::CanRun(readings, set)) continue;
    const std::string name(vectorset::ArgumentName(set));
    const vectorset::Set fftwSet = FftwWidest();
    std::printf("\n%s, against FFTW in %s%s:\n", name.c_str(),
                std::string(vectorset::ArgumentName(fftwSet)).c_str(),
                fftwSet > set ? " (its widest: its planner cannot keep it to a narrower set)" : "");
    const load::FftTransformOps& alone = bench::FftTransformOpsOf(set);
    double lowestTransform = 1e9;
    double lowestSquaring = 1e9;
    for (const auto& size : load::fft_table::kSizes) {
      const std::uint32_t n = size.length;
      const std::size_t m = n / 2;
      load::FftSquaring squaring(size, set);
      // The transform alone works from a copy of the start's digits.
      load::FftPlan plan(n, size.bits, load::LanesOf(set));
      Doubles fromRe = AlignedDoubles(m);
      Doubles fromIm = AlignedDoubles(m);
      std::memcpy(fromRe.get(), squaring.Real().data(), m * sizeof(double));
      std::memcpy(fromIm.get(), squaring.Imaginary().data(), m * sizeof(double));
      fftw_complex* data = fftw_alloc_complex(m);
      const fftw_plan forward =
          fftw_plan_dft_1d(static_cast<int>(m), data, data, FFTW_FORWARD, FFTW_PATIENT);
      const fftw_plan inverse =
          fftw_plan_dft_1d(static_cast<int>(m), data, data, FFTW_BACKWARD, FFTW_PATIENT);
      if (wisdom != nullptr) fftw_export_wisdom_to_filename(wisdom);
      for (std::size_t j = 0; j < m; ++j) {
        data[j][0] = fromRe[j];
        data[j][1] = fromIm[j];
      }
      // About a millisecond of work a batch, and FFTW's data brought back by
      // m^pairs (a power of two, exactly) after each: it scales by m a pair.
      const std::uint64_t batch = std::max<std::uint64_t>(1, (1U << 20) / n);
      const std::uint64_t pairs = std::min<std::uint64_t>(batch, 16);
      const double rescale = std::ldexp(1.0, -static_cast<int>(pairs) * std::countr_zero(m));
      Timed transform, checked, fftw;
      bool wrong = false;
      const auto began = Clock::now();
      while (Clock::now() - began < std::chrono::duration<double>(seconds) && !wrong) {
        Turn(
            transform, batch,
            [&] {
              for (std::uint64_t k = 0; k < batch; ++k) {
                alone.forward(plan.View(), fromRe.get(), fromIm.get(), plan.Re(), plan.Im());
                alone.middle(plan.View(), plan.Re(), plan.Im());
                alone.inverse(plan.View(), plan.Re(), plan.Im());
                alone.unweight(plan.View(), plan.Re(), plan.Im());
              }
            },
            Nothing);
        Turn(
            checked, batch,
            [&] {
              for (std::uint64_t k = 0; k < batch && !wrong; ++k)
                wrong = squaring.Step().has_value();
            },
            Nothing);
        Turn(
            fftw, pairs,
            [&] {
              for (std::uint64_t k = 0; k < pairs; ++k) {
                fftw_execute(forward);
                fftw_execute(inverse);
              }
            },
            [&] {
              for (std::size_t j = 0; j < m; ++j) {
                data[j][0] *= rescale;
                data[j][1] *= rescale;
              }
            });
      }
      bool finite = true;
      for (std::size_t j = 0; j < m; ++j) {
        finite = finite && std::isfinite(data[j][0]) && std::isfinite(data[j][1]);
      }
      const std::uint64_t bytes = load::FftWorkingSetBytes(n, set);
      const double shareTransform = fftw.Microseconds() / transform.Microseconds();
      const double shareSquaring = fftw.Microseconds() / checked.Microseconds();
      std::printf(
          "%u %llu %s transform %.3f squaring %.3f fftw %.3f share transform %.3f "
          "squaring %.3f%s%s\n",
          n, static_cast<unsigned long long>(bytes), LevelName(load::FftLevelOf(bytes, caches)),
          transform.Microseconds(), checked.Microseconds(), fftw.Microseconds(), shareTransform,
          shareSquaring, wrong ? "  WRONG RESULT" : "", finite ? "" : "  FFTW NOT FINITE");
      std::fflush(stdout);
      if (wrong || !finite) status = 1;
      lowestTransform = std::min(lowestTransform, shareTransform);
      lowestSquaring = std::min(lowestSquaring, shareSquaring);
      fftw_destroy_plan(forward);
      fftw_destroy_plan(inverse);
      fftw_free(data);
    }
    std::printf("lowest: transform %.3f, squaring %.3f (%s, CPU %d)\n", lowestTransform,
                lowestSquaring, name.c_str(), cpu);
  }
  return status;
}
