#pragma once

// What the launcher tells the user when a run fails: the state panel's text
// and a message that names the kernel, what happened and what to do. A run
// fails when a kernel cannot be started, when one ends before the time is
// up (or at time-up with an exit code other than 0), when one stops
// computing, and when the PC sleeps during the run. Portable: no platform headers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VectorSet.h"
#include "processors.h"

namespace run {

// The state texts of a run: of a failed one, of one aborted and of one that
// ran its time, and on every CPU, of a core that held while the run failed
// elsewhere.
inline constexpr wchar_t kFailed[] = L"Fehler";
inline constexpr wchar_t kComputeError[] = L"Rechenfehler";
inline constexpr wchar_t kAborted[] = L"Abgebrochen";
inline constexpr wchar_t kFinished[] = L"Beendet";
inline constexpr wchar_t kHeldWhileOthersFailed[] = L"ohne Fehler";

// Why a kernel could not be started, as the system said.
struct StartError {
  bool notFound = false;       // no such file, or no such folder
  std::uint32_t code = 0;      // the system's error code
  std::wstring systemMessage;  // the system's text for the code; may be empty
};

struct RunFailure {
  std::wstring state;    // for the state panel
  std::wstring message;  // for the message box
};

// A logical CPU as the messages name it: "CPU 5 (Kern 2)".
std::wstring CpuName(const processors::LogicalCpu& cpu);

// A kernel as the messages name it: its file, the vector kernel's set, and
// where it was bound the logical CPU and that CPU's core ("vorlak1.exe auf
// CPU 5 (Kern 2)", "vorlakv.exe (AVX-512) auf CPU 5 (Kern 2)").
std::wstring KernelName(std::wstring_view kernelFile,
                        const std::optional<processors::LogicalCpu>& cpu = std::nullopt,
                        std::optional<vectorset::Set> set = std::nullopt);

// `kernelFile` (on `cpu`, in a run on every CPU) could not be started. A
// missing file is named alone: it is missing for every CPU.
RunFailure StartFailure(std::wstring_view kernelFile, const StartError& error,
                        const std::optional<processors::LogicalCpu>& cpu = std::nullopt,
                        std::optional<vectorset::Set> set = std::nullopt);

// `kernelFile` (on `cpu`) ended with `exitCode`, `elapsedMs` into the run.
RunFailure KernelEndedFailure(std::wstring_view kernelFile, std::uint32_t elapsedMs,
                              std::uint32_t exitCode,
                              const std::optional<processors::LogicalCpu>& cpu = std::nullopt,
                              std::optional<vectorset::Set> set = std::nullopt);

// `kernelFile` (on `cpu`) has hardly computed since `sinceMs` into the run:
// it is held, or starved of its CPU.
RunFailure StalledFailure(std::wstring_view kernelFile, std::uint32_t sinceMs,
                          const std::optional<processors::LogicalCpu>& cpu = std::nullopt,
                          std::optional<vectorset::Set> set = std::nullopt);

// The PC slept during the run.
RunFailure SleepFailure();

// The end of a run core by core in which some cores failed: "Rechenfehler"
// when any of them computed a wrong result, else "Fehler"; the message says
// how many of the `tested` cores ran without an error and gives each failed
// core's message.
RunFailure CoreByCoreFailure(const std::vector<RunFailure>& failedCores, std::size_t tested);

// The end of a run core by core in which every one of the `tested` cores
// passed: "Kern für Kern: 8 Kerne ohne Fehler."
std::wstring CoreByCorePassed(std::size_t tested);

// Core by core, the core under test when the PC went down: it counts as
// failed when the run goes on after it.
RunFailure CutOffCoreFailure(std::uint32_t core);

// A run core by core found none of the cores it was to test on this PC.
RunFailure NoCoreFailure();

// An exit code as Windows writes it: "0x" and eight hexadecimal digits.
std::wstring HexCode(std::uint32_t code);

}  // namespace run
