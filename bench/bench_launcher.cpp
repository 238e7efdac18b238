#include "bench_launcher.h"

#include <commctrl.h>

#include <algorithm>
#include <thread>

#include "desktop.h"

namespace bench {

std::optional<Launcher> OpenLauncher(const harness::ProgramFolder& folder,
                                     const std::wstring& arguments) {
  using harness::milliseconds;
  // No report of a run an earlier benchmark cut off comes up.
  harness::ForgetInterruptedRuns();
  auto process = harness::Process::Start(folder.Path() + L"calorix3.exe", arguments);
  if (!process) return std::nullopt;
  HWND form = nullptr;
  harness::WaitUntil(
      [&] {
        return (form = harness::WindowOf(process->Id(), L"Quintarel-Calorix III")) != nullptr;
      },
      milliseconds(20'000));
  if (form == nullptr) return std::nullopt;
  std::this_thread::sleep_for(milliseconds(500));
  return Launcher{std::move(*process), form, desktop::FindDescendant(form, STATUSCLASSNAMEW),
                  desktop::FindDescendant(form, L"Button", L"Start"),
                  desktop::FindDescendant(form, L"Button", L"Abbruch")};
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void Countdown::See(const std::wstring& state, double secondsAfterStart) {
  if (state == last_) return;
  last_ = state;
  if (state == L"Beendet") {
    endedAfter = secondsAfterStart;
  } else {
    offsets.push_back(1000.0 * (secondsAfterStart - static_cast<double>(offsets.size() + 1)));
  }
}

}  // namespace bench
