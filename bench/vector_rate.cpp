// The vector kernel's throughput against a plain FMA loop of the same set,
// paired on one CPU: the kernel's own loop (its form's LoadStep: a checked
// pass and the event delivery) and a loop written here with nothing but
// independent multiply-adds on registers take turns in blocks, so that both
// see the same machine; their ratio is the kernel's share of what the set
// can do. Run one per CPU at once (bench/vector_rate.py) for every CPU.
// Usage: vector_rate SET SECONDS CPU   (SET: sse2, avx, avx2 or avx512)

#include <windows.h>
#include <immintrin.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "VectorSet.h"
#include "application.h"
#include "main.h"
#include "vector.h"

namespace {

using Clock = std::chrono::steady_clock;

// The plain loops: `kChains` accumulators, each a chain of a * m + b, more
// chains than any core needs to keep its units busy. Each runs `rounds`
// rounds of kSteps steps and returns its floating-point operations.
constexpr int kSteps = 1024;
constexpr int kChains = 14;  // of 16 registers; the multiplier and the addend take two

// clang-format off
#define CALORIX_PLAIN_LOOP(Vector, lanes, set1, step, sum)                       \
  Vector a[kChains];                                                           \
  _Pragma("GCC unroll 16") for (int i = 0; i < kChains; ++i) a[i] = set1(1.0 + i * 1e-3); \
  const Vector m = set1(0.999999);                                             \
  const Vector b = set1(1e-6);                                                 \
  for (std::uint64_t r = 0; r < rounds; ++r) {                                 \
    for (int s = 0; s < kSteps; ++s) {                                         \
      _Pragma("GCC unroll 16") for (int i = 0; i < kChains; ++i) a[i] = step;  \
    }                                                                          \
  }                                                                            \
  double total = 0;                                                            \
  for (int i = 0; i < kChains; ++i) total += sum;                              \
  *sink += total;                                                              \
  return rounds * kSteps * kChains * (lanes) * 2ULL
// clang-format on

__attribute__((target("avx512f"))) std::uint64_t PlainAvx512(std::uint64_t rounds, double* sink) {
  CALORIX_PLAIN_LOOP(__m512d, 8, _mm512_set1_pd, _mm512_fmadd_pd(a[i], m, b),
                     _mm512_reduce_add_pd(a[i]));
}

__attribute__((target("avx2,fma"))) std::uint64_t PlainAvx2(std::uint64_t rounds, double* sink) {
  CALORIX_PLAIN_LOOP(__m256d, 4, _mm256_set1_pd, _mm256_fmadd_pd(a[i], m, b), a[i][0]);
}

__attribute__((target("avx"))) std::uint64_t PlainAvx(std::uint64_t rounds, double* sink) {
  CALORIX_PLAIN_LOOP(__m256d, 4, _mm256_set1_pd, _mm256_add_pd(_mm256_mul_pd(a[i], m), b), a[i][0]);
}

std::uint64_t PlainSse2(std::uint64_t rounds, double* sink) {
  CALORIX_PLAIN_LOOP(__m128d, 2, _mm_set1_pd, _mm_add_pd(_mm_mul_pd(a[i], m), b), a[i][0]);
}

std::uint64_t Plain(vectorset::Set set, std::uint64_t rounds, double* sink) {
  switch (set) {
    case vectorset::Set::Avx512:
      return PlainAvx512(rounds, sink);
    case vectorset::Set::Avx2:
      return PlainAvx2(rounds, sink);
    case vectorset::Set::Avx:
      return PlainAvx(rounds, sink);
    case vectorset::Set::Sse2:
      break;
  }
  return PlainSse2(rounds, sink);
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const auto set = vectorset::FromArgument(std::string_view(argc > 1 ? argv[1] : "avx2"));
  const double seconds = argc > 2 ? std::atof(argv[2]) : 60.0;
  const int cpu = argc > 3 ? std::atoi(argv[3]) : 0;
  if (!set || !vectorset::CanRun(vectorset::ReadCpu(), *set)) {
    std::printf("set not known or not run here\n");
    return 1;
  }
  ::SetThreadAffinityMask(::GetCurrentThread(), DWORD_PTR{1} << cpu);

  auto& app = ui::Application::Instance();
  app.Initialize();
  app.SetTitle(L"Quintarel-Calorix III Kernel");
  // The form's own check refuses this program's arguments, so creating it
  // starts no load of its own; the load is then given its set.
  load::VectorLoad vector;
  auto& form = app.CreateForm<TMainForm>(vector);
  app.ProcessMessages();  // takes the refusal's quit message out of the queue
  const std::string setName(vectorset::ArgumentName(*set));
  const std::vector<std::string> arguments = {"-1", setName};
  if (!std::holds_alternative<std::int32_t>(vector.Accept(arguments))) return 1;

  // Blocks of about 100 ms each, taking turns.
  const auto block = std::chrono::milliseconds(100);
  double kernelFlops = 0;
  double kernelTime = 0;
  double plainFlops = 0;
  double plainTime = 0;
  double sink = 0;
  unsigned long long wrong = 0;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    auto start = Clock::now();
    std::uint64_t passes = 0;
    while (Clock::now() - start < block) {
      for (int i = 0; i < 16; ++i, ++passes) wrong += form.LoadStep() ? 0U : 1U;
    }
    kernelTime += SecondsSince(start);
    kernelFlops += static_cast<double>(passes) * static_cast<double>(load::FlopsPerPass(*set));

    start = Clock::now();
    std::uint64_t flops = 0;
    while (Clock::now() - start < block) flops += Plain(*set, 16, &sink);
    plainTime += SecondsSince(start);
    plainFlops += static_cast<double>(flops);
  }
  const double kernel = kernelFlops / kernelTime / 1e9;
  const double plain = plainFlops / plainTime / 1e9;
  std::printf(
      "cpu %d %s: kernel %.1f GFLOP/s, plain loop %.1f GFLOP/s, share %.3f"
      " (wrong passes %llu, sink %.0f)\n",
      cpu, setName.c_str(), kernel, plain, kernel / plain, wrong, sink > 0 ? 1.0 : 0.0);
  return 0;
}
