// The memory kernel's speed against a plain loop over a slice of the same
// size on the same CPU: the kernel's own loop (its form's LoadStep: a step
// of the test, what it tells, the event delivery) and a loop written here
// take turns in half seconds of the shared clock, so that every CPU's copy
// (run one per CPU at once, bench/memory_rate.py) is in the same turn at
// the same time and both see the same memory bus.
//
// streaming: the kernel's passes that go through the slice in order (the
//   random words, their inverse, the fixed patterns, the copy, the moving
//   inversions), in SET, against a plain loop that fills its slice with
//   streaming stores of SET's width and reads it back with loads as wide.
//   Each byte the kernel checks it writes once and reads once at least, so
//   the yardstick is half the bytes the plain loop moves.
// random: the kernel's pass in a random order of lines, in lines checked a
//   second, against a plain loop that reads and writes each line of its
//   slice once in a random order of the same kind.
// Usage: memory_rate SECONDS CPU MEGABYTES SET MODE

#include <windows.h>
#include <immintrin.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "VectorSet.h"
#include "application.h"
#include "main.h"
#include "memory.h"

namespace {

struct VirtualFreeDeleter {
  void operator()(void* memory) const { ::VirtualFree(memory, 0, MEM_RELEASE); }
};
using VirtualMemory = std::unique_ptr<void, VirtualFreeDeleter>;

VirtualMemory Commit(std::uint64_t bytes) {
  return VirtualMemory(::VirtualAlloc(nullptr, static_cast<SIZE_T>(bytes), MEM_RESERVE | MEM_COMMIT,
                                      PAGE_READWRITE));
}

using load::MemoryPattern;

// The kernel's load on a slice committed as vorlakm.exe commits it,
// unlocked, taking the patterns of the mode.
class BenchMemoryLoad final : public load::MemoryLoad {
 public:
  explicit BenchMemoryLoad(std::vector<MemoryPattern> rotation) : rotation_(std::move(rotation)) {}

 protected:
  std::optional<Slice> Commit(std::uint64_t bytes) override {
    memory_ = ::Commit(bytes);
    if (!memory_) return std::nullopt;
    return Slice{{static_cast<std::uint64_t*>(memory_.get()), static_cast<std::size_t>(bytes / 8)},
                 false};
  }
  std::uint64_t Seed() override { return ::GetCurrentProcessId(); }
  std::vector<MemoryPattern> Rotation() override { return rotation_; }

 private:
  VirtualMemory memory_;
  std::vector<MemoryPattern> rotation_;
};

// The plain streaming loops, a width each: `count` bytes (a multiple of 64)
// filled past the caches, or read back; what they read goes to `sink`.
__attribute__((target("avx512f"))) void FillAvx512(char* to, std::size_t count,
                                                   std::uint64_t value) {
  const __m512i word = _mm512_set1_epi64(static_cast<long long>(value));
  for (std::size_t i = 0; i < count; i += 64) {
    _mm512_stream_si512(reinterpret_cast<__m512i*>(to + i), word);
  }
}
__attribute__((target("avx512f"))) std::uint64_t ReadAvx512(const char* from, std::size_t count) {
  __m512i sum = _mm512_setzero_si512();
  for (std::size_t i = 0; i < count; i += 64)
    sum = _mm512_xor_si512(sum, _mm512_load_si512(from + i));
  return static_cast<std::uint64_t>(_mm512_reduce_or_epi64(sum));
}
__attribute__((target("avx2"))) void FillAvx2(char* to, std::size_t count, std::uint64_t value) {
  const __m256i word = _mm256_set1_epi64x(static_cast<long long>(value));
  for (std::size_t i = 0; i < count; i += 32) {
    _mm256_stream_si256(reinterpret_cast<__m256i*>(to + i), word);
  }
}
__attribute__((target("avx2"))) std::uint64_t ReadAvx2(const char* from, std::size_t count) {
  __m256i sum = _mm256_setzero_si256();
  for (std::size_t i = 0; i < count; i += 32) {
    sum = _mm256_xor_si256(sum, _mm256_load_si256(reinterpret_cast<const __m256i*>(from + i)));
  }
  return static_cast<std::uint64_t>(_mm256_extract_epi64(sum, 0) ^ _mm256_extract_epi64(sum, 3));
}
void FillSse2(char* to, std::size_t count, std::uint64_t value) {
  const __m128i word = _mm_set1_epi64x(static_cast<long long>(value));
  for (std::size_t i = 0; i < count; i += 16) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + i), word);
  }
}
std::uint64_t ReadSse2(const char* from, std::size_t count) {
  __m128i sum = _mm_setzero_si128();
  for (std::size_t i = 0; i < count; i += 16) {
    sum = _mm_xor_si128(sum, _mm_load_si128(reinterpret_cast<const __m128i*>(from + i)));
  }
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(sum));
}

