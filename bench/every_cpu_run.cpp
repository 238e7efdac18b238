// The launcher with every CPU loaded: how long the kernels take to start,
// phase by phase, and how long the window went unanswered meanwhile, the
// kernels' CPU share over a whole one-minute run, how the countdown keeps
// time, and how fast Abbruch ends every kernel. Prints the figures; the last
// line is for bench/every_cpu.py. Run under Wine with a display:
// bench/every_cpu.sh

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "KernelChannel.h"
#include "bench_launcher.h"
#include "desktop.h"
#include "harness.h"
#include "load_run.h"
#include "shared_memory.h"

namespace {

using bench::Median;
using harness::Clock;
using harness::milliseconds;

double Seconds(Clock::duration span) { return std::chrono::duration<double>(span).count(); }
double Ms(Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

// How long the window takes to answer a message that asks nothing of it.
double AnswerMs(HWND form) {
  const auto asked = Clock::now();
  DWORD_PTR result = 0;
  ::SendMessageTimeoutW(form, WM_NULL, 0, 0, SMTO_NORMAL, 10'000, &result);
  return Ms(Clock::now() - asked);
}

constexpr wchar_t kKernelTitle[] = L"Quintarel-Calorix III Kernel";

// The system's clock, in ms; processes' creation times are on it too.
double SystemMs(const FILETIME& time) {
  return static_cast<double>(ULARGE_INTEGER{{time.dwLowDateTime, time.dwHighDateTime}}.QuadPart) /
         10'000.0;
}
double NowMs() {
  FILETIME now{};
  ::GetSystemTimePreciseAsFileTime(&now);
  return SystemMs(now);
}
std::optional<double> CreatedMs(DWORD processId) {
  const ui::UniqueKernelHandle process(
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!process || ::GetProcessTimes(process.get(), &created, &exited, &kernel, &user) == FALSE) {
    return std::nullopt;
  }
  // Wine leaves it unset for a process still starting: asked again later.
  const double ms = SystemMs(created);
  if (ms > NowMs()) return std::nullopt;
  return ms;
}

// When each process of `kernel` was created, in ms after `since`; only those
// whose creation Wine already tells.
std::vector<double> CreatedAfter(const std::wstring& kernel, double since) {
  std::vector<double> created;
  for (const DWORD id : harness::ProcessesOf(kernel)) {
    if (const auto at = CreatedMs(id)) created.push_back(*at - since);
  }
  return created;
}

// One kernel started as the launcher starts it, phase by phase: its channel,
// the process created suspended with the channel's handle, put into the job,
// bound to its CPU and resumed, the kernel's start until it attaches to the
// channel, and its first pass. Beside it a program that does nothing and one
// that only creates a hidden window, to tell what starting costs here
// whatever the program; returns the median creation of the one that does
// nothing.
double StartPhases(const std::wstring& kernelPath, const std::wstring& barePath,
                   const std::wstring& windowPath) {
  constexpr int kRounds = 10;
  const ui::UniqueKernelHandle job(::CreateJobObjectW(nullptr, nullptr));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  ::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits));
  std::vector<double> channel, create, bind, attach, firstPass, bareCreate, bareEnded, windowEnded;
  for (int round = 0; round < kRounds; ++round) {
    const double t0 = NowMs();
    const auto memory = ui::SharedMemory::Create(sizeof(kernel::Channel));
    if (!memory) return 0;
    auto* view = static_cast<kernel::Channel*>(memory->View());
    view->head.magic = kernel::Channel::kMagic;
    view->head.version = kernel::Channel::kVersion;
    memory->Inheritable(true);
    ::SetEnvironmentVariableW(kernel::kChannelVariable, memory->HandleValue().c_str());
    const double t1 = NowMs();
    std::wstring commandLine = run::KernelCommandLine(kernelPath, 1, std::nullopt, std::nullopt);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION created{};
    const BOOL made = ::CreateProcessW(kernelPath.c_str(), commandLine.data(), nullptr, nullptr,
                                       TRUE, NORMAL_PRIORITY_CLASS | CREATE_SUSPENDED, nullptr,
                                       nullptr, &startup, &created);
    const double t2 = NowMs();
    ::SetEnvironmentVariableW(kernel::kChannelVariable, nullptr);
    memory->Inheritable(false);
    if (made == FALSE) return 0;
    const ui::UniqueKernelHandle process(created.hProcess);
    const ui::UniqueKernelHandle thread(created.hThread);
    GROUP_AFFINITY affinity{};
    affinity.Mask = KAFFINITY{1} << (static_cast<DWORD>(round) % ::GetActiveProcessorCount(0));
    ::AssignProcessToJobObject(job.get(), process.get());
    ::SetThreadGroupAffinity(thread.get(), &affinity, nullptr);
    ::ResumeThread(thread.get());
    const double t3 = NowMs();
    harness::WaitUntil([&] { return kernel::Read(view->head.attached) != 0; }, milliseconds(5000),
                       milliseconds(0));
    const double t4 = NowMs();
    harness::WaitUntil([&] { return kernel::Read(view->head.passes) != 0; }, milliseconds(5000),
                       milliseconds(0));
    const double t5 = NowMs();
    ::TerminateProcess(process.get(), 1);
    ::WaitForSingleObject(process.get(), 5000);
    channel.push_back(t1 - t0);
    create.push_back(t2 - t1);
    bind.push_back(t3 - t2);
    attach.push_back(t4 - t3);
    firstPass.push_back(t5 - t4);

    const double b0 = NowMs();
    auto bare = harness::Process::Start(barePath, L"");
    const double b1 = NowMs();
    if (!bare) return 0;
    bare->WaitForExit(milliseconds(5000));
    bareCreate.push_back(b1 - b0);
    bareEnded.push_back(NowMs() - b1);
    auto windowed = harness::Process::Start(windowPath, L"");
    const double w0 = NowMs();
    if (!windowed) return 0;
    windowed->WaitForExit(milliseconds(5000));
    windowEnded.push_back(NowMs() - w0);
  }
  std::printf(
      "A kernel's start as the launcher starts it, phase by phase (median of %d):\n"
      "  channel %.1f ms, process creation %.1f ms, job, binding and resume %.1f ms,\n"
      "  the kernel's own start until it attaches %.0f ms, its first pass %.1f ms\n"
      "  beside it, a program that does nothing: its creation %.1f ms, its start and end %.0f "
      "ms;\n"
      "  one that creates a hidden window and ends: its start and end %.0f ms\n",
      kRounds, Median(channel), Median(create), Median(bind), Median(attach), Median(firstPass),
      Median(bareCreate), Median(bareEnded), Median(windowEnded));
  return Median(bareCreate);
}

// How many kernels' hidden windows there are: a kernel creates its window
// last before its first pass.
std::size_t KernelWindows() {
  std::size_t count = 0;
  for (HWND window = ::FindWindowExW(nullptr, nullptr, nullptr, kKernelTitle); window != nullptr;
       window = ::FindWindowExW(nullptr, window, nullptr, kKernelTitle)) {
    ++count;
  }
  return count;
}

// The launcher's Start on every CPU, from outside: when each kernel's process
// was created (the system's own record, read afterwards), and when the last
// kernel's window showed up, looked for every 5 ms: a closer look would take
// CPU time from the start it measures.
// `bareCreation`: what creating a program that does nothing takes here, the
// part of each kernel's start that no launcher can save.
void StartFromOutside(const harness::ProgramFolder& folder, const std::wstring& kernel,
                      std::size_t cpus, double bareCreation) {
  constexpr int kRounds = 5;
  std::vector<double> allCreated, firstCreated, allComputing, clicks;
  for (int round = 0; round < kRounds; ++round) {
    auto launcher = bench::OpenLauncher(folder, L"/alle");
    if (!launcher) return;
    const double clicked = NowMs();
    desktop::Ask(launcher->start, BM_CLICK, 0, 0);
    clicks.push_back(NowMs() - clicked);
    harness::WaitUntil([&] { return KernelWindows() == cpus; }, milliseconds(10'000),
                       milliseconds(5));
    const double computing = NowMs() - clicked;
    const std::vector<double> created = CreatedAfter(kernel, clicked);
    desktop::Ask(launcher->stop, BM_CLICK, 0, 0);
    harness::WaitUntil([&] { return harness::ProcessesOf(kernel).empty(); }, milliseconds(10'000),
                       milliseconds(20));
    if (created.size() != cpus || KernelWindows() != 0) continue;
    allCreated.push_back(*std::max_element(created.begin(), created.end()));
    firstCreated.push_back(*std::min_element(created.begin(), created.end()));
    allComputing.push_back(computing);
  }
  if (allCreated.empty()) return;
  const double n = static_cast<double>(cpus);
  std::printf(
      "Start on every CPU, from outside (median of %zu runs):\n"
      "  the click returned after %.0f ms; the first kernel process created %.0f ms after Start, "
      "all %zu %.0f ms after Start (%.1f ms a kernel)\n"
      "  beyond creating a program that does nothing (%.1f ms here): %.1f ms a kernel\n"
      "  all %zu kernels computing (their windows there, the first pass follows at once) %.0f "
      "ms after Start\n",
      allCreated.size(), Median(clicks), Median(firstCreated), cpus, Median(allCreated),
      Median(allCreated) / n, bareCreation, Median(allCreated) / n - bareCreation, cpus,
      Median(allComputing));
}

// User plus system time of a Unix process so far, in seconds.
std::optional<double> CpuSecondsOf(int pid) {
  const auto time = harness::UnixCpuTime(pid);
  if (!time) return std::nullopt;
  return static_cast<double>(time->count()) / 1000.0;
}

}  // namespace

// With --start it measures the start only (seconds instead of minutes).
int main(int argc, char** argv) {
  const harness::ProgramFolder folder(L"calorix bench every cpu",
                                      {L"calorix3.exe", L"vorlak1.exe", L"vorlak2.exe"});
  const std::wstring kernel = folder.Path() + L"vorlak1.exe";
  const std::size_t cpus = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  std::printf("Every CPU: %zu logical CPUs\n", cpus);

  // 0. The start, phase by phase: from outside and as the launcher does it.
  const double bareCreation =
      StartPhases(harness::BinDir() + L"vorlak1.exe", harness::BinDir() + L"bare_program.exe",
                  harness::BinDir() + L"bare_window.exe");
  StartFromOutside(folder, kernel, cpus, bareCreation);
  if (argc > 1 && std::string(argv[1]) == "--start") return 0;

  // 1. CPU share over a whole one-minute run, with nothing asking the
  //    launcher anything: each kernel's CPU time read twice from /proc, once
  //    all kernels run and again near the end.
  double kernelCpus = 0;
  {
    auto launcher = bench::OpenLauncher(folder, L"/alle");
    if (!launcher) return 1;
    const auto started = Clock::now();
    const auto launcherCpuBefore = launcher->process.CpuTime();
    desktop::Ask(launcher->start, BM_CLICK, 0, 0);
    harness::WaitUntil([&] { return harness::UnixProcessesOf(kernel).size() == cpus; },
                       milliseconds(60'000), milliseconds(100));
    const auto sample = [&] {
      std::map<int, std::pair<Clock::time_point, double>> seconds;
      for (const auto& unix : harness::UnixProcessesOf(kernel)) {
        if (const auto cpu = CpuSecondsOf(unix.pid)) seconds[unix.pid] = {Clock::now(), *cpu};
      }
      return seconds;
    };
    const auto first = sample();
    std::this_thread::sleep_until(started + milliseconds(58'000));
    const auto last = sample();
    // The launcher's own share: its ticks read every kernel's exit code and
    // CPU time each second.
    const auto launcherCpuAfter = launcher->process.CpuTime();
    if (launcherCpuBefore && launcherCpuAfter) {
      const double seconds =
          static_cast<double>((*launcherCpuAfter - *launcherCpuBefore).count()) / 1000.0;
      std::printf("The launcher's own CPU during the run on every CPU: %.3f s in %.1f s, %.2f%%\n",
                  seconds, Seconds(Clock::now() - started),
                  100.0 * seconds / Seconds(Clock::now() - started));
    }
    for (const auto& [pid, at] : last) {
      const auto was = first.find(pid);
      if (was == first.end()) continue;
      kernelCpus += (at.second - was->second.second) / Seconds(at.first - was->second.first);
    }
    std::printf(
        "CPU share of a 1-minute run on every CPU, from second %.1f to 58: %zu kernels, %.3f "
        "CPUs (%.2f%% of %zu)\n",
        first.empty() ? 0.0 : Seconds(first.begin()->second.first - started), last.size(),
        kernelCpus, 100.0 * kernelCpus / static_cast<double>(cpus), cpus);
    harness::WaitUntil([&] { return harness::ProcessesOf(kernel).empty(); }, milliseconds(20'000),
                       milliseconds(200));
  }

  // 2. Timing with every CPU loaded: how the kernels start and how long the
  //    window takes to answer meanwhile, the countdown and "Beendet".
  {
    auto launcher = bench::OpenLauncher(folder, L"/alle");
    if (!launcher) return 1;
    const HANDLE process = launcher->process.Handle();
    bench::Countdown countdown(desktop::StatusPanelText(process, launcher->statusBar, 1));
    double longestUnanswered = 0;
    double longestUnansweredAt = 0;  // seconds after Start
    double longestUnansweredStarting = 0;
    double allStartedAfter = 0;

    const auto started = Clock::now();
    const double clicked = NowMs();
    desktop::Ask(launcher->start, BM_CLICK, 0, 0);
    const double clickMs = Ms(Clock::now() - started);
    while (!countdown.Ended() && Clock::now() - started < milliseconds(75'000)) {
      const auto asked = Clock::now();
      const double answer = AnswerMs(launcher->form);
      if (answer > longestUnanswered) {
        longestUnanswered = answer;
        longestUnansweredAt = Seconds(asked - started);
      }
      const auto now = Clock::now();
      if (allStartedAfter == 0) {
        longestUnansweredStarting = std::max(longestUnansweredStarting, answer);
        // When the last was created, as the system recorded it: the loop
        // comes round only every few ms.
        if (const auto created = CreatedAfter(kernel, clicked); created.size() == cpus) {
          allStartedAfter = *std::max_element(created.begin(), created.end()) / 1000.0;
        }
      }
      countdown.See(desktop::StatusPanelText(process, launcher->statusBar, 1),
                    Seconds(now - started));
      std::this_thread::sleep_for(milliseconds(5));
    }
    const auto& offsets = countdown.offsets;
    if (offsets.empty()) return 1;
    const auto [low, high] = std::minmax_element(offsets.begin(), offsets.end());
    std::printf(
        "Timing of a 1-minute run on every CPU:\n"
        "  the Start click returned after %.0f ms; all %zu kernel processes created %.3f s after "
        "Start (%.1f ms a kernel)\n"
        "  longest the window took to answer: %.0f ms while the kernels were created, %.0f ms in "
        "all (asked %.3f s after Start)\n"
        "  countdown: %zu texts, each %.0f to %.0f ms after its second, drift %+.0f ms\n"
        "  \"Beendet\" %.3f s after Start\n",
        clickMs, cpus, allStartedAfter, 1000.0 * allStartedAfter / static_cast<double>(cpus),
        longestUnansweredStarting, longestUnanswered, longestUnansweredAt, offsets.size(), *low,
        *high, offsets.back() - offsets.front(), countdown.endedAfter);
    harness::WaitUntil([&] { return harness::ProcessesOf(kernel).empty(); }, milliseconds(20'000),
                       milliseconds(200));
  }

  // 3. Abbruch with every CPU loaded: until no kernel is left.
  {
    auto launcher = bench::OpenLauncher(folder, L"/alle");
    if (!launcher) return 1;
    desktop::Ask(launcher->start, BM_CLICK, 0, 0);
    harness::WaitUntil([&] { return harness::ProcessesOf(kernel).size() == cpus; },
                       milliseconds(60'000));
    std::this_thread::sleep_for(milliseconds(3000));
    const auto pressed = Clock::now();
    desktop::Ask(launcher->stop, BM_CLICK, 0, 0);
    const double returned = Ms(Clock::now() - pressed);
    harness::WaitUntil([&] { return harness::ProcessesOf(kernel).empty(); }, milliseconds(10'000),
                       milliseconds(2));
    std::printf(
        "Abbruch on every CPU: the click returned after %.0f ms, no kernel left after %.0f ms\n",
        returned, Ms(Clock::now() - pressed));
  }
  std::printf("kernel CPUs: %.4f\n", kernelCpus);
  return 0;
}
