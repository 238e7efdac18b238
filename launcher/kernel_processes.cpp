#include "kernel_processes.h"

#include <string>

#include "KernelChannel.h"
#include "KernelExitCode.h"
#include "application.h"
#include "file_time.h"
#include "kernel_progress.h"
#include "load_run.h"
#include "text.h"

namespace {

// Exit code of a kernel killed by Abbruch or a failed run.
constexpr auto kAbortedExitCode = static_cast<UINT>(kernel::ExitCode::Aborted);
// How long a kernel may take to end once terminated; it takes milliseconds.
constexpr DWORD kKernelEndWaitMs = 1000;

// A kernel's channel: made before it starts, with the launcher's part
// written. The kernel takes it by the handle's value in its environment.
std::optional<ui::SharedMemory> NewChannel(const run::PlannedKernel& kernel) {
  auto memory = ui::SharedMemory::Create(sizeof(kernel::Channel));
  if (!memory) return memory;
  auto* channel = static_cast<kernel::Channel*>(memory->View());
  channel->head.magic = kernel::Channel::kMagic;
  channel->head.version = kernel::Channel::kVersion;
  for (std::size_t level = 0; level < kernel.cacheShares.size(); ++level) {
    channel->fft.cacheShares[level] = kernel.cacheShares[level];
  }
  return memory;
}

// Hands `channel` to the processes created meanwhile: its handle inherited
// and its value in their environment. The launcher creates its kernels on
// one thread, one at a time, so the one created meanwhile gets it, and only
// the handles marked inheritable for it (none other is) go with it.
class HandedChannel {
 public:
  explicit HandedChannel(const std::optional<ui::SharedMemory>& channel) : channel_(channel) {
    if (!channel_) return;
    channel_->Inheritable(true);
    ::SetEnvironmentVariableW(kernel::kChannelVariable, channel_->HandleValue().c_str());
  }
  HandedChannel(const HandedChannel&) = delete;
  HandedChannel& operator=(const HandedChannel&) = delete;
  ~HandedChannel() {
    if (!channel_) return;
    ::SetEnvironmentVariableW(kernel::kChannelVariable, nullptr);
    channel_->Inheritable(false);
  }
  [[nodiscard]] BOOL Inherit() const { return channel_ ? TRUE : FALSE; }

 private:
  const std::optional<ui::SharedMemory>& channel_;
};

// Why a kernel could not be started, from the system's error code.
run::StartError StartErrorOf(DWORD code) {
  return {code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND, code,
          ui::SystemMessage(code)};
}

}  // namespace

KernelRecord& KernelProcesses::RecordOf(run::Kernel kernel) {
  switch (kernel) {
    case run::Kernel::First:
      return KernelInfo1;
    case run::Kernel::Second:
      return KernelInfo2;
    default: {
      const std::size_t index = run::NumberOf(kernel) - 3;
      if (FurtherKernelInfo.size() <= index) FurtherKernelInfo.resize(index + 1);
      return FurtherKernelInfo[index];
    }
  }
}

std::optional<run::StartError> KernelProcesses::Create(KernelRecord& record,
                                                       const run::PlannedKernel& kernel,
                                                       std::int32_t minutes, DWORD flags) {
  // A new record first: if the start fails, nothing of an earlier run is
  // left in it for Abbruch to terminate.
  record = KernelRecord{};
  // Only the launcher's own folder, by full path as the application name:
  // never a search of the path or the current directory.
  const std::wstring path =
      run::DirectoryOf(ui::Application::Instance().ExeName()) + std::wstring(kernel.file);
  std::wstring commandLine = run::KernelCommandLine(path, minutes, kernel.set, kernel.megabytes,
                                                    kernel.bursts, kernel.firstErrorEnds);
  record.channel = NewChannel(kernel);
  PROCESS_INFORMATION created{};
  {
    const HandedChannel handed(record.channel);
    if (::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, handed.Inherit(),
                         NORMAL_PRIORITY_CLASS | flags, nullptr, nullptr, &record.startup,
                         &created) == FALSE) {
      const DWORD code = ::GetLastError();
      record = KernelRecord{};
      return StartErrorOf(code);
    }
  }
  record.process.reset(created.hProcess);
  record.thread.reset(created.hThread);
  record.processId = created.dwProcessId;
  record.threadId = created.dwThreadId;
  return std::nullopt;
}

