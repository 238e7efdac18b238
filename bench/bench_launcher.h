#pragma once

// A launcher for the benchmarks, started from a folder and found on the
// desktop with the controls they press and read.

#include <windows.h>

#include <optional>

#include "harness.h"

namespace bench {

struct Launcher {
  harness::Process process;
  HWND form = nullptr;
  HWND statusBar = nullptr;
  HWND start = nullptr;
  HWND stop = nullptr;
  HWND allCpus = nullptr;  // the every-CPU check box
};

// Starts the launcher of `folder` and waits until its window shows.
std::optional<Launcher> OpenLauncher(const harness::ProgramFolder& folder);

}  // namespace bench
