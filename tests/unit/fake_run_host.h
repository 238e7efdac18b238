#pragma once

// The ports of a run, each faked on its own for the unit tests, a host that
// bundles them with a clock turned by hand, and a fixture with the handlers
// on such a host.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "load_run.h"

namespace run {

// What a failing check shows.
inline void PrintTo(const Progress& progress, std::ostream* out) {
  *out << "{state " << static_cast<int>(progress.state) << ", " << progress.doneMs << " of "
       << progress.totalMs << " ms}";
}

}  // namespace run

namespace runtest {

using run::Kernel;

// The memory load as a test chooses it: the total asked for in megabytes
// (nothing: what is free), and the set.
struct MemoryChoice {
  std::optional<std::uint64_t> megabytes;
  std::optional<vectorset::Set> set = {};
  // Under load, heated by the vector load in this set.
  std::optional<vectorset::Set> heat = {};
};

// The clock, turned by hand, and the timers.
struct FakeTimers : run::Timers {
  ticks::Tick now = 0;
  // Added to the clock by every reading after the first one of a tick, to
  // model time passing inside the tick itself.
  ticks::Tick readingCost = 0;
  bool timerOn = false;
  bool starterOn = false;
  // The extra ticks asked for, each as the clock it is due at. One timer:
  // a new one replaces the one still due.
  std::vector<ticks::Tick> extraTicks;
  // The late look after a run's end, as the clock it is due at; one timer.
  std::optional<ticks::Tick> lateLook;

  ticks::Tick TickCount() override {
    const ticks::Tick reading = now;
    now += readingCost;
    return reading;
  }
  void SetTimerOn(bool on) override { timerOn = on; }
  void SetKernelStarterOn(bool on) override { starterOn = on; }
  void TickIn(std::uint32_t ms) override { extraTicks = {now + ms}; }
  void LateLookIn(std::uint32_t ms) override { lateLook = now + ms; }
};

// What the user chose.
struct FakeChoices : run::Choices {
  std::int32_t minutes = 1;
  bool dual = false;
  run::LoadMode mode = run::LoadMode::OneOrTwo;
  std::optional<vectorset::Set> vector;  // the vector load chosen, in this set
  std::optional<vectorset::Set> fft;     // the FFT load chosen, in this set
  std::optional<MemoryChoice> memory;    // the memory load chosen
  std::optional<vectorset::Set> mix;     // the application mix chosen, at most in this set
  std::vector<std::uint32_t> cores;      // to test core by core; empty: every core
  bool loadChanges = false;
  bool around = false;  // core by core with the load around
  std::optional<run::Resumption> resume;

  std::int32_t Minutes() override { return minutes; }
  bool DualChecked() override { return dual; }
  run::LoadMode Mode() override { return mode; }
  // The memory load before the mix before the FFT load before the vector
  // load, as the window has only one of them chosen.
  run::Load ChosenLoad() override {
    if (memory) {
      return run::MemoryLoad{
          memory->set,
          memory->megabytes ? std::optional(*memory->megabytes * run::kMegabyte) : std::nullopt,
          false, memory->heat.has_value(), memory->heat};
    }
    if (mix) return run::MixLoad{mix};
    if (fft) return run::FftLoad{fft};
    if (vector) return run::VectorLoad{vector};
    return run::SieveLoad{};
  }
  std::vector<std::uint32_t> CoresToTest() override { return cores; }
  bool LoadChanges() override { return loadChanges; }
  bool LoadAround() override { return around; }
  std::optional<run::Resumption> Resume() override { return resume; }
};

// The PC: its processors, its RAM as Windows tells it, each CPU's APIC ID.
struct FakePc : run::Pc {
  processors::Machine machine;
  run::MemoryStatus ram;
  std::vector<std::uint32_t> apicIds;