std::optional<run::StartError> KernelProcesses::Start(const run::PlannedKernel& kernel,
                                                      std::int32_t minutes, bool held) {
  if (kernel.cpu) return StartBound(kernel, minutes, held);
  return Create(RecordOf(kernel.kernel), kernel, minutes, held ? CREATE_SUSPENDED : 0);
}

std::optional<run::StartError> KernelProcesses::StartBound(const run::PlannedKernel& kernel,
                                                           std::int32_t minutes, bool held) {
  if (!BoundKernelJob) {
    ui::UniqueKernelHandle job(::CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!job || ::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                          sizeof(limits)) == FALSE) {
      return StartErrorOf(::GetLastError());
    }
    BoundKernelJob = std::move(job);
  }
  KernelRecord& record = RecordOf(kernel.kernel);
  // Suspended: it runs no instruction before it is in the job and on its CPU.
  if (auto error = Create(record, kernel, minutes, CREATE_SUSPENDED)) {
    return error;
  }
  // The kernel loads on its first thread; bound to one CPU of any group.
  GROUP_AFFINITY affinity{};
  affinity.Group = kernel.cpu->group;
  affinity.Mask = KAFFINITY{1} << kernel.cpu->number;
  if (::AssignProcessToJobObject(BoundKernelJob.get(), record.process.get()) == FALSE ||
      ::SetThreadGroupAffinity(record.thread.get(), &affinity, nullptr) == FALSE ||
      (!held && ::ResumeThread(record.thread.get()) == static_cast<DWORD>(-1))) {
    const DWORD code = ::GetLastError();
    ::TerminateProcess(record.process.get(), kAbortedExitCode);
    record = KernelRecord{};
    return StartErrorOf(code);
  }
  return std::nullopt;
}

void KernelProcesses::Terminate(run::Kernel kernel) {
  KernelRecord& record = RecordOf(kernel);
  if (!record.process) return;
  // Our handle keeps the process object alive, so this can only ever reach
  // the kernel we started, never a later process that got its id.
  ::TerminateProcess(record.process.get(), kAbortedExitCode);
  // TerminateProcess only begins the end: wait for it, so that the next
  // core's kernel never runs beside this one.
  ::WaitForSingleObject(record.process.get(), kKernelEndWaitMs);
  record = KernelRecord{};  // done with it: release the handles
}

void KernelProcesses::Rest(run::Kernel kernel, bool rest) {
  const KernelRecord& record = RecordOf(kernel);
  if (!record.thread) return;
  // The kernel computes on this one thread: suspended, its CPU idles.
  if (rest) {
    ::SuspendThread(record.thread.get());
  } else {
    ::ResumeThread(record.thread.get());
  }
}

void KernelProcesses::Rebind(run::Kernel kernel, const processors::LogicalCpu& cpu) {
  const KernelRecord& record = RecordOf(kernel);
  if (!record.thread) return;
  // The kernel computes on this one thread: it goes on on the other CPU.
  GROUP_AFFINITY affinity{};
  affinity.Group = cpu.group;
  affinity.Mask = KAFFINITY{1} << cpu.number;
  ::SetThreadGroupAffinity(record.thread.get(), &affinity, nullptr);
}

std::optional<std::uint32_t> KernelProcesses::ExitCode(run::Kernel kernel) {
  const KernelRecord& record = RecordOf(kernel);
  // Asked of the process object, not of GetExitCodeProcess alone: a process
  // that ended with STILL_ACTIVE (259) as its code would look as if it ran.
  if (!record.process || ::WaitForSingleObject(record.process.get(), 0) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD exitCode = 0;
  if (::GetExitCodeProcess(record.process.get(), &exitCode) == FALSE) return std::nullopt;
  return exitCode;
}

std::optional<run::KernelProgress> KernelProcesses::ProgressOf(run::Kernel kernel) {
  const KernelRecord& record = RecordOf(kernel);
  if (!record.channel) return std::nullopt;
  return run::ProgressFrom(*static_cast<const kernel::Channel*>(record.channel->View()));
}

std::optional<std::uint64_t> KernelProcesses::CpuTimeMs(run::Kernel kernel) {
  const KernelRecord& record = RecordOf(kernel);
  // The kernel computes on its one thread. Its thread's times, not the
  // process's: Wine answers GetProcessTimes for another process with 0.
  if (!record.thread) return std::nullopt;
  return ui::ThreadCpuTimeMs(record.thread.get());
}
