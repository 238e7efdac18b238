/*
 * Starts, watches and cleans up processes for tests that run under Wine. Processes are seen from
 * two sides: through the Windows API, by Windows process ID, and through Linux's /proc, by Unix
 * pid. The two numbers are unrelated, so the /proc side finds a program by its command line, for
 * which Process keeps the path and arguments it was started with. Processes come and go during a
 * search, so a file or handle that cannot be opened mostly means an empty result or a skipped
 * entry. Process and ProgramFolder end what is still running when they are destroyed.
 */
#include "harness.h"

#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string_view>
#include <thread>
#include <utility>

#include "text.h"

namespace harness {

std::wstring BinDir() {
  std::wstring path(MAX_PATH * 4, L'\0');
  const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::optional<Process> Process::Start(const std::wstring& exe, const std::wstring& arguments) {
  // The quotes keep a path with spaces together as the first argument.
  std::wstring commandLine = L"\"" + exe + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  Process process;
  process.exe_ = exe;
  process.arguments_ = arguments;
  // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
  // constant.
  if (::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, &startup, &process.info_) == FALSE) {
    return std::nullopt;
  }
  return process;
}

Process::Process(Process&& other) noexcept
    : info_(other.info_), exe_(std::move(other.exe_)), arguments_(std::move(other.arguments_)) {
  // Leaves the source without handles; otherwise its destructor would end the process that has
  // just moved here.
  other.info_ = {};
}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    // Assigning over a process that still runs ends it first.
    Close();
    info_ = std::exchange(other.info_, {});
    exe_ = std::move(other.exe_);
    arguments_ = std::move(other.arguments_);
  }
  return *this;
}

Process::~Process() { Close(); }

void Process::Close() {
  // Also the state after a move or an earlier Close. It has to be checked first: a wait on a null
  // handle fails, and Running would take that for a running process.
  if (info_.hProcess == nullptr) return;
  if (Running()) {
    Kill();
    // Termination is only requested by Kill and finishes later. Until then the program's file is
    // in use and cannot be deleted.
    WaitForExit(milliseconds(5000));
  }
  ::CloseHandle(info_.hThread);
  ::CloseHandle(info_.hProcess);
  info_ = {};
}

bool Process::Running() const { return !WaitForExit(milliseconds(0)); }

bool Process::WaitForExit(milliseconds timeout) const {
  // A timeout of 0 merely looks, which is how Running uses it.
  return ::WaitForSingleObject(info_.hProcess, static_cast<DWORD>(timeout.count())) ==
         WAIT_OBJECT_0;
}

void Process::Kill() const { ::TerminateProcess(info_.hProcess, 1); }

