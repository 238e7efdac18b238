#include "fft_load.h"

#include <bit>
#include <cmath>
#include <vector>

#include "KernelExitCode.h"
#include "Utils.h"
#include "load_part.h"

namespace run {

namespace {

std::wstring Squaring(std::uint64_t squaring) {
  return L"Quadrierung " + std::to_wstring(squaring);
}

// What a check found against what it should have: "Rest 123 statt 456 modulo 65537".
std::wstring Rest(const FftFault& fault) {
  return L"Rest " + std::to_wstring(fault.found) + L" statt " + std::to_wstring(fault.expected) +
         L" modulo " + std::to_wstring(fault.modulus);
}

}  // namespace

std::wstring FftLengthText(std::uint32_t length) {
  constexpr std::uint32_t kMega = 1U << 20;
  if (length >= kMega && length % kMega == 0) return std::to_wstring(length / kMega) + L"M";
  if (length >= 1024 && length % 1024 == 0) return std::to_wstring(length / 1024) + L"K";
  return std::to_wstring(length);
}

std::wstring FftLevelText(FftLevel level) {
  switch (level) {
    case FftLevel::L1:
      return L"L1";
    case FftLevel::L2:
      return L"L2";
    case FftLevel::L3:
      return L"L3";
    case FftLevel::Ram:
      return L"RAM";
  }
  return L"L1";
}

FftLevel FftLevelFrom(std::uint32_t told) {
  return told >= 1 && told <= fftlevel::kLevels ? static_cast<FftLevel>(told) : FftLevel::L1;
}

std::wstring FftShown(std::uint32_t length, FftLevel level) {
  return L"FFT " + FftLengthText(length) + L", " + FftLevelText(level);
}

FftProgress ReadFftChannel(const kernel::FftChannel& channel) {
  FftProgress progress{kernel::Read(channel.length), FftLevelFrom(kernel::Read(channel.level)),
                       std::bit_cast<double>(kernel::Read(channel.worstError))};
  if (const std::uint32_t check = kernel::Read(channel.check);
      check > 0 && check <= fftcheck::kChecks) {
    progress.fault = FftFault{static_cast<fftcheck::Check>(check - 1),
                              kernel::Read(channel.faultLength),
                              kernel::Read(channel.squaring),
                              std::bit_cast<double>(kernel::Read(channel.error)),
                              kernel::Read(channel.found),
                              kernel::Read(channel.expected),
                              kernel::Read(channel.modulus),
                              FftLevelFrom(kernel::Read(channel.faultLevel))};
  }
  return progress;
}

RunFailure FftFaultFailure(std::wstring_view kernel, std::uint32_t elapsedMs,
                           const FftFault& fault) {
  const std::string after = utils::FormatMinSec(static_cast<std::int32_t>(elapsedMs / 1000));
  std::wstring message = std::wstring(kernel) + L" hat nach " +
                         std::wstring(after.begin(), after.end()) +
                         L" ein falsches Ergebnis erhalten: FFT-Länge " +
                         FftLengthText(fault.length) + L" (" + FftLevelText(fault.level) + L"), ";
  switch (fault.check) {
    case fftcheck::Check::Rounding:
      // Never a number made of what is not one.
      message += std::isfinite(fault.error)
                     ? L"Rundungsfehler " + utils::Decimal(fault.error, 4) +
                           L", höchstens 0,40 erlaubt (" + Squaring(fault.squaring) + L")."
                     : L"ein Ergebnis der Rücktransformation war keine endliche Zahl, sondern "
                       L"NaN oder unendlich (" +
                           Squaring(fault.squaring) + L").";
      break;
    case fftcheck::Check::Sum:
      message += L"die Summenprobe ergab " + std::to_wstring(fault.found) + L" statt " +
                 std::to_wstring(fault.expected) + L" (modulo " + std::to_wstring(fault.modulus) +
                 L", " + Squaring(fault.squaring) + L").";
      break;
    case fftcheck::Check::Residue:
      message += L"nach " + std::to_wstring(fault.squaring) + L" Quadrierungen die Prüfsumme " +
                 utils::Hex(fault.found) + L" statt " + utils::Hex(fault.expected) + L".";
      break;
    case fftcheck::Check::Carries:
      message += L"die Überträge änderten den Wert der Zahl (" + Rest(fault) + L", " +
                 Squaring(fault.squaring) + L").";
      break;
    case fftcheck::Check::Kept:
      message += L"ihre Ziffern änderten sich zwischen zwei Quadrierungen (" +
                 (std::isfinite(fault.error) ? Rest(fault)
                                             : std::wstring(L"eine war keine endliche Zahl")) +
                 L", " + Squaring(fault.squaring) + L").";
      break;
  }
  const std::wstring where = fault.level == FftLevel::Ram
                                 ? L"mit Daten aus dem Arbeitsspeicher, der selbst der Grund "
                                   L"sein kann"
                                 : L"mit Daten in seinen Caches";
  return {kComputeError,
          message + L" Der Prozessor hat unter Last falsch gerechnet, " + where +
              L". So läuft dieser PC nicht stabil. Prüfe Übertaktung, Spannung (auch "
              L"Undervolting und Kurvenversatz des Kerns) und Kühlung."};
}

RunFailure FftNotHadFailure(std::wstring_view kernel) {
  return {kFailed, std::wstring(kernel) +
                       L" bekam den Speicher für die Daten seiner FFT-Längen nicht: Andere "
                       L"Programme belegen ihn. Schließe sie, oder wähle eine Art der Last mit "
                       L"weniger Kernen."};
}

void FftWatch::Record(std::uint32_t length, FftLevel level, double worstError) {
  if (length == 0) return;
  lengths_[level].insert(length);
  if (std::isfinite(worstError) && worstError > worstError_) worstError_ = worstError;
}

std::wstring FftWatch::Summary() const {
  if (lengths_.empty()) return {};
  std::vector<std::wstring> levels;
  std::size_t count = 0;
  for (const auto& [level, lengths] : lengths_) {
    std::vector<std::wstring> texts;
    for (const std::uint32_t length : lengths) texts.push_back(FftLengthText(length));
    levels.push_back(utils::Listed(texts) + L" (" + FftLevelText(level) + L")");
    count += lengths.size();
  }
  std::wstring text = count == 1 ? L"Länge " : L"Längen ";
  for (std::size_t i = 0; i < levels.size(); ++i) text += (i > 0 ? L", " : L"") + levels[i];
  return text + L", größter Rundungsfehler " + utils::Decimal(worstError_, 3);
}

}  // namespace run

