#include "mix_load.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "KernelExitCode.h"
#include "Utils.h"
#include "load_part.h"

namespace run {

namespace {

// The unit of a part's size, as its failure names it.
std::wstring Size(const MixFault& fault) {
  const std::wstring n = std::to_wstring(fault.size);
  switch (mixway::PartOf(fault.way)) {
    case mixway::Part::Carry:
      return n + L" Wörter je Faktor";
    case mixway::Part::Ntt:
      return n + L" Punkte";
    case mixway::Part::Gather:
      return n + L" Indizes";
    default:
      return n + L" Bytes";
  }
}

// The figures are digests, CRCs and residues: as wide as their kind.
int Digits(const MixFault& fault) {
  return fault.found <= 0xFFFFFFFFU && fault.expected <= 0xFFFFFFFFU ? 8 : 16;
}

}  // namespace

MixProgress ReadMixChannel(const kernel::MixChannel& channel) {
  MixProgress progress;
  if (const std::uint32_t now = kernel::Read(channel.now); now > 0 && now <= mixway::kWays) {
    progress.now = static_cast<mixway::Way>(now - 1);
  }
  progress.ran = kernel::Read(channel.ran);
  progress.switches = kernel::Read(channel.switches);
  const std::uint32_t way = kernel::Read(channel.faultWay);
  const std::uint32_t check = kernel::Read(channel.check);
  if (way > 0 && way <= mixway::kWays && check < mixway::kChecks) {
    progress.fault = MixFault{static_cast<mixway::Way>(way - 1), static_cast<mixway::Check>(check),
                              kernel::Read(channel.size), kernel::Read(channel.found),
                              kernel::Read(channel.expected)};
  }
  return progress;
}

std::wstring MixParts(std::uint32_t ran) {
  std::vector<std::wstring> parts;
  std::vector<mixway::Part> seen;
  for (std::uint32_t way = 0; way < mixway::kWays; ++way) {
    if ((ran >> way & 1U) == 0) continue;
    const auto w = static_cast<mixway::Way>(way);
    if (std::find(seen.begin(), seen.end(), mixway::PartOf(w)) != seen.end()) continue;
    seen.push_back(mixway::PartOf(w));
    parts.emplace_back(mixway::PartName(w));
  }
  return utils::Listed(parts);
}

RunFailure MixFaultFailure(std::wstring_view kernel, std::uint32_t elapsedMs,
                           const MixFault& fault) {
  const std::string after = utils::FormatMinSec(static_cast<std::int32_t>(elapsedMs / 1000));
  const int digits = Digits(fault);
  std::wstring what;
  switch (fault.check) {
    case mixway::Check::Known:
      what = L"ein fester Start ergab " + utils::Hex(fault.found, digits) +
             L" statt der vorab berechneten Antwort " + utils::Hex(fault.expected, digits);
      break;
    case mixway::Check::TwoWays:
      what = L"zwei unabhängige Wege ergaben " + utils::Hex(fault.found, digits) + L" und " +
             utils::Hex(fault.expected, digits);
      break;
    case mixway::Check::RoundTrip:
      what = L"der Rückweg ergab " + utils::Hex(fault.found, digits) + L" statt " +
             utils::Hex(fault.expected, digits);
      break;
  }
  return {kComputeError,
          std::wstring(kernel) + L" hat nach " + std::wstring(after.begin(), after.end()) +
              L" ein falsches Ergebnis erhalten, im Teil „" +
              std::wstring(mixway::Name(fault.way)) + L"“: " + what + L" (" + Size(fault) +
              L"). Der Prozessor hat unter Last falsch gerechnet, in Arbeit, wie Anwendungen sie "
              L"tun. So läuft dieser PC nicht stabil. Prüfe Übertaktung, Spannung (auch "
              L"Undervolting und Kurvenversatz des Kerns) und Kühlung."};
}

}  // namespace run

namespace run {

namespace {

// The mix's part of a run: the part the first kernel runs beside the clock,
// the parts that ran and how often the kernels switched, and a wrong result
// by its part.
class MixLoadPart final : public LoadPart {
 public:
  // The stage's switch rates go into the run's before its figures go.
  void StageBegan() override {
    earlier_ += RatesOf(AllKernels());
    stage_.clear();
  }

  void Seen(std::size_t kernel, std::uint32_t stageMs, const KernelProgress& progress) override {
    const auto* mix = std::get_if<MixProgress>(&progress.load);
    if (mix == nullptr) return;
    runRan_ |= mix->ran;
    auto& seen = stage_[kernel];
    seen.ran = mix->ran;
    seen.switches = mix->switches;
    seen.ms = stageMs;
    if (kernel == 0) {
      first_ = mix->now;
      firstSeenMs_ = stageMs;
    }
  }