namespace {

// Reads until the end and not by size, since files in /proc report a size of 0. A file that cannot
// be opened gives an empty string, as happens when its process has just ended.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// A file of a Unix process in the Linux /proc, which Wine shows as Z:\proc.
std::string ProcFile(int pid, std::string_view name) {
  return "Z:\\proc\\" + std::to_string(pid) + "\\" + std::string(name);
}

// Calls `visit` with the pid of every Unix process, until it returns false.
void ForEachUnixPid(const std::function<bool(int pid)>& visit) {
  WIN32_FIND_DATAW entry{};
  const HANDLE find = ::FindFirstFileW(L"Z:\\proc\\*", &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    // Process folders have numeric names; others, such as "self", are passed over.
    if (entry.cFileName[0] < L'0' || entry.cFileName[0] > L'9') continue;
    if (!visit(std::stoi(ui::Narrow(entry.cFileName)))) break;
  } while (::FindNextFileW(find, &entry) != FALSE);
  ::FindClose(find);
}

// Calls `visit` with the folder (as Z:\proc\<pid>) and the command line
// of every Unix process, until it returns false. Wine puts the Windows
// command line into the Unix process's argv, one argument per field.
void ForEachUnixProcess(
    const std::function<bool(const std::string& dir, const std::string& cmdline)>& visit) {
  ForEachUnixPid([&](int pid) {
    const std::string dir = "Z:\\proc\\" + std::to_string(pid);
    return visit(dir, ReadWholeFile(dir + "\\cmdline"));
  });
}

// Whether a Unix process's command line runs this program file (a full path).
bool RunsProgram(const std::string& cmdline, const std::wstring& exePath) {
  // The command line's fields end in NUL, so the first one is the program.
  const std::wstring program = ui::Widen(cmdline.substr(0, cmdline.find('\0')));
  return ::CompareStringOrdinal(program.c_str(), -1, exePath.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The numbers of a Linux CPU list such as "0-3,6".
std::vector<int> CpuList(const std::string& text) {
  std::vector<int> cpus;
  std::istringstream ranges(text);
  for (std::string range; std::getline(ranges, range, ',');) {
    const auto dash = range.find('-');
    // For "0-3,6" the first range gives 0 to 3. The second has no dash, so substr takes all of it
    // and 6 is both first and last.
    const int first = std::stoi(range.substr(0, dash));
    const int last = dash == std::string::npos ? first : std::stoi(range.substr(dash + 1));
    for (int cpu = first; cpu <= last; ++cpu) cpus.push_back(cpu);
  }
  return cpus;
}

// The CPUs a thread's status file lets it run on.
std::optional<std::vector<int>> CpusAllowed(const std::string& status) {
  constexpr std::string_view kField = "Cpus_allowed_list:\t";
  const auto allowed = status.find(kField);
  if (allowed == std::string::npos) return std::nullopt;
  const auto begin = allowed + kField.size();
  // The list ends with its line. For a last line without a line break, the count is large enough
  // to take the rest.
  return CpuList(status.substr(begin, status.find('\n', begin) - begin));
}

}  // namespace

// Rebuilds the command line as /proc shows it and takes the first process that begins with it. Two
// processes started with the same path and arguments are therefore not told apart.
std::optional<milliseconds> Process::CpuTime() const {
  std::string wanted = ui::Narrow(exe_);
  std::wistringstream split(arguments_);
  // Arguments are split at white space: "-1 64" becomes two fields after the program, "-1" and
  // "64".
  for (std::wstring argument; split >> argument;) wanted += '\0' + ui::Narrow(argument);
  // The closing NUL keeps "-1" from matching a process started with "-10".
  wanted += '\0';

  std::optional<milliseconds> result;
  ForEachUnixProcess([&](const std::string& dir, const std::string& cmdline) {
    if (!cmdline.starts_with(wanted)) return true;
    result = UnixCpuTime(std::stoi(dir.substr(dir.rfind('\\') + 1)));
    return false;
  });
  return result;
}

// CPU time used per wall time while `during` runs. Two busy threads that use 1900 ms in 1000 ms
// give 1.9, so the share can exceed 1. The result is -1 if the process was not found before or
// after, or if no whole millisecond passed.
double CpuShareWhile(const Process& process, const std::function<void()>& during) {
  const auto before = process.CpuTime();
  const auto start = Clock::now();
  during();
  const auto after = process.CpuTime();
  const auto wall = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
  if (!before || !after || wall.count() == 0) return -1.0;
  return static_cast<double>((*after - *before).count()) / static_cast<double>(wall.count());
}

namespace {

// A process's CPU time and state from its stat file, and the time its first
// thread ran or waited to run from its schedstat file.
std::optional<UnixCpu> ParseUnixCpu(const std::string& stat, const std::string& schedstat) {
  // Field 3 of stat, after the parenthesised name, is the state; fields 14
  // and 15 are utime and stime in clock ticks of 1/100 s (USER_HZ on every
  // Linux that Wine runs on).
  const auto name = stat.rfind(')');
  // The name may itself contain spaces and parentheses, so the search was for the last one. The
  // state starts two characters after it.
  if (name == std::string::npos || name + 2 > stat.size()) return std::nullopt;
  std::istringstream fields(stat.substr(name + 2));
  std::string state;
  fields >> state;
  std::string field;
  // Skips fields 4 to 13, ten in all, so the next one read is field 14.
  for (int i = 4; i < 14 && fields >> field; ++i) {
  }
  long long user = 0;
  long long system = 0;
  if (!(fields >> user >> system)) return std::nullopt;
  // Nanoseconds on a CPU, then waiting on a run queue.
  std::istringstream scheduled(schedstat);
  // These stay 0 if schedstat was unreadable; the CPU time and state are still reported.
  long long ran = 0;
  long long waited = 0;
  scheduled >> ran >> waited;
  // One tick is 10 ms, so 250 user and 50 system ticks make 3000 ms. Z is a process that has ended
  // but is not yet collected by its parent, X a dead one.
  return UnixCpu{milliseconds((user + system) * 10), state != "Z" && state != "X",
                 milliseconds((ran + waited) / 1'000'000)};
}

ui::UniqueKernelHandle OpenToRead(const std::string& path) {
  const HANDLE file =
      ::CreateFileW(ui::Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  // A failed open is turned into null, the value ReadFromStart tests for.
  return ui::UniqueKernelHandle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

// The file from its start, read with an offset: Wine keeps the file's Unix
// descriptor and reads it without asking the Wine server.
std::string ReadFromStart(const ui::UniqueKernelHandle& file) {
  std::string text(1024, '\0');
  // A zero offset makes every call read from the beginning. Without it a second call would go on
  // where the first stopped.
  OVERLAPPED start{};
  DWORD read = 0;
  if (!file || ::ReadFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &read,
                          &start) == FALSE) {
    return {};
  }
  text.resize(read);
  return text;
}

}  // namespace

std::optional<UnixCpu> UnixCpuOf(int pid) {
  return ParseUnixCpu(ReadWholeFile(ProcFile(pid, "stat")),
                      ReadWholeFile(ProcFile(pid, "schedstat")));
}

// Keeps both files open between readings, where UnixCpuOf opens them anew each time. If stat
// cannot be opened, Read gives nothing.
UnixCpuReader::UnixCpuReader(int pid)
    : stat_(OpenToRead(ProcFile(pid, "stat"))),
      schedstat_(OpenToRead(ProcFile(pid, "schedstat"))) {}

std::optional<UnixCpu> UnixCpuReader::Read() const {
  return ParseUnixCpu(ReadFromStart(stat_), ReadFromStart(schedstat_));
}

std::optional<milliseconds> UnixCpuTime(int pid) {
  const auto cpu = UnixCpuOf(pid);
  if (!cpu) return std::nullopt;
  return cpu->used;
}

// Reports each Unix process that runs this program, with its arguments and the CPUs its living
// threads may use.
std::vector<UnixProcess> UnixProcessesOf(const std::wstring& exePath) {
  std::vector<UnixProcess> found;
  ForEachUnixProcess([&](const std::string& dir, const std::string& cmdline) {
    if (!RunsProgram(cmdline, exePath)) return true;
    UnixProcess process{std::stoi(dir.substr(dir.rfind('\\') + 1)), {}, {}};
    const auto first = cmdline.find('\0');
    if (first != std::string::npos) {
      // The fields after the program are joined with spaces, once the NULs at the end are gone:
      // "-1", "64" becomes "-1 64".
      std::string arguments = cmdline.substr(first + 1);
      while (!arguments.empty() && arguments.back() == '\0') arguments.pop_back();
      std::replace(arguments.begin(), arguments.end(), '\0', ' ');
      process.arguments = ui::Widen(arguments);
    }
    WIN32_FIND_DATAW task{};
    const HANDLE tasks = ::FindFirstFileW(ui::Widen(dir + "\\task\\*").c_str(), &task);
    // The process ended after it was listed; true goes on with the next one.
    if (tasks == INVALID_HANDLE_VALUE) return true;
    do {
      if (task.cFileName[0] < L'0' || task.cFileName[0] > L'9') continue;
      const std::string status =
          ReadWholeFile(dir + "\\task\\" + ui::Narrow(task.cFileName) + "\\status");
      // The line break in front ties the match to the start of a line. The searched text is 8
      // characters long, so the state's letter is at state + 8.
      const auto state = status.find("\nState:\t");
      if (state != std::string::npos && status.compare(state + 8, 1, "Z") == 0) continue;  // ended
      const auto cpus = CpusAllowed(status);
      // The status of a thread that has just ended reads as empty and has no such field.
      if (!cpus) continue;
      process.threads.push_back({std::stoi(ui::Narrow(task.cFileName)), *cpus});
    } while (::FindNextFileW(tasks, &task) != FALSE);
    ::FindClose(tasks);
    // A process left without living threads is not reported.
    if (!process.threads.empty()) found.push_back(std::move(process));
    return true;
  });
  return found;
}

std::optional<std::vector<int>> UnixCpusOf(int pid) {
  // A process's first thread has the process's own pid as its thread ID.
  return CpusAllowed(ReadWholeFile(ProcFile(pid, "task\\" + std::to_string(pid) + "\\status")));
}

// Meant to be called again and again at little cost: pids known to run something else are skipped
// without reading their command line. A pid that runs one of the wanted programs is never settled,
// so every call reports it anew.
std::vector<UnixProcessFinder::Found> UnixProcessFinder::Look() {
  // Long enough for a process to become its program on a busy machine.
  constexpr milliseconds kYoung(2000);
  const auto now = Clock::now();
  std::vector<Found> found;
  // Both sets are rebuilt from the pids met in this pass, which drops those that have gone.
  std::set<int> settled;
  std::map<int, Clock::time_point> young;
  ForEachUnixPid([&](int pid) {
    if (settled_.contains(pid)) {
      settled.insert(pid);
      return true;
    }
    const std::string cmdline = ReadWholeFile(ProcFile(pid, "cmdline"));
    bool runsOne = false;
    for (std::size_t file = 0; file < exePaths_.size(); ++file) {
      if (RunsProgram(cmdline, exePaths_[file])) {
        // `file` is the program's index in exePaths_.
        found.push_back({pid, file});
        runsOne = true;
      }
    }
    // Gives the time of the first sighting, which is `now` for a new pid and the earlier time for
    // one already in young_.
    const auto first = young_.try_emplace(pid, now).first->second;
    // A new Unix process shows its parent's command line until it starts its own program, so a
    // mismatch counts only after kYoung. Seen first at 0 ms, a pid is read again at 1500 ms and
    // settled at 2000 ms. One with an empty command line stays young.
    if (!runsOne && !cmdline.empty() && now - first >= kYoung) {
      settled.insert(pid);
    } else {
      young.emplace(pid, first);
    }
    return true;
  });
  // Only those still there: a pid used again is a new process.
  settled_ = std::move(settled);
  young_ = std::move(young);
  return found;
}

bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout, milliseconds step) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Tested before the deadline, so the condition is tried at least once even with a timeout of
    // 0, and once more after the last sleep. With a timeout of 100 ms and steps of 30 ms, that is
    // at about 0, 30, 60, 90 and 120 ms.
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(step);
  }
}

