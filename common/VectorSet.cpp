#include "VectorSet.h"

namespace vectorset {

namespace {

// XCR0: the SSE (bit 1) and AVX (bit 2) halves of the YMM registers; with
// them the AVX-512 mask registers (5), the upper halves of ZMM0-15 (6) and
// ZMM16-31 (7).
constexpr std::uint64_t kYmmState = 0x06;
constexpr std::uint64_t kZmmState = 0xE6;

bool Saves(const CpuReadings& cpu, std::uint64_t state) {
  return cpu.osxsave && (cpu.xcr0 & state) == state;
}

template <typename Char>
std::optional<Set> Named(std::basic_string_view<Char> text) {
  for (const Set set : kEverySet) {
    const std::string_view name = ArgumentName(set);
    if (text.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      Char c = text[i];
      if (c >= Char('A') && c <= Char('Z')) c = static_cast<Char>(c - Char('A') + Char('a'));
      same = c == static_cast<Char>(name[i]);
    }
    if (same) return set;
  }
  return std::nullopt;
}

}  // namespace

bool CanRun(const CpuReadings& cpu, Set set) {
  switch (set) {
    case Set::Sse2:
      return cpu.sse2;
    case Set::Avx:
      return cpu.sse2 && cpu.avx && Saves(cpu, kYmmState);
    case Set::Avx2:
      return CanRun(cpu, Set::Avx) && cpu.avx2 && cpu.fma;
    case Set::Avx512:
      return CanRun(cpu, Set::Avx) && cpu.avx512f && Saves(cpu, kZmmState);
  }
  return false;
}

std::optional<Set> Widest(const CpuReadings& cpu, Set cap) {
  std::optional<Set> widest;
  for (const Set set : kEverySet) {
    if (set <= cap && CanRun(cpu, set)) widest = set;
  }
  return widest;
}

bool IsMemorySet(Set set) { return set != Set::Avx; }

std::optional<Set> WidestMemorySet(const CpuReadings& cpu) {
  std::optional<Set> widest;
  for (const Set set : kMemorySets) {
    if (CanRun(cpu, set)) widest = set;
  }
  return widest;
}

std::vector<Set> RunnableMemorySets(const CpuReadings& cpu) {
  std::vector<Set> sets;
  for (const Set set : kMemorySets) {
    if (CanRun(cpu, set)) sets.push_back(set);
  }
  return sets;
}

bool IsFftSet(Set set) { return IsMemorySet(set); }
std::optional<Set> WidestFftSet(const CpuReadings& cpu) { return WidestMemorySet(cpu); }
std::vector<Set> RunnableFftSets(const CpuReadings& cpu) { return RunnableMemorySets(cpu); }

bool IsMixSet(Set set) { return IsMemorySet(set); }
std::optional<Set> WidestMixSet(const CpuReadings& cpu) { return WidestMemorySet(cpu); }
std::vector<Set> RunnableMixSets(const CpuReadings& cpu) { return RunnableMemorySets(cpu); }

std::vector<Set> Runnable(const CpuReadings& cpu) {
  std::vector<Set> sets;
  for (const Set set : kEverySet) {
    if (CanRun(cpu, set)) sets.push_back(set);
  }
  return sets;
}

std::wstring_view DisplayName(Set set) {
  switch (set) {
    case Set::Sse2:
      return L"SSE2";
    case Set::Avx:
      return L"AVX";
    case Set::Avx2:
      return L"AVX2";
    case Set::Avx512:
      return L"AVX-512";
  }
  return L"";
}

std::string_view ArgumentName(Set set) {
  switch (set) {
    case Set::Sse2:
      return "sse2";
    case Set::Avx:
      return "avx";
    case Set::Avx2:
      return "avx2";
    case Set::Avx512:
      return "avx512";
  }
  return "";
}

std::optional<Set> FromArgument(std::string_view text) { return Named(text); }
std::optional<Set> FromArgument(std::wstring_view text) { return Named(text); }

CpuReadings ReadCpu() {
  const auto cpuid = [](std::uint32_t leaf, std::uint32_t subleaf, std::uint32_t(&r)[4]) {
    __asm__ volatile("cpuid"
                     : "=a"(r[0]), "=b"(r[1]), "=c"(r[2]), "=d"(r[3])
                     : "a"(leaf), "c"(subleaf));
  };
  CpuReadings cpu;
  std::uint32_t r[4] = {};
  cpuid(0, 0, r);
  const std::uint32_t highestLeaf = r[0];
  cpuid(1, 0, r);
  cpu.sse2 = (r[3] >> 26 & 1U) != 0;
  cpu.fma = (r[2] >> 12 & 1U) != 0;
  cpu.osxsave = (r[2] >> 27 & 1U) != 0;
  cpu.avx = (r[2] >> 28 & 1U) != 0;
  cpu.sse42 = (r[2] >> 20 & 1U) != 0;
  cpu.pclmul = (r[2] >> 1 & 1U) != 0;
  cpu.aes = (r[2] >> 25 & 1U) != 0;
  if (highestLeaf >= 7) {
    cpuid(7, 0, r);
    cpu.avx2 = (r[1] >> 5 & 1U) != 0;
    cpu.avx512f = (r[1] >> 16 & 1U) != 0;
    cpu.bmi2 = (r[1] >> 8 & 1U) != 0;
    cpu.adx = (r[1] >> 19 & 1U) != 0;
    cpu.avx512ifma = (r[1] >> 21 & 1U) != 0;
    cpu.sha = (r[1] >> 29 & 1U) != 0;
    cpu.avx512bw = (r[1] >> 30 & 1U) != 0;
    cpu.avx512vbmi = (r[2] >> 1 & 1U) != 0;
    cpu.vaes = (r[2] >> 9 & 1U) != 0;
    cpu.vpclmul = (r[2] >> 10 & 1U) != 0;
  }
  if (cpu.osxsave) {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    // XGETBV with ECX 0; the opcode spelled out for assemblers without -mxsave.
    __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(low), "=d"(high) : "c"(0));
    cpu.xcr0 = std::uint64_t{high} << 32 | low;
  }
  return cpu;
}

std::string ProcessorName() {
  std::uint32_t r[4] = {};
  __asm__ volatile("cpuid"
                   : "=a"(r[0]), "=b"(r[1]), "=c"(r[2]), "=d"(r[3])
                   : "a"(0x80000000U), "c"(0));
  if (r[0] < 0x80000004U) return {};
  std::string name;
  for (std::uint32_t leaf = 0x80000002U; leaf <= 0x80000004U; ++leaf) {
    __asm__ volatile("cpuid" : "=a"(r[0]), "=b"(r[1]), "=c"(r[2]), "=d"(r[3]) : "a"(leaf), "c"(0));
    for (const std::uint32_t word : r) {
      for (unsigned shift = 0; shift < 32; shift += 8)
        name += static_cast<char>(word >> shift & 0xFFU);
    }
  }
  name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
  const auto first = name.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

}  // namespace vectorset
