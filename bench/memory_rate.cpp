// The memory kernel's speed against a plain loop over a slice of the same
// size on the same CPU: the kernel's own loop (its form's LoadStep: a step
// of the test, what it tells, the event delivery) and a loop written here
// that fills its slice with streaming stores and reads it back take turns
// in half seconds of the shared clock, so that every CPU's copy (run one per
// CPU at once, bench/memory_rate.py) is in the same turn at the same time
// and both see the same memory bus. Each byte the kernel checks it writes
// once and reads once at least, so the yardstick is half the bytes the
// plain loop moves.
// Usage: memory_rate SECONDS CPU MEGABYTES

#include <windows.h>
#include <emmintrin.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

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

// The kernel's load on a slice committed as vorlakm.exe commits it, unlocked.
class BenchMemoryLoad final : public load::MemoryLoad {
 protected:
  std::optional<Slice> Commit(std::uint64_t bytes) override {
    memory_ = ::Commit(bytes);
    if (!memory_) return std::nullopt;
    return Slice{{static_cast<std::uint64_t*>(memory_.get()), static_cast<std::size_t>(bytes / 8)},
                 false};
  }

 private:
  VirtualMemory memory_;
};

// The plain loop: the slice written with streaming stores in steps as large
// as the kernel's, then read back; the bytes it moved.
class PlainLoop {
 public:
  explicit PlainLoop(std::uint64_t bytes)
      : memory_(Commit(bytes)), vectors_(static_cast<std::size_t>(bytes / 16)) {}
  [[nodiscard]] bool Ok() const { return memory_ != nullptr; }

  std::uint64_t Step() {
    auto* slice = static_cast<__m128i*>(memory_.get());
    const std::size_t count = std::min<std::size_t>(kStep, vectors_ - at_);
    if (writing_) {
      const __m128i value = _mm_set1_epi64x(static_cast<long long>(round_));
      for (std::size_t i = at_; i < at_ + count; ++i) _mm_stream_si128(slice + i, value);
      _mm_sfence();
    } else {
      __m128i sum = _mm_setzero_si128();
      for (std::size_t i = at_; i < at_ + count; ++i) sum = _mm_xor_si128(sum, slice[i]);
      sink_ ^= static_cast<std::uint64_t>(_mm_cvtsi128_si64(sum));
    }
    at_ += count;
    if (at_ == vectors_) {
      at_ = 0;
      writing_ = !writing_;
      ++round_;
    }
    return count * 16;
  }
  [[nodiscard]] std::uint64_t Sink() const { return sink_; }

 private:
  static constexpr std::size_t kStep = load::kMemoryStepWords / 2;
  VirtualMemory memory_;
  std::size_t vectors_;
  std::size_t at_ = 0;
  bool writing_ = true;
  std::uint64_t round_ = 0;
  std::uint64_t sink_ = 0;
};

// Which of the two loops has the turn now: the same in every copy.
bool KernelsTurn() { return (::GetTickCount64() / 500) % 2 == 0; }

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
  const int cpu = argc > 2 ? std::atoi(argv[2]) : 0;
  const std::uint32_t megabytes = argc > 3 ? static_cast<std::uint32_t>(std::atoi(argv[3])) : 256;
  ::SetThreadAffinityMask(::GetCurrentThread(), DWORD_PTR{1} << cpu);

  auto& app = ui::Application::Instance();
  app.Initialize();
  app.SetTitle(L"Quintarel-Calorix III Kernel");
  // The form's own check refuses this program's arguments, so creating it
  // starts no load of its own; the load is then given its slice.
  BenchMemoryLoad memory;
  auto& form = app.CreateForm<TMainForm>(memory);
  app.ProcessMessages();  // takes the refusal's quit message out of the queue
  const std::vector<std::string> arguments = {"-1", std::to_string(megabytes)};
  if (!std::holds_alternative<std::int32_t>(memory.Accept(arguments)) || memory.Prepare()) {
    std::printf("cpu %d: no slice of %u MB\n", cpu, megabytes);
    return 1;
  }
  PlainLoop plain(std::uint64_t{megabytes} << 20);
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
  double plainBytes = 0;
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
      std::uint64_t moved = 0;
      while (!KernelsTurn()) moved += plain.Step();
      plainBytes += static_cast<double>(moved);
      plainMs += static_cast<double>(::GetTickCount64() - began);
    }
  }
  const double gb = 1024.0 * 1024.0 * 1024.0;
  const double kernel = kernelBytes / gb / (kernelMs / 1000.0);
  const double yardstick = plainBytes / 2 / gb / (plainMs / 1000.0);
  std::printf(
      "cpu %d, %u MB: kernel %.2f GB/s checked, plain loop %.2f GB/s moved (yardstick %.2f), "
      "share %.3f (wrong %d, sink %d)\n",
      cpu, megabytes, kernel, 2 * yardstick, yardstick, kernel / yardstick, wrong ? 1 : 0,
      plain.Sink() != 0 ? 1 : 0);
  return wrong ? 1 : 0;
}