std::vector<HWND> TopLevelWindowsOf(DWORD processId) {
  struct Search {
    DWORD processId;
    std::vector<HWND> found;
  } search{processId, {}};
  ::EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        // The callback captures nothing, as a plain function pointer is required, so its state
        // comes through the parameter.
        auto* s = reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(hwnd, &owner);
        if (owner == s->processId) s->found.push_back(hwnd);
        // TRUE goes on to the next window.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool AnyVisibleWindowOf(DWORD processId) {
  for (HWND hwnd : TopLevelWindowsOf(processId)) {
    if (::IsWindowVisible(hwnd) != FALSE) return true;
  }
  return false;
}

// Compares the whole title exactly and finds hidden windows too.
HWND WindowOf(DWORD processId, const std::wstring& title) {
  for (HWND hwnd : TopLevelWindowsOf(processId)) {
    if (WindowText(hwnd) == title) return hwnd;
  }
  return nullptr;
}

namespace {

// The full path of a process's program, or empty if the process cannot be opened or asked. An
// empty path matches no program, so callers simply pass over such processes.
std::wstring ImageOf(DWORD processId) {
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (process == nullptr) return {};
  std::wstring path(MAX_PATH * 4, L'\0');
  // Goes in as the room in characters and comes back as the length without the terminator.
  auto size = static_cast<DWORD>(path.size());
  if (::QueryFullProcessImageNameW(process, 0, path.data(), &size) == FALSE) size = 0;
  ::CloseHandle(process);
  path.resize(size);
  return path;
}

template <typename Visit>
void ForEachProcess(Visit visit) {
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  PROCESSENTRY32W entry{};
  // The snapshot functions fail unless the size is set.
  entry.dwSize = sizeof(entry);
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more != FALSE;
       more = ::Process32NextW(snapshot, &entry)) {
    visit(entry.th32ProcessID);
  }
  ::CloseHandle(snapshot);
}

