#pragma once

// The vector instruction sets the heavy load runs on, narrowest first, and
// which of them a PC can run: the CPU must offer the set (CPUID) and the
// operating system must save its registers on a thread switch (XGETBV), or
// the set's instructions fault. Portable: the choice is made from plain
// readings, which ReadCpu takes on an x86-64 CPU.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vectorset {

enum class Set {
  Sse2,    // two doubles a register, a multiply and an add
  Avx,     // four doubles, a multiply and an add
  Avx2,    // four doubles, fused multiply-adds (FMA3)
  Avx512,  // eight doubles, fused multiply-adds (AVX-512F)
};

inline constexpr Set kEverySet[] = {Set::Sse2, Set::Avx, Set::Avx2, Set::Avx512};

// What the CPU and the operating system say.
struct CpuReadings {
  bool sse2 = false;       // CPUID 1, EDX bit 26
  bool fma = false;        // CPUID 1, ECX bit 12
  bool osxsave = false;    // CPUID 1, ECX bit 27: XGETBV may be used
  bool avx = false;        // CPUID 1, ECX bit 28
  bool avx2 = false;       // CPUID 7.0, EBX bit 5
  bool avx512f = false;    // CPUID 7.0, EBX bit 16
  std::uint64_t xcr0 = 0;  // XGETBV 0: the register states the system saves
  // The units beyond the vector sets that the application mix uses.
  bool sse42 = false;       // CPUID 1, ECX bit 20: CRC32
  bool pclmul = false;      // CPUID 1, ECX bit 1: PCLMULQDQ
  bool aes = false;         // CPUID 1, ECX bit 25: AES-NI
  bool bmi2 = false;        // CPUID 7.0, EBX bit 8: MULX
  bool adx = false;         // CPUID 7.0, EBX bit 19: ADCX, ADOX
  bool sha = false;         // CPUID 7.0, EBX bit 29: SHA-NI
  bool avx512bw = false;    // CPUID 7.0, EBX bit 30
  bool avx512ifma = false;  // CPUID 7.0, EBX bit 21: VPMADD52LUQ, VPMADD52HUQ
  bool avx512vbmi = false;  // CPUID 7.0, ECX bit 1: VPERMB
  bool vaes = false;        // CPUID 7.0, ECX bit 9
  bool vpclmul = false;     // CPUID 7.0, ECX bit 10: VPCLMULQDQ
};

// Whether this CPU and its operating system can run `set`.
bool CanRun(const CpuReadings& cpu, Set set);

// The widest set the PC can run, no wider than `cap`; nothing on a CPU
// without even SSE2 (no x86-64 CPU).
std::optional<Set> Widest(const CpuReadings& cpu, Set cap = Set::Avx512);

// Every set the PC can run, narrowest first.
std::vector<Set> Runnable(const CpuReadings& cpu);

// The sets the memory load runs in, narrowest first: AVX alone adds no
// 256-bit integer arithmetic, and its loads and stores are no wider than
// AVX2's.
inline constexpr Set kMemorySets[] = {Set::Sse2, Set::Avx2, Set::Avx512};
bool IsMemorySet(Set set);
// The widest memory set the PC runs; SSE2 on any x86-64 CPU.
std::optional<Set> WidestMemorySet(const CpuReadings& cpu);
// The memory sets the PC runs, narrowest first.
std::vector<Set> RunnableMemorySets(const CpuReadings& cpu);

// The sets the FFT load runs in: the same, for the same reason, and AVX2
// brings FMA3 with it.
bool IsFftSet(Set set);
std::optional<Set> WidestFftSet(const CpuReadings& cpu);
std::vector<Set> RunnableFftSets(const CpuReadings& cpu);

// The sets the application mix runs in: the same as the memory load's (its
// widest part holds no AVX-only code).
bool IsMixSet(Set set);
std::optional<Set> WidestMixSet(const CpuReadings& cpu);
std::vector<Set> RunnableMixSets(const CpuReadings& cpu);

// As the user reads it: "AVX-512", "AVX2", "AVX", "SSE2".
std::wstring_view DisplayName(Set set);
// As command lines give it: "avx512", "avx2", "avx", "sse2".
std::string_view ArgumentName(Set set);
// The set an argument names, in any letter case; nothing for any other text.
std::optional<Set> FromArgument(std::string_view text);
std::optional<Set> FromArgument(std::wstring_view text);

// This CPU's readings (x86-64 only).
CpuReadings ReadCpu();

// The processor's name as CPUID's brand string gives it, its blanks
// trimmed; empty where it gives none.
std::string ProcessorName();

}  // namespace vectorset