  processors::Machine Processors() override { return machine; }
  run::MemoryStatus RamNow() override { return ram; }
  std::vector<std::uint32_t> ApicIds() override { return apicIds; }
};

// The kernel processes, ending, computing and telling as a test sets them,
// by the clock of `timers`.
struct FakeKernels : run::Kernels {
  const FakeTimers* timers = nullptr;  // not owned

  std::vector<std::pair<Kernel, std::int32_t>> started;
  // Every start as planned: its file, CPU and set; and whether it was held.
  std::vector<run::PlannedKernel> startedAs;
  std::vector<bool> startedHeld;
  // The CPU each bound kernel was bound to, and its file, in the order started.
  std::vector<processors::LogicalCpu> boundTo;
  std::vector<std::wstring> boundFiles;
  std::vector<Kernel> terminated;
  // Kernels that cannot be started, and why.
  std::map<Kernel, run::StartError> startErrors;
  // Kernels that end by themselves: at which reading of the clock, with which code.
  struct Exit {
    ticks::Tick at;
    std::uint32_t code;
  };
  std::map<Kernel, Exit> exits;
  // The same for the process of a kernel's nth start (counted from 0 over
  // every kernel), where a kernel's number is started more than once.
  std::map<std::size_t, Exit> exitsOfStart;
  // The start of each kernel's current process.
  std::map<Kernel, std::size_t> process;
  // How many starts there had been at each termination.
  std::vector<std::size_t> startsWhenTerminated;
  // The CPU time each kernel has used, as a function of the clock; kernels
  // without one cannot be read.
  std::map<Kernel, std::function<std::uint64_t(ticks::Tick)>> cpuTime;
  // What each kernel says of itself, as a function of the clock; kernels
  // without one say nothing.
  std::map<Kernel, std::function<run::KernelProgress(ticks::Tick)>> progressOf;
  // Each rest and load again, with the clock when it was asked for.
  struct RestAsked {
    Kernel kernel;
    bool rest;
    ticks::Tick at;
    bool operator==(const RestAsked&) const = default;
  };
  std::vector<RestAsked> rests;
  // Each kernel moved to another CPU, and when.
  struct Rebound {
    Kernel kernel;
    std::uint32_t cpu;
    ticks::Tick at;
  };
  std::vector<Rebound> rebinds;

  std::optional<run::StartError> Start(const run::PlannedKernel& planned, std::int32_t m,
                                       bool held) override {
    startedHeld.push_back(held);
    if (planned.cpu) {
      boundTo.push_back(*planned.cpu);
      boundFiles.emplace_back(planned.file);
    }
    startedAs.push_back(planned);
    process[planned.kernel] = started.size();
    started.emplace_back(planned.kernel, m);
    if (const auto error = startErrors.find(planned.kernel); error != startErrors.end()) {
      return error->second;
    }
    return std::nullopt;
  }
  void Terminate(Kernel kernel) override {
    terminated.push_back(kernel);
    startsWhenTerminated.push_back(started.size());
  }
  void Rest(Kernel kernel, bool rest) override { rests.push_back({kernel, rest, timers->now}); }
  void Rebind(Kernel kernel, const processors::LogicalCpu& cpu) override {
    rebinds.push_back({kernel, cpu.index, timers->now});
  }
  std::optional<std::uint32_t> ExitCode(Kernel kernel) override {
    const Exit* exit = nullptr;
    if (const auto byKernel = exits.find(kernel); byKernel != exits.end()) {
      exit = &byKernel->second;
    } else if (const auto current = process.find(kernel); current != process.end()) {
      const auto byStart = exitsOfStart.find(current->second);
      if (byStart != exitsOfStart.end()) exit = &byStart->second;
    }
    if (exit == nullptr || timers->now < exit->at) return std::nullopt;
    return exit->code;
  }
  std::optional<std::uint64_t> CpuTimeMs(Kernel kernel) override {
    const auto time = cpuTime.find(kernel);
    if (time == cpuTime.end()) return std::nullopt;
    return time->second(timers->now);
  }
  std::optional<run::KernelProgress> ProgressOf(Kernel kernel) override {
    const auto said = progressOf.find(kernel);
    if (said == progressOf.end()) return std::nullopt;
    return said->second(timers->now);
  }
};

// The System log's hardware error events as they come, by the clock of
// `timers`; nothing: the log cannot be read.
struct FakeErrorLog : run::ErrorLog {
  const FakeTimers* timers = nullptr;  // not owned
  std::optional<std::vector<hwerrors::Event>> hardwareErrors = std::vector<hwerrors::Event>{};
  std::map<ticks::Tick, hwerrors::Event> errorsAt;
  std::uint64_t errorsBefore = 0;