// Ignores case but compares the text as it is: another spelling of the same path, such as a short
// name, does not match.
bool SamePath(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

std::optional<size_t> HandleCountOf(DWORD processId) {
  // The layout of SystemExtendedHandleInformation (class 64): a count, then
  // one entry per open handle in the system.
  struct Entry {
    void* object;
    ULONG_PTR processId;
    ULONG_PTR handle;
    ULONG access;
    USHORT creatorBackTraceIndex;
    USHORT typeIndex;
    ULONG attributes;
    ULONG reserved;
  };
  struct Table {
    ULONG_PTR count;
    ULONG_PTR reserved;
    // Stands for `count` entries that follow one another in the buffer.
    Entry entries[1];
  };
  constexpr ULONG kExtendedHandleInformation = 64;
  constexpr auto kInfoLengthMismatch = static_cast<LONG>(0xC0000004L);
  // Declared with a plain ULONG class: the headers' enum does not list 64.
  using QuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<QuerySystemInformation>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  if (query == nullptr) return std::nullopt;
  std::vector<char> buffer(1U << 20U);
  for (;;) {
    ULONG needed = 0;
    const LONG status = query(kExtendedHandleInformation, buffer.data(),
                              static_cast<ULONG>(buffer.size()), &needed);
    // The size needed changes as handles open and close, so the buffer is doubled until the table
    // fits: 1 MiB, 2, 4 and so on. If 64 MiB is still too small, the result is empty.
    if (status == kInfoLengthMismatch && buffer.size() < (64U << 20U)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (status != 0) return std::nullopt;
    break;
  }
  const auto* table = reinterpret_cast<const Table*>(buffer.data());
  size_t count = 0;
  for (ULONG_PTR i = 0; i < table->count; ++i) {
    if (table->entries[i].processId == processId) ++count;
  }
  return count;
}

std::vector<DWORD> ProcessesOf(const std::wstring& exePath) {
  std::vector<DWORD> ids;
  ForEachProcess([&](DWORD id) {
    if (SamePath(ImageOf(id), exePath)) ids.push_back(id);
  });
  return ids;
}

// The one CPU that a process's first readable thread is bound to. The result is -1 if that thread
// may run on several CPUs or belongs to a group other than 0, or if no thread could be read.
int BoundCpuOf(DWORD processId) {
  std::optional<GROUP_AFFINITY> first;
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = ::Thread32First(snapshot, &entry); more != FALSE && !first;
       more = ::Thread32Next(snapshot, &entry)) {
    // A thread snapshot covers the whole system whatever process it is asked for.
    if (entry.th32OwnerProcessID != processId) continue;
    if (const HANDLE thread =
            ::OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID)) {
      GROUP_AFFINITY affinity{};
      if (::GetThreadGroupAffinity(thread, &affinity) != FALSE) first = affinity;
      ::CloseHandle(thread);
    }
  }
  ::CloseHandle(snapshot);
  if (!first || first->Group != 0) return -1;
  const KAFFINITY mask = first->Mask;
  // Clearing the lowest set bit leaves 0 just when a single bit was set: 0100 & 0011 is 0, so the
  // CPU is 2, while 0110 & 0101 leaves 0100 and gives -1. The test for 0 also makes sure the loop
  // below ends.
  if (mask == 0 || (mask & (mask - 1)) != 0) return -1;
  int cpu = 0;
  while ((mask >> cpu & 1U) == 0) ++cpu;
  return cpu;
}

