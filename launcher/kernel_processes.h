#pragma once

// The kernel processes of the launcher's runs: started from the launcher's
// own folder, bound to a CPU where the run asks for it, watched and ended.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "clock_watch.h"
#include "handle.h"
#include "processors.h"
#include "run_failure.h"
#include "run_plan.h"
#include "run_ports.h"
#include "shared_memory.h"

// A kernel process as the launcher knows it: the start-up settings handed
// to process creation (the defaults) and the record that creation fills in.
struct KernelRecord {
  STARTUPINFOW startup = DefaultStartup();
  ui::UniqueKernelHandle process;
  ui::UniqueKernelHandle thread;
  DWORD processId = 0;
  DWORD threadId = 0;
  // What the kernel tells of itself (kernel::Channel); none where the
  // system would not make one.
  std::optional<ui::SharedMemory> channel;

  static STARTUPINFOW DefaultStartup() {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    return startup;
  }
};

class KernelProcesses final : public run::Kernels {
 public:
  // Starts a kernel as planned, for `minutes`. With a CPU it is in the job
  // and bound to the CPU before it runs its first instruction; without,
  // Windows places it, and it runs on to its own time-out whatever becomes
  // of the launcher. A kernel `held` stays suspended until Rest lets it go
  // on. Says why when it cannot be started.
  std::optional<run::StartError> Start(const run::PlannedKernel& kernel, std::int32_t minutes,
                                       bool held) override;
  // Ends a kernel and returns once it has ended (at most after a second).
  void Terminate(run::Kernel kernel) override;
  // Suspends a kernel's thread, or lets it go on.
  void Rest(run::Kernel kernel, bool rest) override;
  void Rebind(run::Kernel kernel, const processors::LogicalCpu& cpu) override;
  // The exit code of a kernel that has ended; nothing while it runs.
  std::optional<std::uint32_t> ExitCode(run::Kernel kernel) override;
  // The CPU time of the kernel's thread so far, in ms.
  std::optional<std::uint64_t> CpuTimeMs(run::Kernel kernel) override;
  // What the kernel says of itself through its channel, once it has taken it.
  std::optional<run::KernelProgress> ProgressOf(run::Kernel kernel) override;

  // The kernels of the latest runs that started them: kernel 1, kernel 2
  // (also of the core under test, core by core), and kernels 3, 4, ... of a
  // run on every CPU.
  KernelRecord KernelInfo1;
  KernelRecord KernelInfo2;
  std::vector<KernelRecord> FurtherKernelInfo;
  // The kernels bound to a CPU (on every CPU, core by core) belong to this
  // job, which ends them when its last handle closes: when the launcher
  // ends, however it ends.
  ui::UniqueKernelHandle BoundKernelJob;

 private:
  KernelRecord& RecordOf(run::Kernel kernel);
  // Starts `kernel`, bound to its CPU, in the job; resumed unless `held`.
  std::optional<run::StartError> StartBound(const run::PlannedKernel& kernel, std::int32_t minutes,
                                            bool held);
  // Creates the process of a kernel from the launcher's folder into `record`.
  static std::optional<run::StartError> Create(KernelRecord& record,
                                               const run::PlannedKernel& kernel,
                                               std::int32_t minutes, DWORD flags);
};