// The plain loop: the slice written with streaming stores in steps as large
// as the kernel's, then read back (streaming); or each line read and
// written in a random order (random). Returns the bytes it moved, or the
// lines it visited.
class PlainLoop {
 public:
  PlainLoop(std::uint64_t bytes, vectorset::Set set, bool random)
      : memory_(Commit(bytes)),
        bytes_(static_cast<std::size_t>(bytes)),
        set_(set),
        random_(random),
        order_(load::words::OrderOf(bytes / 64, 7)) {}
  [[nodiscard]] bool Ok() const { return memory_ != nullptr; }

  std::uint64_t Step() { return random_ ? RandomStep() : StreamingStep(); }
  [[nodiscard]] std::uint64_t Sink() const { return sink_; }

 private:
  std::uint64_t StreamingStep() {
    char* slice = static_cast<char*>(memory_.get()) + at_;
    const std::size_t count = std::min<std::size_t>(kStepBytes, bytes_ - at_);
    if (writing_) {
      switch (set_) {
        case vectorset::Set::Avx512:
          FillAvx512(slice, count, round_);
          break;
        case vectorset::Set::Avx2:
          FillAvx2(slice, count, round_);
          break;
        default:
          FillSse2(slice, count, round_);
      }
      _mm_sfence();
    } else {
      switch (set_) {
        case vectorset::Set::Avx512:
          sink_ ^= ReadAvx512(slice, count);
          break;
        case vectorset::Set::Avx2:
          sink_ ^= ReadAvx2(slice, count);
          break;
        default:
          sink_ ^= ReadSse2(slice, count);
      }
    }
    at_ += count;
    if (at_ == bytes_) {
      at_ = 0;
      writing_ = !writing_;
      ++round_;
    }
    return count;
  }

  std::uint64_t RandomStep() {
    auto* slice = static_cast<std::uint64_t*>(memory_.get());
    const std::size_t lines = bytes_ / 64;
    const std::size_t count = std::min<std::size_t>(kStepBytes / 64, lines - at_);
    for (std::size_t i = at_; i < at_ + count; ++i) {
      std::uint64_t* line = slice + load::words::LineAt(order_, i) * 8;
      for (std::size_t w = 0; w < 8; w += 2) {
        const __m128i read = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + w));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + w),
                         _mm_add_epi64(read, _mm_set1_epi64x(1)));
      }
    }
    at_ += count;
    if (at_ == lines) at_ = 0;
    return count;
  }

  static constexpr std::size_t kStepBytes = load::kMemoryStepWords * 8;
  VirtualMemory memory_;
  std::size_t bytes_;
  vectorset::Set set_;
  bool random_;
  load::words::LineOrder order_;
  std::size_t at_ = 0;
  bool writing_ = true;
  std::uint64_t round_ = 0;
  std::uint64_t sink_ = 0;
};