  [[nodiscard]] std::wstring Shown(const std::wstring& clock,
                                   std::uint32_t stageMs) const override {
    if (!firstSeenMs_ || *firstSeenMs_ != stageMs || !first_) return clock;
    return clock + (clock.empty() ? L"" : L", ") + std::wstring(mixway::PartName(*first_));
  }

  std::optional<RunFailure> Ended(const PlannedKernel& kernel, std::uint32_t stageMs,
                                  std::uint32_t exitCode, const std::optional<KernelProgress>& told,
                                  Books& /*books*/) override {
    if (exitCode != static_cast<std::uint32_t>(kernel::ExitCode::WrongResult) || !told) {
      return std::nullopt;
    }
    // Its channel outlives it: the part that failed is read after its end.
    const auto* mix = std::get_if<MixProgress>(&told->load);
    if (mix == nullptr || !mix->fault) return std::nullopt;
    return MixFaultFailure(KernelName(kernel.file, kernel.cpu, kernel.set), stageMs, *mix->fault);
  }

  [[nodiscard]] std::wstring EndFigures(const ClockWatch& /*clocks*/,
                                        const StageClock& /*stageMs*/) const override {
    if (runRan_ == 0) return {};
    std::wstring figures = L"Anwendungsmix: " + MixParts(runRan_);
    Tally run = earlier_;
    run += RatesOf(AllKernels());
    if (const auto rate = RateText(run)) figures += L", " + *rate;
    return figures + L".";
  }

  [[nodiscard]] std::wstring TurnFigures(const ClockWatch& /*clocks*/) const override {
    return FiguresText(AllKernels());
  }

  [[nodiscard]] std::wstring CoreFigures(const ClockWatch& /*clocks*/,
                                         const std::vector<std::size_t>& kernels,
                                         std::uint32_t /*stageMs*/) const override {
    return FiguresText(kernels);
  }

  [[nodiscard]] Figures TurnValues(const ClockWatch& clocks) const override {
    return CoreValues(clocks, AllKernels(), 0);
  }

  [[nodiscard]] Figures CoreValues(const ClockWatch& clocks,
                                   const std::vector<std::size_t>& kernels,
                                   std::uint32_t stageMs) const override {
    Figures values = LoadPart::CoreValues(clocks, kernels, stageMs);
    if (const Tally rates = RatesOf(kernels); rates.kernels > 0) {
      values.push_back({"switchesPerSecond", rates.sum / rates.kernels});
    }
    return values;
  }

 private:
  struct Told {
    std::uint32_t ran = 0;
    std::uint64_t switches = 0;
    std::uint32_t ms = 0;
  };

  [[nodiscard]] std::vector<std::size_t> AllKernels() const {
    std::vector<std::size_t> kernels;
    for (const auto& [kernel, seen] : stage_) kernels.push_back(kernel);
    return kernels;
  }

  // "Übertragsketten, AES, …, 310 Wechsel je Sekunde"; empty before a word.
  [[nodiscard]] std::wstring FiguresText(const std::vector<std::size_t>& kernels) const {
    std::uint32_t ran = 0;
    for (const std::size_t kernel : kernels) {
      if (const auto it = stage_.find(kernel); it != stage_.end()) ran |= it->second.ran;
    }
    if (ran == 0) return {};
    std::wstring figures = MixParts(ran);
    if (const auto rate = RateText(RatesOf(kernels))) figures += L", " + *rate;
    return figures;
  }

  // The kernels' switches a second, summed over the kernels counted, each
  // on average over its stage so far (a second at least).
  struct Tally {
    double sum = 0;
    int kernels = 0;
    Tally& operator+=(const Tally& other) {
      sum += other.sum;
      kernels += other.kernels;
      return *this;
    }
  };
  [[nodiscard]] Tally RatesOf(const std::vector<std::size_t>& kernels) const {
    Tally tally;
    for (const std::size_t kernel : kernels) {
      const auto it = stage_.find(kernel);
      if (it == stage_.end() || it->second.ms < 1000) continue;
      tally.sum += static_cast<double>(it->second.switches) * 1000.0 / it->second.ms;
      ++tally.kernels;
    }
    return tally;
  }
  // "310 Wechsel je Sekunde", a kernel's on average; nothing before a count.
  static std::optional<std::wstring> RateText(const Tally& tally) {
    if (tally.kernels == 0) return std::nullopt;
    return std::to_wstring(std::lround(tally.sum / tally.kernels)) + L" Wechsel je Sekunde";
  }

  std::map<std::size_t, Told> stage_;
  Tally earlier_;
  std::uint32_t runRan_ = 0;
  std::optional<mixway::Way> first_;
  std::optional<std::uint32_t> firstSeenMs_;
};

}  // namespace

std::unique_ptr<LoadPart> MixPart() { return std::make_unique<MixLoadPart>(); }

}  // namespace run