// Full paths, with the program's own file among them. Empty if the process cannot be read.
std::vector<std::wstring> ModulesOf(DWORD processId) {
  std::vector<std::wstring> paths;
  const HANDLE snapshot =
      ::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, processId);
  if (snapshot == INVALID_HANDLE_VALUE) return paths;
  MODULEENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = ::Module32FirstW(snapshot, &entry); more != FALSE;
       more = ::Module32NextW(snapshot, &entry)) {
    paths.emplace_back(entry.szExePath);
  }
  ::CloseHandle(snapshot);
  return paths;
}

void KillProcessesIn(const std::wstring& folder) {
  ForEachProcess([&](DWORD id) {
    const std::wstring image = ImageOf(id);
    // `folder` must end in a backslash, or C:\\t\\a would also match programs in C:\\t\\ab.
    // Programs in its subfolders match as well.
    if (image.size() <= folder.size() || !SamePath(image.substr(0, folder.size()), folder)) return;
    // SYNCHRONIZE is the right that the wait for the process's end needs.
    if (const HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id)) {
      ::TerminateProcess(process, 1);
      ::WaitForSingleObject(process, 5000);
      ::CloseHandle(process);
    }
  });
}

namespace {

// Deletes the files of a folder (a path ending in a backslash).
void RemoveFilesIn(const std::wstring& folder) {
  // Subfolders, and the entries "." and "..", stay, as DeleteFileW does not remove directories.
  WIN32_FIND_DATAW entry{};
  const HANDLE find = ::FindFirstFileW((folder + L"*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    ::DeleteFileW((folder + entry.cFileName).c_str());
  } while (::FindNextFileW(find, &entry) != FALSE);
  ::FindClose(find);
}

}  // namespace

ProgramFolder::ProgramFolder(const std::wstring& name, const std::vector<std::wstring>& programs,
                             const std::wstring& from) {
  std::wstring temp(MAX_PATH + 1, L'\0');
  temp.resize(::GetTempPathW(static_cast<DWORD>(temp.size()), temp.data()));
  // The temp path ends in a backslash already. With the name "probe" and process 312, the folder
  // is "probe 312" inside it, so test programs running at once do not share one.
  path_ = temp + name + L" " + std::to_wstring(::GetCurrentProcessId()) + L"\\";
  // Empty: a test killed before its end leaves its folder, and Wine gives
  // a later test the same process ID again.
  RemoveFilesIn(path_);
  ::CreateDirectoryW(path_.c_str(), nullptr);
  // `from` is put directly before the name and must therefore end in a backslash.
  for (const auto& program : programs) {
    ::CopyFileW((from + program).c_str(), (path_ + program).c_str(), FALSE);
  }
}

ProgramFolder::~ProgramFolder() {
  // The order matters: a running program's file cannot be deleted, and a folder is removed only
  // when it is empty.
  KillProcessesIn(path_);
  RemoveFilesIn(path_);
  ::RemoveDirectoryW(path_.c_str());
}

// One list per physical core, holding the CPUs of group 0 that belong to it. A core in another
// group still gets its list, an empty one.
std::vector<std::vector<int>> CoreCpus() {
  std::vector<std::vector<int>> cores;
  DWORD length = 0;
  ::GetLogicalProcessorInformationEx(RelationProcessorCore, nullptr, &length);
  // The first call had no buffer and served to learn the size.
  std::vector<char> buffer(length);
  if (::GetLogicalProcessorInformationEx(
          RelationProcessorCore,
          reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data()),
          &length) == FALSE) {
    return cores;
  }
  for (DWORD offset = 0; offset < length;) {
    const auto& info =
        *reinterpret_cast<const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data() + offset);
    std::vector<int>& cpus = cores.emplace_back();
    const GROUP_AFFINITY& mask = info.Processor.GroupMask[0];
    for (int cpu = 0; cpu < 64; ++cpu) {
      // A mask of 1100 gives CPUs 2 and 3, two threads of one core.
      if (mask.Group == 0 && (mask.Mask >> cpu & 1U) != 0) cpus.push_back(cpu);
    }
    // The records differ in length, so each one tells where the next begins.
    offset += info.Size;
  }
  return cores;
}

