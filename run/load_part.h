#pragma once

// A load's part of a run: everything in a run that differs by load, behind
// one interface chosen once from the plan (PartOf), as a table of functions
// is filled once from what the CPU offers. The stage loop (load_run.h) calls
// it without asking which load it is; a new load is a kernel program, an
// alternative of Load and a file with its part. Portable: no platform
// headers.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clock_watch.h"
#include "hardware_errors.h"
#include "kernel_progress.h"
#include "run_failure.h"
#include "run_plan.h"
#include "run_ports.h"

namespace run {

class LoadPart {
 public:
  virtual ~LoadPart() = default;

  // A stage of the run began: what the load keeps of a stage goes.
  virtual void StageBegan() {}
  // What kernel `kernel` (from 0) of the stage said `stageMs` into it.
  virtual void Seen(std::size_t /*kernel*/, std::uint32_t /*stageMs*/,
                    const KernelProgress& /*progress*/) {}
  // Whether the hint panel and the books follow the run's clock; the memory
  // load shows what it checked instead.
  [[nodiscard]] virtual bool FollowsClock() const { return true; }
  // What the hint panel shows `stageMs` into the stage, given the clock now
  // as the window says it ("Takt 4,71 GHz"; empty before a reading).
  [[nodiscard]] virtual std::wstring Shown(const std::wstring& clock,
                                           std::uint32_t /*stageMs*/) const {
    return clock;
  }
  // What it tells the books each second, `stageMs` into the stage and
  // `runMs` into the run.
  virtual void TellBooks(Books& /*books*/, std::uint32_t /*runMs*/, std::uint32_t /*stageMs*/) {}
  // Whether a kernel that said `told` (or nothing yet) still sets up.
  [[nodiscard]] virtual bool SettingUp(const std::optional<KernelProgress>& told) const {
    return told && told->settingUp;
  }
  // Why `kernel`, still setting up `stageMs` into its stage, fails the run.
  [[nodiscard]] virtual RunFailure SetUpFailure(const PlannedKernel& kernel,
                                                std::uint32_t stageMs) const;
  // Why `kernel`, which ended with `exitCode` `stageMs` into its stage having
  // said `told` last, fails its run or its core, where the load has its
  // own word for it (a failed check, a wrong word); it may tell the books
  // what it found. Nothing: the exit code says it (KernelEndedFailure).
  virtual std::optional<RunFailure> Ended(const PlannedKernel& kernel, std::uint32_t stageMs,
                                          std::uint32_t exitCode,
                                          const std::optional<KernelProgress>& told, Books& books);
  // At the end of the run's time: the kernel of the stage (from 0) that did
  // not do its load's share, and why; nothing where every kernel did.
  struct Lagging {
    std::size_t kernel = 0;
    RunFailure failure;
  };
  [[nodiscard]] virtual std::optional<Lagging> AtTimeUp(const Stage& /*stage*/,
                                                        std::int32_t /*minutes*/) const {
    return std::nullopt;
  }
  // The time into the stage now, read only where a load needs it.
  using StageClock = std::function<std::uint32_t()>;
  // What the end of a run that ran its time says of the load after the
  // clock's note ("FFT-Last: 14,3 GFLOP/s je CPU, Längen …."); empty where
  // nothing.
  [[nodiscard]] virtual std::wstring EndFigures(const ClockWatch& /*clocks*/,
                                                const StageClock& /*stageMs*/) const {
    return {};
  }
  // What a core's turn did, core by core, as its line says it ("14,3 GFLOP/s
  // je CPU, Längen …"); empty for the sieve.
  [[nodiscard]] virtual std::wstring TurnFigures(const ClockWatch& clocks) const;
  // On every CPU: what a core's kernels (of the stage, from 0) did, as its
  // row says it; the run stopped `stageMs` into the stage.
  [[nodiscard]] virtual std::wstring CoreFigures(const ClockWatch& clocks,
                                                 const std::vector<std::size_t>& kernels,
                                                 std::uint32_t stageMs) const;
  // What a core's turn and, on every CPU, a core's kernels did as numbers
  // (load_figures.h): every load's checked passes a second, the GFLOP/s of
  // the loads that count them, and what a load adds of its own.
  [[nodiscard]] virtual Figures TurnValues(const ClockWatch& clocks) const;
  [[nodiscard]] virtual Figures CoreValues(const ClockWatch& clocks,
                                           const std::vector<std::size_t>& kernels,
                                           std::uint32_t stageMs) const;
  // What a run that stopped had done, for the message of a failed or an
  // aborted run; empty where the load has nothing to say of it.
  [[nodiscard]] virtual std::wstring Done(const StageClock& /*stageMs*/) const { return {}; }
  // What the hardware's error events fail in a run of this load in `mode`.
  [[nodiscard]] virtual hwerrors::Load ErrorLoad(LoadMode mode) const;
};

// The part of the load `plan` runs.
std::unique_ptr<LoadPart> PartOf(const RunPlan& plan);

// Each load's own, in its file: the sieve and the vector load
// (sieve_load.cpp), the FFT load (fft_load.cpp), the memory load
// (memory_load.cpp), the application mix (mix_load.cpp).
std::unique_ptr<LoadPart> SievePart();
std::unique_ptr<LoadPart> VectorPart();
std::unique_ptr<LoadPart> FftPart();
std::unique_ptr<LoadPart> MemoryPart(const RunPlan& plan);
std::unique_ptr<LoadPart> MixPart();

}  // namespace run