  std::optional<std::uint64_t> Newest() override {
    if (!hardwareErrors) return std::nullopt;
    return errorsBefore;
  }
  std::optional<std::vector<hwerrors::Event>> After(std::uint64_t mark) override {
    if (!hardwareErrors) return std::nullopt;
    std::vector<hwerrors::Event> after;
    for (const auto& [at, event] : errorsAt) {
      if (at <= timers->now && event.recordId > mark) after.push_back(event);
    }
    return after;
  }
};

// What the window shows.
struct FakeView : run::View {
  std::vector<std::wstring> states;
  bool running = false;
  std::vector<std::wstring> clocks;  // every text shown, empty ones too
  std::vector<run::Progress> progress;
  int sounds = 0;
  std::vector<std::wstring> errors;
  std::vector<std::wstring> reports;
  // The message boxes shown when each run ended: none may come before it.
  std::vector<std::size_t> errorsWhenEnded;

  void ShowStarted() override {}
  void ShowState(const std::wstring& text) override { states.push_back(text); }
  void SetControlsRunning(bool on) override { running = on; }
  void ShowClock(const std::wstring& text) override { clocks.push_back(text); }
  void ShowProgress(const run::Progress& shown) override { progress.push_back(shown); }
  void PlayDoneSound() override { ++sounds; }
  void ShowEnded(const run::RunEnd& /*end*/) override { errorsWhenEnded.push_back(errors.size()); }
  void ShowError(const std::wstring& message) override { errors.push_back(message); }
  void ShowReport(const std::wstring& message) override { reports.push_back(message); }
};

// The books of the runs.
struct FakeBooks : run::Books {
  struct Began {
    std::int32_t minutes;
    std::size_t cpus;
    bool everyCpu;
    bool operator==(const Began&) const = default;
  };
  std::vector<Began> began;
  std::vector<run::RunShape> shapes;
  struct CoreTest {
    std::uint32_t core;
    std::vector<std::uint32_t> cpus;
    std::uint32_t sinceMs;
    bool operator==(const CoreTest&) const = default;
  };
  std::vector<CoreTest> coresBegun;
  std::vector<std::size_t> stagesBegun;
  std::vector<run::CoreEnd> coresEnded;
  std::vector<std::uint32_t> seen;
  std::vector<std::pair<std::uint32_t, std::optional<double>>> clocksSeen;
  std::vector<std::pair<std::uint32_t, std::vector<run::CoreClockNow>>> coreClocksSeen;
  // What each telling of the cores' parts said, on every CPU.
  std::vector<std::vector<run::CoreEnd>> coresSummed;
  std::vector<run::RunEnd> ended;
  std::vector<bool> endedWatched;
  struct MemoryPoint {
    std::uint32_t elapsedMs;
    double coverage;
    double gigabytesPerSecond;
  };
  std::vector<MemoryPoint> memorySeen;
  struct Word {
    std::uint64_t expected;
    std::uint64_t read;
    std::wstring where;
  };
  std::vector<Word> wrongWords;
  std::vector<run::WrongWordsCounted> wordsCounted;
  struct HardwareEvent {
    std::uint32_t elapsedMs;
    std::wstring what;
    std::optional<std::uint32_t> core;
    std::wstring effect;
  };
  std::vector<HardwareEvent> events;

