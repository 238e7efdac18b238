#pragma once

// A launcher for the benchmarks, started from a folder and found on the
// desktop with the controls they press and read.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "harness.h"

namespace bench {

struct Launcher {
  harness::Process process;
  HWND form = nullptr;
  HWND statusBar = nullptr;
  HWND start = nullptr;
  HWND stop = nullptr;
};

// Starts the launcher of `folder` with `arguments` and waits until its window shows.
std::optional<Launcher> OpenLauncher(const harness::ProgramFolder& folder,
                                     const std::wstring& arguments = L"");

// The countdown as seen from outside: when each text appeared, against
// Start + k seconds, and when "Beendet" came.
class Countdown {
 public:
  // `shown`: the state panel's text before Start.
  explicit Countdown(std::wstring shown) : last_(std::move(shown)) {}
  // The state panel read `secondsAfterStart` after Start.
  void See(const std::wstring& state, double secondsAfterStart);
  [[nodiscard]] bool Ended() const { return endedAfter > 0; }

  std::vector<double> offsets;  // ms late, tick k at offsets[k - 1]
  double endedAfter = 0;        // seconds after Start; 0 until "Beendet"

 private:
  std::wstring last_;
};

// The middle value (the upper of the two middle ones); 0 for none.
double Median(std::vector<double> values);

}  // namespace bench
