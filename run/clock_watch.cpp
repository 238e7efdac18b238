#include "clock_watch.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "Utils.h"

namespace run {

namespace {

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// How far below `reference` a clock stays, in whole per cent.
long long PercentBelow(double ghz, double reference) {
  return std::llround(100.0 * (reference - ghz) / reference);
}

}  // namespace

std::wstring Ghz(double ghz) { return utils::Decimal(ghz, 2) + L" GHz"; }

std::wstring GflopsPerCpu(double gflops) { return utils::Decimal(gflops, 1) + L" GFLOP/s je CPU"; }

std::wstring ClockNow(double ghz, bool everyCpu) {
  return L"Takt " + Ghz(ghz) + (everyCpu ? L" (Mittel aller CPUs)" : L"");
}

std::optional<std::wstring> ClockWatch::Throttled(std::int32_t minutes) const {
  const std::uint32_t runMs = static_cast<std::uint32_t>(minutes) * 60'000U;
  const std::uint32_t window = ThrottleWindowMs(minutes);
  const auto first = MedianBetween(0, window);
  const auto last = MedianBetween(runMs > window ? runMs - window : 0, runMs + 1'000);
  if (!first || !last) return std::nullopt;
  return ThrottleSentence(*first, *last);
}

std::optional<ClockSummary> Summarize(std::vector<double> readings) {
  if (readings.empty()) return std::nullopt;
  const double lowest = *std::min_element(readings.begin(), readings.end());
  return ClockSummary{Median(std::move(readings)), lowest};
}

std::wstring CoreClockReport(const std::vector<CoreClock>& cores) {
  if (cores.empty()) return {};
  std::wstring report = L"Takt je Kern (Median, niedrigster):";
  std::vector<double> medians;
  for (const CoreClock& core : cores) {
    report += L"\nKern " + std::to_wstring(core.core) + L": " + Ghz(core.clock.median) + L", " +
              Ghz(core.clock.lowest);
    medians.push_back(core.clock.median);
  }
  const auto [slowest, fastest] = std::minmax_element(
      cores.begin(), cores.end(),
      [](const CoreClock& a, const CoreClock& b) { return a.clock.median < b.clock.median; });
  if (cores.size() > 1) {
    report += L"\n\nAm schnellsten: Kern " + std::to_wstring(fastest->core) + L" (" +
              Ghz(fastest->clock.median) + L"). Am langsamsten: Kern " +
              std::to_wstring(slowest->core) + L" (" + Ghz(slowest->clock.median) + L").";
    const double all = Median(medians);
    for (const CoreClock& core : cores) {
      if (core.clock.median < all * (1.0 - kSlowCoreShare)) {
        report += L"\nKern " + std::to_wstring(core.core) + L" erreichte " +
                  Ghz(core.clock.median) + L", " +
                  std::to_wstring(PercentBelow(core.clock.median, all)) +
                  L" % weniger als die anderen Kerne.";
      }
    }
  }
  return report;
}

std::optional<std::wstring> ThrottleSentence(double firstGhz, double lastGhz) {
  if (firstGhz <= 0 || lastGhz > firstGhz * (1.0 - kThrottleShare)) return std::nullopt;
  return L"Der Takt fiel von " + utils::Decimal(firstGhz, 2) + L" auf " + Ghz(lastGhz) +
         L" (\u2212" + std::to_wstring(PercentBelow(lastGhz, firstGhz)) +
         L" %): die CPU drosselt, wegen der Temperatur oder einer Leistungsgrenze.";
}

std::wstring ThrottleBrief(const std::wstring& sentence) {
  const auto why = sentence.find(L", wegen");
  return why == std::wstring::npos ? sentence : sentence.substr(0, why) + L".";
}

std::uint32_t ThrottleWindowMs(std::int32_t minutes) { return minutes <= 1 ? 20'000 : 60'000; }

void ClockWatch::Clear() {
  kernels_.clear();
  tick_.clear();
  points_.clear();
}

void ClockWatch::Started(std::size_t index, std::uint32_t elapsedMs) {
  if (kernels_.size() <= index) kernels_.resize(index + 1);
  kernels_[index] = {elapsedMs, elapsedMs, 0, std::nullopt, 0, 0, 0, {}};
}

void ClockWatch::Record(std::size_t index, std::uint32_t elapsedMs,
                        const KernelProgress& progress) {
  if (kernels_.size() <= index) kernels_.resize(index + 1);
  Kernel& kernel = kernels_[index];
  kernel.lastMs = elapsedMs;
  kernel.passes = progress.passes;
  kernel.flopsPerPass = progress.flopsPerPass;
  kernel.flops = progress.flops;
  if (progress.clockReadings == kernel.readings || progress.clockKHz == 0) return;
  kernel.readings = progress.clockReadings;
  const double ghz = progress.clockKHz / 1e6;
  kernel.latestGhz = ghz;
  kernel.all.push_back(ghz);
  tick_.push_back(ghz);
}

void ClockWatch::EndTick(std::uint32_t elapsedMs) {
  if (tick_.empty()) return;
  points_.push_back({elapsedMs, std::accumulate(tick_.begin(), tick_.end(), 0.0) /
                                    static_cast<double>(tick_.size())});
  tick_.clear();
}

std::vector<std::size_t> ClockWatch::Every() const {
  std::vector<std::size_t> every(kernels_.size());
  std::iota(every.begin(), every.end(), std::size_t{0});
  return every;
}

std::optional<double> ClockWatch::Now() const { return NowOf(Every()); }

std::optional<double> ClockWatch::NowOf(const std::vector<std::size_t>& kernels) const {
  double sum = 0;
  int count = 0;
  for (const std::size_t index : kernels) {
    if (index >= kernels_.size() || !kernels_[index].latestGhz) continue;
    sum += *kernels_[index].latestGhz;
    ++count;
  }
  if (count == 0) return std::nullopt;
  return sum / count;
}

std::optional<ClockSummary> ClockWatch::StageOf(const std::vector<std::size_t>& kernels) const {
  std::vector<double> readings;
  for (const std::size_t index : kernels) {
    if (index >= kernels_.size()) continue;
    readings.insert(readings.end(), kernels_[index].all.begin(), kernels_[index].all.end());
  }
  return Summarize(std::move(readings));
}

std::optional<ClockSummary> ClockWatch::Stage() const { return StageOf(Every()); }

std::optional<double> ClockWatch::MedianBetween(std::uint32_t fromMs, std::uint32_t toMs) const {
  std::vector<double> values;
  for (const Point& point : points_) {
    if (point.elapsedMs >= fromMs && point.elapsedMs <= toMs) values.push_back(point.ghz);
  }
  if (values.empty()) return std::nullopt;
  return Median(std::move(values));
}

std::optional<double> ClockWatch::GflopsPerKernel() const { return GflopsOf(Every()); }

std::optional<double> ClockWatch::GflopsOf(const std::vector<std::size_t>& kernels) const {
  double sum = 0;
  int count = 0;
  for (const std::size_t index : kernels) {
    if (index >= kernels_.size()) continue;
    const Kernel& kernel = kernels_[index];
    // A pass of the FFT load is of the length it is at: it counts its own.
    const double flops = kernel.flops > 0 ? static_cast<double>(kernel.flops)
                                          : static_cast<double>(kernel.passes) *
                                                static_cast<double>(kernel.flopsPerPass);
    if (flops == 0 || kernel.lastMs <= kernel.startedMs) continue;
    const double seconds = (kernel.lastMs - kernel.startedMs) / 1000.0;
    sum += flops / seconds / 1e9;
    ++count;
  }
  if (count == 0) return std::nullopt;
  return sum / count;
}

std::optional<double> ClockWatch::PassesPerSecondOf(const std::vector<std::size_t>& kernels) const {
  double sum = 0;
  int count = 0;
  for (const std::size_t index : kernels) {
    if (index >= kernels_.size()) continue;
    const Kernel& kernel = kernels_[index];
    if (kernel.passes == 0 || kernel.lastMs <= kernel.startedMs) continue;
    sum += static_cast<double>(kernel.passes) * 1000.0 / (kernel.lastMs - kernel.startedMs);
    ++count;
  }
  if (count == 0) return std::nullopt;
  return sum / count;
}

}  // namespace run