namespace run {

namespace {

// The FFT load's part of a run: the lengths of the run and of the stage,
// the first kernel's length beside the clock, and a failed check by name.
class FftLoadPart final : public LoadPart {
 public:
  void StageBegan() override { stage_.Clear(); }

  void Seen(std::size_t kernel, std::uint32_t stageMs, const KernelProgress& progress) override {
    const auto* fft = std::get_if<FftProgress>(&progress.load);
    if (fft == nullptr) return;
    run_.Record(fft->length, fft->level, fft->worstError);
    stage_.Record(fft->length, fft->level, fft->worstError);
    if (kernel == 0) {
      first_ = *fft;
      firstSeenMs_ = stageMs;
    }
  }

  // The first kernel's length, where it told one this tick.
  [[nodiscard]] std::wstring Shown(const std::wstring& clock,
                                   std::uint32_t stageMs) const override {
    if (!firstSeenMs_ || *firstSeenMs_ != stageMs || first_.length == 0) return clock;
    return clock + (clock.empty() ? L"" : L", ") + FftShown(first_.length, first_.level);
  }

  std::optional<RunFailure> Ended(const PlannedKernel& kernel, std::uint32_t stageMs,
                                  std::uint32_t exitCode, const std::optional<KernelProgress>& told,
                                  Books& /*books*/) override {
    const std::wstring name = KernelName(kernel.file, kernel.cpu, kernel.set);
    if (exitCode == static_cast<std::uint32_t>(kernel::ExitCode::WrongResult) && told) {
      // Its channel outlives it: which check failed is read after its end.
      if (const auto* fft = std::get_if<FftProgress>(&told->load); fft && fft->fault) {
        return FftFaultFailure(name, stageMs, *fft->fault);
      }
    }
    if (exitCode == static_cast<std::uint32_t>(kernel::ExitCode::NoMemory)) {
      return FftNotHadFailure(name);
    }
    return std::nullopt;
  }

  [[nodiscard]] std::wstring EndFigures(const ClockWatch& clocks,
                                        const StageClock& /*stageMs*/) const override {
    const auto gflops = clocks.GflopsPerKernel();
    if (!gflops) return {};
    return L"FFT-Last: " + GflopsPerCpu(*gflops) + (run_.Empty() ? L"" : L", " + run_.Summary()) +
           L".";
  }

  [[nodiscard]] std::wstring TurnFigures(const ClockWatch& clocks) const override {
    std::wstring figures = LoadPart::TurnFigures(clocks);
    if (!stage_.Empty()) figures += (figures.empty() ? L"" : L", ") + stage_.Summary();
    return figures;
  }

 private:
  FftWatch run_;
  FftWatch stage_;
  FftProgress first_;
  std::optional<std::uint32_t> firstSeenMs_;
};

}  // namespace

std::unique_ptr<LoadPart> FftPart() { return std::make_unique<FftLoadPart>(); }

}  // namespace run
