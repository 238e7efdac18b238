#pragma once

// What a run loads, as one value for the options, the window's choice, the
// plan, the log, the record and the report: the light sieve, the vector
// load or the FFT load in a set, or the memory load with its set and its
// size. Each load's part of a run lives in a file of its own (load_part.h).
// Portable: no platform headers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "VectorSet.h"

namespace run {

// The checked prime sieve of vorlak1.exe and vorlak2.exe: one core's highest
// boost.
struct SieveLoad {
  bool operator==(const SieveLoad&) const = default;
};

// Fused multiply-adds on the widest vector registers (vorlakv.exe): the most
// heat. In `set`; nothing: the widest this PC runs (as the options give it).
struct VectorLoad {
  std::optional<vectorset::Set> set;
  bool operator==(const VectorLoad&) const = default;
};

// Checked FFT squarings from the first-level cache out to the RAM
// (vorlakf.exe), in `set`; nothing as for the vector load.
struct FftLoad {
  std::optional<vectorset::Set> set;
  bool operator==(const FftLoad&) const = default;
};

// The RAM tested by a kernel on every CPU (vorlakm.exe), in `set` (nothing:
// each kernel its widest), `bytes` in all: as chosen, the total asked for
// (nothing: what is free less the reserve); as planned, what it tests.
struct MemoryLoad {
  std::optional<vectorset::Set> set;
  std::optional<std::uint64_t> bytes;
  // The first wrong word ends the run (/speicher:erster-fehler); else the
  // kernels count them and go on to the run's end.
  bool firstErrorEnds = false;
  // Under load ("Arbeitsspeicher unter Last", /speicher:last): the vector
  // load in `heat` (the widest this PC runs, as the vector load takes it)
  // on the CPUs beside the memory kernels, so that the RAM and its
  // controller are tested warm and busy.
  bool underLoad = false;
  std::optional<vectorset::Set> heat = {};
  bool operator==(const MemoryLoad&) const = default;
};

// Parts that compute as applications do (vorlaka.exe), switching every few
// milliseconds, in `set` at the widest; nothing as for the vector load.
struct MixLoad {
  std::optional<vectorset::Set> set;
  bool operator==(const MixLoad&) const = default;
};

using Load = std::variant<SieveLoad, VectorLoad, FftLoad, MemoryLoad, MixLoad>;

// The load's kind as results name it for scripts: "sieve", "vector",
// "fft", "memory", "mix".
std::string_view KindName(const Load& load);

// Whether two loads are the same load, whatever their sets and sizes.
bool SameLoad(const Load& a, const Load& b);

// The set a load names; nothing for the sieve and where it names none.
std::optional<vectorset::Set> SetOf(const Load& load);

// Each load as this PC runs it, whichever the list or the command line
// chooses: in the set the command line asked for (the vector load's the
// widest it may take), else the widest the CPU runs (SSE2 on any x86-64
// CPU); the memory load with the size asked for.
class LoadsHere {
 public:
  LoadsHere(const vectorset::CpuReadings& cpu, const Load& asked);
  // The load of `kind`'s kind, whatever its set and size, as this PC runs it.
  [[nodiscard]] Load Of(const Load& kind) const;

 private:
  std::vector<Load> loads_;
};

// How the log, the list and the messages name the load after its way: "AVX-512",
// "FFT (AVX-512)", "Arbeitsspeicher 19,5 GB, AVX2", "Anwendungsmix
// (AVX-512)"; empty for the sieve.
std::wstring LoadName(const Load& load);
// How the list names it: as LoadName, but the mix by its name alone (it
// runs narrower ways beside its widest).
std::wstring ListName(const Load& load);

// The record's lines of the load ("vector avx512\n", "fft 1\n", "memory-mb
// 20000\n", "mix 1\n"), and the load those lines give back: what of them
// was read.
std::string RecordLines(const Load& load);
struct RecordedLoad {
  std::optional<vectorset::Set> vector;
  bool fft = false;
  bool mix = false;
  std::optional<std::uint64_t> memoryBytes;
  bool memoryFirstErrorEnds = false;
  bool memoryUnderLoad = false;
  std::optional<vectorset::Set> memoryHeat;
  // Takes a line of the record that is the load's; false for any other.
  bool Take(std::string_view key, std::string_view value);
  [[nodiscard]] Load Loaded() const;
};

}  // namespace run
