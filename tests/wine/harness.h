#pragma once

// Helpers for tests that drive the real programs from outside, as a user (or
// a screen reader) would: start and stop processes, find their windows.

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "handle.h"

namespace harness {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The folder of the test program, ending with a backslash; the programs
// under test are built into the same folder.
std::wstring BinDir();

// A started process; killed and closed when the object goes away.
class Process {
 public:
  // Starts `exe` (a full path) with `arguments` after its quoted path.
  static std::optional<Process> Start(const std::wstring& exe, const std::wstring& arguments);
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  [[nodiscard]] DWORD Id() const { return info_.dwProcessId; }
  [[nodiscard]] HANDLE Handle() const { return info_.hProcess; }
  [[nodiscard]] bool Running() const;
  bool WaitForExit(milliseconds timeout) const;
  void Kill() const;
  // CPU time (user plus system) the process has used so far, as Linux
  // accounts it for the Unix process that runs it under Wine; nothing when
  // that process cannot be found. (Wine's GetProcessTimes reports only a
  // small part of a busy process's time.)
  [[nodiscard]] std::optional<milliseconds> CpuTime() const;

 private:
  Process() = default;
  // Kills the process if it still runs, then closes its handles.
  void Close();
  PROCESS_INFORMATION info_{};
  std::wstring exe_;
  std::wstring arguments_;
};

// A Unix process that runs a Windows program under Wine, as Linux sees it.
struct UnixProcess {
  struct Thread {
    int id = 0;             // the first thread's is the process's
    std::vector<int> cpus;  // the CPUs Linux lets it run on
  };
  int pid = 0;
  std::vector<Thread> threads;
  // Its arguments after the program, as Linux shows them, split by blanks.
  std::wstring arguments;
};
// Share of one CPU that `process` used while `during` ran; -1 where its
// CPU time could not be read.
double CpuShareWhile(const Process& process, const std::function<void()>& during);
// The live Unix processes that run this program file (a full path).
std::vector<UnixProcess> UnixProcessesOf(const std::wstring& exePath);
// The CPU time a Unix process has used so far, as CpuTime counts it; it
// stays readable until the process's parent has reaped it.
std::optional<milliseconds> UnixCpuTime(int pid);
// The same, and whether the process still runs; nothing once it is gone.
// Two small file reads: cheap enough to look many times a second.
struct UnixCpu {
  milliseconds used{0};
  bool running = false;  // not ended (a zombie waiting for its parent)
  // How long its first thread has run or waited to run, ready to: the load
  // it made, whatever share of the CPU the machine's other programs left it.
  milliseconds wanted{0};
};
std::optional<UnixCpu> UnixCpuOf(int pid);
// The same, read again and again at less cost still: the files stay open
// and are read from their start, which needs no round trip to the Wine
// server, so that a busy Wine server does not delay the looks.
class UnixCpuReader {
 public:
  explicit UnixCpuReader(int pid);
  [[nodiscard]] std::optional<UnixCpu> Read() const;

 private:
  ui::UniqueKernelHandle stat_;
  ui::UniqueKernelHandle schedstat_;
};

// The CPUs Linux lets a Unix process's first thread run on; nothing once
// it is gone. One small file read.
std::optional<std::vector<int>> UnixCpusOf(int pid);

// Looks for the Unix processes of some program files again and again, at
// little cost however many processes the machine runs: a process's command
// line is read only while it is young (a process is born a copy of its
// parent and becomes its own program a moment later) or while it runs one
// of the files; of the others, a look reads only the list of pids.
class UnixProcessFinder {
 public:
  explicit UnixProcessFinder(std::vector<std::wstring> exePaths) : exePaths_(std::move(exePaths)) {}
  struct Found {
    int pid = 0;
    std::size_t file = 0;  // its program file's place in the list
  };
  // The live processes that run one of the files.
  std::vector<Found> Look();

 private:
  std::vector<std::wstring> exePaths_;
  std::map<int, Clock::time_point> young_;  // when first seen
  std::set<int> settled_;                   // runs none of the files
};

// Polls `condition` every few milliseconds until it holds or `timeout` passes.
bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout,
               milliseconds step = milliseconds(10));

// Top-level windows (shown or hidden) that belong to a process.
std::vector<HWND> TopLevelWindowsOf(DWORD processId);
bool AnyVisibleWindowOf(DWORD processId);
// The process's top-level window with this title, shown or hidden, or nullptr.
HWND WindowOf(DWORD processId, const std::wstring& title);

// How many handles a process holds, as the system's handle table tells
// (Wine answers GetProcessHandleCount for other processes with 0).
std::optional<size_t> HandleCountOf(DWORD processId);

// Ids of the running processes started from this program file (a full path).
std::vector<DWORD> ProcessesOf(const std::wstring& exePath);
// The one CPU (of group 0) the first thread of a process is bound to, as
// Windows tells another program; -1 if it is not bound to exactly one.
int BoundCpuOf(DWORD processId);
// The full paths of the modules (the program and its DLLs) loaded in a process.
std::vector<std::wstring> ModulesOf(DWORD processId);
// Kills every process started from a program file in `folder`.
void KillProcessesIn(const std::wstring& folder);

// A folder of its own under the temporary folder, holding copies of some of
// the built programs; processes started from it are killed and the folder
// removed when the object goes away.
class ProgramFolder {
 public:
  // The programs are copied from `from` (a folder ending with a backslash).
  ProgramFolder(const std::wstring& name, const std::vector<std::wstring>& programs,
                const std::wstring& from = BinDir());
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;
  ~ProgramFolder();
  [[nodiscard]] const std::wstring& Path() const { return path_; }  // ends with a backslash

 private:
  std::wstring path_;
};

std::wstring WindowText(HWND hwnd);

// The physical cores as Windows lists them, each with the logical CPUs of
// processor group 0 that it runs, lowest first. Cores are numbered as the
// launcher numbers them when the cores come in the order of their CPUs, as
// they do on every machine here.
std::vector<std::vector<int>> CoreCpus();

// Where launchers keep the records of their runs in progress (ending with a
// backslash), and the records there now, by their full paths.
std::wstring RunRecordFolder();
std::vector<std::wstring> RunRecords();
// Removes every record there: runs cut off by an earlier test (its launcher
// killed on purpose, or when the test ended) are no later test's business.
void ForgetInterruptedRuns();

// A file's bytes as they are; empty where it cannot be read.
std::string FileBytes(const std::filesystem::path& file);

// An environment variable of this process; empty when it is not set.
std::wstring Environment(const wchar_t* name);

}  // namespace harness
