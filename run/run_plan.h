#pragma once

// What a run loads, decided at Start from the choice in the window and the
// PC's processors: the kernels it starts, which CPU each is bound to, and in
// which stages. A run of one or two kernels and a run on every CPU are one
// stage; a run core by core is a stage per core, one after the other, each
// for the run's minutes. Each way loads with any of the loads but the
// memory load, which runs on every CPU alone. Portable: no platform headers.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <variant>

#include "CpuCaches.h"
#include "VectorSet.h"
#include "memory_plan.h"
#include "processors.h"
#include "run_failure.h"
#include "run_load.h"

namespace run {

// The three ways to load, in the order the window offers them.
enum class LoadMode {
  OneOrTwo,    // one kernel, or two with the second-CPU box ticked; Windows places them
  EveryCpu,    // a kernel bound to each logical CPU
  CoreByCore,  // each physical core in turn, a kernel on its first logical CPU (and its second)
};

// The way as the record of a run and its result name it for scripts:
// "one-or-two", "every-cpu", "core-by-core".
std::string_view ModeWord(LoadMode mode);

// A kernel of a stage, by its number in the order the stage starts them.
// A run of one or two kernels starts First (vorlak1.exe) and Second
// (vorlak2.exe), and so does each stage of a run core by core; a run on
// every CPU starts one kernel per logical CPU, numbered from 1, each of them
// vorlak1.exe.
enum class Kernel : std::uint32_t { First = 1, Second = 2 };
using KernelList = std::vector<Kernel>;
// Logical CPUs by their numbers ("CPU n").
using CpuNumbers = std::vector<std::uint32_t>;
constexpr Kernel NumberedKernel(std::size_t number) { return static_cast<Kernel>(number); }
constexpr std::size_t NumberOf(Kernel kernel) { return static_cast<std::size_t>(kernel); }

// The program file of the first and the second kernel, beside the launcher's own.
std::wstring_view KernelFile(Kernel kernel);
// The program file every kernel of a run on every CPU is started from.
inline constexpr wchar_t kEveryCpuKernelFile[] = L"vorlak1.exe";
// The program file of every kernel of a run with the vector load; its
// second argument names the set.
inline constexpr wchar_t kVectorKernelFile[] = L"vorlakv.exe";
// The program file of every kernel of a run with the FFT load; its second
// argument names the set.
inline constexpr wchar_t kFftKernelFile[] = L"vorlakf.exe";
// The program file of every kernel of a run with the memory load; its
// second argument is the megabytes of its slice.
inline constexpr wchar_t kMemoryKernelFile[] = L"vorlakm.exe";
// The program file of every kernel of a run with the application mix; its
// second argument names the widest set.
inline constexpr wchar_t kMixKernelFile[] = L"vorlaka.exe";

struct PlannedKernel {
  Kernel kernel = Kernel::First;
  std::wstring_view file;
  // Bound to this CPU before its first instruction and ended with the
  // launcher; nothing: Windows places it, and it runs on to its time-out.
  std::optional<processors::LogicalCpu> cpu;
  // The set of the vector kernel, the FFT kernel or the memory kernel;
  // nothing for the sieve kernels.
  std::optional<vectorset::Set> set;
  // The memory kernel's slice, in megabytes.
  std::optional<std::uint32_t> megabytes = {};
  // Busy and at rest in turns of its own (a neighbour of the core under
  // test, in a run core by core with the load around it).
  bool bursts = false;
  // The memory kernel: its first wrong word ends it; else it counts them.
  bool firstErrorEnds = false;
  // The FFT kernel: its share of each level of caches, as the kernels of
  // its stage divide them; 0 where unknown.
  cpucaches::Shares cacheShares = {};
};

struct Stage {
  // The core under test, in a run core by core.
  std::optional<std::uint32_t> core;
  std::vector<PlannedKernel> kernels;
  // Core by core with the load around: a kernel in bursts on each logical
  // CPU of every other core, numbered on from the core's own.
  std::vector<PlannedKernel> around = {};
  // Kernels (of `kernels`, by their place) that trade their CPUs every
  // kTradeMs, and back: the memory load under load on cores of one
  // logical CPU, so that each core carries both loads in turn.
  std::vector<std::pair<std::size_t, std::size_t>> trading = {};
};

struct RunPlan {
  LoadMode mode = LoadMode::OneOrTwo;
  std::vector<Stage> stages;
  // What every kernel loads: its sets as the kernels take them, the memory
  // load's size what it tests in all.
  Load load = SieveLoad{};
  // Core by core: the other cores loaded in bursts meanwhile.
  bool around = false;
};

// The plan of a run in `mode`, with the second-CPU box ticked or not, on
// `machine`. A run core by core tests `cores` in that order (a core may come
// more than once), or every core when it is empty; a core the machine lacks
// is left out. Every kernel is of `load` (the sieve's vorlak1.exe and
// vorlak2.exe, vorlakv.exe, vorlakf.exe), in the same places. Core by core
// `around`, every other core's logical CPUs carry the same load in bursts.
RunPlan PlanRun(LoadMode mode, bool dual, const processors::Machine& machine,
                const std::vector<std::uint32_t>& cores = {}, const Load& load = SieveLoad{},
                bool around = false);

// The plan of a run with the memory load on `machine`: a memory kernel
// bound to each logical CPU, each testing a slice of `megabytesEach`, in
// `set` where given (else the kernel's widest), `bytes` in all.
RunPlan PlanMemoryRun(const processors::Machine& machine, std::uint32_t megabytesEach,
                      std::optional<vectorset::Set> set = std::nullopt, std::uint64_t bytes = 0,
                      bool firstErrorEnds = false);
// The same under load: a memory kernel on the first logical CPU of each
// core of two or more and the vector load in `load.heat` on the others; on
// cores of one, memory kernels on every second core and the vector load on
// those between, each pair trading places every kTradeMs.
RunPlan PlanMemoryRun(const processors::Machine& machine, std::uint32_t megabytesEach,
                      const MemoryLoad& load);

// How often the memory kernels under load trade places with the vector
// load on cores of one logical CPU.
inline constexpr std::uint32_t kTradeMs = 3 * 60'000;

// The CPUs the memory load's kernels take on `machine`: alone, every CPU;
// under load, as PlanMemoryRun places them.
std::vector<processors::LogicalCpu> MemoryCpus(const processors::Machine& machine, bool underLoad);

// The memory load's share of the RAM on `machine`: each kernel's slice of
// what `memory` says is free less the reserve, or of the total `asked`, no
// less than four times the last-level cache; nothing where that leaves too
// little. The one place the memory is split: the plan, the hint and the
// command line's check take it from here.
std::optional<MemorySplit> MemoryShare(const processors::Machine& machine,
                                       const MemoryStatus& memory,
                                       std::optional<std::uint64_t> askedBytes,
                                       bool underLoad = false);
// The same for `cpus` logical CPUs beside a last-level cache of
// `lastLevelCacheBytes`.
std::optional<MemorySplit> MemoryShare(std::uint32_t cpus, std::uint64_t lastLevelCacheBytes,
                                       const MemoryStatus& memory,
                                       std::optional<std::uint64_t> askedBytes);

// The run as chosen: its plan, and where it cannot run, why (the memory load
// with too little free: its plan of no kernels testing nothing).
struct PlannedRun {
  RunPlan plan;
  std::optional<RunFailure> refused = {};
};
PlannedRun PlanFor(LoadMode mode, bool dual, const Load& load, const processors::Machine& machine,
                   const MemoryStatus& memory, const std::vector<std::uint32_t>& cores = {},
                   bool around = false);

// The command line of a kernel: its full path quoted, so that blanks in it
// do not split it, then "-" and the minutes, for the memory kernel the
// megabytes of its slice, for the vector kernel and the memory kernel its
// set, and last for a kernel in bursts "stoesse".
std::wstring KernelCommandLine(std::wstring_view kernelPath, std::int32_t minutes,
                               std::optional<vectorset::Set> set = std::nullopt,
                               std::optional<std::uint32_t> megabytes = std::nullopt,
                               bool bursts = false, bool firstErrorEnds = false);

// The logical CPUs of a stage's kernels, as the books name them.
CpuNumbers CpusOf(const Stage& stage);

// The folder part of a file's full path, with its trailing separator.
std::wstring DirectoryOf(std::wstring_view path);

}  // namespace run