// Which of the two loops has the turn now: the same in every copy.
bool KernelsTurn() { return (::GetTickCount64() / 500) % 2 == 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::printf("usage: memory_rate SECONDS CPU MEGABYTES SET streaming|random\n");
    return 2;
  }
  const double seconds = std::atof(argv[1]);
  const int cpu = std::atoi(argv[2]);
  const auto megabytes = static_cast<std::uint32_t>(std::atoi(argv[3]));
  const auto set = vectorset::FromArgument(std::string_view(argv[4]));
  const bool random = std::string(argv[5]) == "random";
  if (!set || !vectorset::IsMemorySet(*set) || !vectorset::CanRun(vectorset::ReadCpu(), *set)) {
    std::printf("cpu %d: no memory set %s here\n", cpu, argv[4]);
    return 1;
  }
  ::SetThreadAffinityMask(::GetCurrentThread(), DWORD_PTR{1} << cpu);

  auto& app = ui::Application::Instance();
  app.Initialize();
  app.SetTitle(L"Quintarel-Calorix III Kernel");
  // The form's own check refuses this program's arguments, so creating it
  // starts no load of its own; the load is then given its slice.
  BenchMemoryLoad memory(random ? std::vector{MemoryPattern::RandomOrder}
                                : std::vector{MemoryPattern::Random, MemoryPattern::InverseRandom,
                                              MemoryPattern::Address, MemoryPattern::WalkingOnes,
                                              MemoryPattern::WalkingZeros, MemoryPattern::Solid,
                                              MemoryPattern::Checkerboard, MemoryPattern::Copy,
                                              MemoryPattern::MovingInversions});
  auto& form = app.CreateForm<TMainForm>(memory);
  app.ProcessMessages();  // takes the refusal's quit message out of the queue
  const std::vector<std::string> arguments = {"-1", std::to_string(megabytes), argv[4]};
  if (!std::holds_alternative<std::int32_t>(memory.Accept(arguments)) || memory.Prepare()) {
    std::printf("cpu %d: no slice of %u MB\n", cpu, megabytes);
    return 1;
  }
  PlainLoop plain(std::uint64_t{megabytes} << 20, *set, random);
  if (!plain.Ok()) {
    std::printf("cpu %d: no second slice of %u MB\n", cpu, megabytes);
    return 1;
  }

  // The first turn of each, and the slices' pages, before anything counts.
  const ULONGLONG warmEnd = ::GetTickCount64() + 2000;
  while (::GetTickCount64() < warmEnd) {
    if (KernelsTurn()) {
      if (!form.LoadStep()) break;
    } else {
      plain.Step();
    }
  }
  double kernelBytes = 0;
  double kernelMs = 0;
  double plainUnits = 0;
  double plainMs = 0;
  bool wrong = false;
  const ULONGLONG end = ::GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
  while (::GetTickCount64() < end && !wrong) {
    const ULONGLONG began = ::GetTickCount64();
    if (KernelsTurn()) {
      const std::uint64_t before = memory.BytesChecked();
      while (KernelsTurn() && !wrong) wrong = !form.LoadStep();
      kernelBytes += static_cast<double>(memory.BytesChecked() - before);
      kernelMs += static_cast<double>(::GetTickCount64() - began);
    } else {
      std::uint64_t done = 0;
      while (!KernelsTurn()) done += plain.Step();
      plainUnits += static_cast<double>(done);
      plainMs += static_cast<double>(::GetTickCount64() - began);
    }
  }
  const double gb = 1024.0 * 1024.0 * 1024.0;
  if (random) {
    const double kernel = kernelBytes / 64 / 1e6 / (kernelMs / 1000.0);
    const double yardstick = plainUnits / 1e6 / (plainMs / 1000.0);
    std::printf(
        "cpu %d, %u MB, %s, random order: kernel %.2f M lines/s checked, plain loop %.2f M "
        "lines/s read and written (yardstick %.2f), share %.3f (wrong %d, sink %d)\n",
        cpu, megabytes, argv[4], kernel, yardstick, yardstick, kernel / yardstick, wrong ? 1 : 0,
        plain.Sink() != 0 ? 1 : 0);
  } else {
    const double kernel = kernelBytes / gb / (kernelMs / 1000.0);
    const double yardstick = plainUnits / 2 / gb / (plainMs / 1000.0);
    std::printf(
        "cpu %d, %u MB, %s, streaming: kernel %.2f GB/s checked, plain loop %.2f GB/s moved "
        "(yardstick %.2f), share %.3f (wrong %d, sink %d)\n",
        cpu, megabytes, argv[4], kernel, 2 * yardstick, yardstick, kernel / yardstick,
        wrong ? 1 : 0, plain.Sink() != 0 ? 1 : 0);
  }
  return wrong ? 1 : 0;
}