  void RunStarted(const run::RunShape& shape) override {
    began.push_back({shape.minutes, shape.cpus, shape.mode == run::LoadMode::EveryCpu});
    shapes.push_back(shape);
  }
  void CoreBegan(std::size_t stage, std::uint32_t core, const std::vector<std::uint32_t>& cpus,
                 std::uint32_t sinceMs) override {
    stagesBegun.push_back(stage);
    coresBegun.push_back({core, cpus, sinceMs});
  }
  void CoreEnded(const run::CoreEnd& end) override { coresEnded.push_back(end); }
  void RunSeen(std::uint32_t elapsedMs) override { seen.push_back(elapsedMs); }
  void ClocksSeen(std::uint32_t elapsedMs, std::optional<double> ghz,
                  const std::optional<std::vector<run::CoreClockNow>>& cores) override {
    clocksSeen.emplace_back(elapsedMs, ghz);
    if (cores) coreClocksSeen.emplace_back(elapsedMs, *cores);
  }
  void LoadTold(std::uint32_t elapsedMs, const run::LoadNews& news) override {
    if (const auto* second = std::get_if<run::MemorySecond>(&news)) {
      memorySeen.push_back({elapsedMs, second->coverage, second->gigabytesPerSecond});
    } else if (const auto* word = std::get_if<run::WrongWordFound>(&news)) {
      wrongWords.push_back({word->expected, word->read, word->where});
    } else if (const auto* counted = std::get_if<run::WrongWordsCounted>(&news)) {
      wordsCounted.push_back(*counted);
    }
  }
  void HardwareEventSeen(std::uint32_t elapsedMs, const run::SeenEvent& event) override {
    events.push_back({elapsedMs, event.what, event.core, event.effect});
  }
  void RunEnded(const run::RunEnd& end, bool eventsWatched,
                const std::optional<std::vector<run::CoreEnd>>& cores) override {
    if (cores) coresSummed.push_back(*cores);
    ended.push_back(end);
    endedWatched.push_back(eventsWatched);
  }
};

// Every port at once, the kernels and the log on the same clock, so that a
// test sets and reads them all through one object; a fresh one assigned
// keeps its clock its own.
struct FakeHost : FakeTimers, FakeChoices, FakePc, FakeKernels, FakeErrorLog, FakeView, FakeBooks {
  using Rest = RestAsked;

  FakeHost() { Wire(); }
  FakeHost(const FakeHost& other)
      : FakeTimers(other),
        FakeChoices(other),
        FakePc(other),
        FakeKernels(other),
        FakeErrorLog(other),
        FakeView(other),
        FakeBooks(other) {
    Wire();
  }
  FakeHost& operator=(const FakeHost& other) {
    FakeTimers::operator=(other);
    FakeChoices::operator=(other);
    FakePc::operator=(other);
    FakeKernels::operator=(other);
    FakeErrorLog::operator=(other);
    FakeView::operator=(other);
    FakeBooks::operator=(other);
    Wire();
    return *this;
  }
  ~FakeHost() override = default;

  run::RunPorts Ports() { return {*this, *this, *this, *this, *this, *this, *this}; }

 private:
  void Wire() {
    FakeKernels::timers = this;
    FakeErrorLog::timers = this;
  }
};

class LoadRunTest : public ::testing::Test {
 protected:
  // Start, and every kernel of the first stage started.
  void Start() {
    handlers.btn_startClick();
    while (host.starterOn) handlers.StartMoreKernels();
  }

  // One timer tick, `ms` after the previous one.
  void TickAfter(ticks::Tick ms) {
    host.now += ms;
    handlers.TimerTimer();
  }

  FakeHost host;
  run::LoadRunHandlers handlers{host.Ports()};
};

}  // namespace runtest