std::wstring RunRecordFolder() {
  PWSTR known = nullptr;
  std::wstring folder;
  if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known) == S_OK) {
    folder = std::wstring(known) + L"\\Quintarel-Calorix III\\";
  }
  ::CoTaskMemFree(known);
  // Ends in a backslash when the folder is known, and is empty otherwise.
  return folder;
}

std::vector<std::wstring> RunRecords() {
  std::vector<std::wstring> records;
  const std::wstring folder = RunRecordFolder();
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW((folder + L"*.lauf").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return records;
  do {
    records.push_back(folder + found.cFileName);
  } while (::FindNextFileW(search, &found) != FALSE);
  ::FindClose(search);
  return records;
}

void ForgetInterruptedRuns() {
  // The names are all collected before the first file is deleted, so the search is not disturbed
  // by it.
  for (const auto& record : RunRecords()) ::DeleteFileW(record.c_str());
}

// Binary mode keeps line ends as they are. A file that cannot be opened gives the same empty
// string as an empty one.
std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::wstring Environment(const wchar_t* name) {
  // The largest size a variable can have, so one call is enough. An unset variable returns a
  // length of 0 and so an empty string.
  std::wstring value(32'767, L'\0');
  value.resize(::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size())));
  return value;
}

std::wstring WindowText(HWND hwnd) {
  std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
  // The length asked for first may be larger than the text; the count copied is exact and leaves
  // out the terminator.
  text.resize(
      static_cast<size_t>(::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace harness
