#include "memory_plan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <limits>
#include <numeric>

#include "Utils.h"

namespace run {

std::uint64_t MemoryReserve(std::uint64_t totalBytes) {
  return std::max<std::uint64_t>(totalBytes / 10, 1024 * kMegabyte);
}

std::uint64_t LeastMemoryMegabytes(std::uint64_t lastLevelCacheBytes) {
  constexpr std::uint64_t kTimesTheCache = 4;
  constexpr std::uint64_t kLeast = 64;
  return std::max(kLeast, (kTimesTheCache * lastLevelCacheBytes + kMegabyte - 1) / kMegabyte);
}

std::optional<MemorySplit> SplitMemory(const MemoryStatus& memory, std::uint32_t kernels,
                                       std::optional<std::uint64_t> askedMegabytes,
                                       std::uint64_t leastMegabytes) {
  if (kernels == 0) return std::nullopt;
  const std::uint64_t freeMegabytes = memory.freeBytes / kMegabyte;
  std::uint64_t megabytes = 0;
  if (askedMegabytes) {
    if (*askedMegabytes > freeMegabytes) return std::nullopt;
    megabytes = *askedMegabytes;
  } else {
    const std::uint64_t reserve = MemoryReserve(memory.totalBytes);
    if (memory.freeBytes <= reserve) return std::nullopt;
    megabytes = (memory.freeBytes - reserve) / kMegabyte;
  }
  const std::uint64_t each = megabytes / kernels;
  if (each == 0 || each > std::numeric_limits<std::uint32_t>::max() ||
      each * kernels < leastMegabytes) {
    return std::nullopt;
  }
  return MemorySplit{static_cast<std::uint32_t>(each), each * kernels};
}

namespace {

constexpr double kGigabyte = 1024.0 * 1024.0 * 1024.0;

// The bits in which two words differ: "Bit 17", "Bits 3, 17", "40 Bits".
std::wstring DifferentBits(std::uint64_t a, std::uint64_t b) {
  std::uint64_t differ = a ^ b;
  const int count = std::popcount(differ);
  if (count > 4) return std::to_wstring(count) + L" Bits";
  std::wstring bits;
  for (; differ != 0; differ &= differ - 1) {
    bits += (bits.empty() ? L"" : L", ") + std::to_wstring(std::countr_zero(differ));
  }
  return (count == 1 ? L"Bit " : L"Bits ") + bits;
}

constexpr wchar_t kMemoryAdvice[] =
    L"Prüfe das XMP/EXPO-Profil, die Spannungen und Timings des Arbeitsspeichers, oder teste "
    L"die Module einzeln.";
constexpr wchar_t kLessMemoryAdvice[] =
    L"Schließe andere Programme oder wähle weniger (/speicher:MB).";

}  // namespace

std::wstring Gigabytes(std::uint64_t bytes, int decimals) {
  return utils::Decimal(static_cast<double>(bytes) / kGigabyte, decimals) + L" GB";
}

std::wstring MemoryHint(std::uint64_t bytes, std::size_t cpus) {
  return L"Den Arbeitsspeicher prüfen: " + Gigabytes(bytes) + L" mit " +
         (cpus == 1 ? std::wstring(L"einer CPU") : L"allen " + std::to_wstring(cpus) + L" CPUs");
}

std::wstring LockRefusal(std::uint32_t step, std::uint32_t error) {
  if (step == 0 && error == 0) return {};
  std::wstring text = L"Windows-Fehler " + std::to_wstring(error);
  if (step == 1) text += L" beim Vergrößern des Arbeitssatzes";
  if (step == 2) text += L" beim Sperren der Seiten";
  struct Known {
    std::uint32_t error;
    const wchar_t* why;
  };
  static constexpr Known kKnown[] = {
      {5, L"Zugriff verweigert"},
      {8, L"zu wenig Arbeitsspeicher frei"},
      {14, L"zu wenig Arbeitsspeicher frei"},
      {1314, L"dem Benutzer fehlt das Recht dazu"},
      {1450, L"Windows fehlen die Systemressourcen dafür"},
      {1453, L"das Kontingent für den Arbeitssatz reicht nicht"},
      {1816, L"das Kontingent reicht nicht"},
  };
  for (const Known& known : kKnown) {
    if (known.error == error) return text + L": " + known.why;
  }
  return text;
}

void MemoryWatch::Clear(std::uint64_t bytesUnderTest, std::vector<std::wstring> cpus) {
  bytesUnderTest_ = bytesUnderTest;
  cpus_ = std::move(cpus);
  kernels_.clear();
}

std::size_t MemoryWatch::Kernels() const { return std::max(cpus_.size(), kernels_.size()); }

void MemoryWatch::Record(std::size_t kernel, std::uint32_t elapsedMs, const MemoryTold& told) {
  if (kernels_.size() <= kernel) kernels_.resize(kernel + 1);
  Kernel& watched = kernels_[kernel];
  watched.told = told;
  watched.seen = true;
  // Its speed counts from the last tick that saw it still setting up.
  if (told.settingUp) watched.testingSinceMs = elapsedMs;
}

std::uint64_t MemoryWatch::BytesChecked() const {
  std::uint64_t bytes = 0;
  for (const Kernel& kernel : kernels_) bytes += kernel.told.bytesChecked;
  return bytes;
}

bool MemoryWatch::SettingUp() const {
  if (kernels_.size() < cpus_.size()) return true;
  return std::ranges::any_of(
      kernels_, [](const Kernel& kernel) { return !kernel.seen || kernel.told.settingUp; });
}

double MemoryWatch::Coverage() const {
  return bytesUnderTest_ == 0
             ? 0.0
             : 100.0 * static_cast<double>(BytesChecked()) / static_cast<double>(bytesUnderTest_);
}

MemoryWatch::Slowest MemoryWatch::SlowestCoverage() const {
  const std::size_t kernels = Kernels();
  if (kernels == 0 || bytesUnderTest_ == 0) return {};
  const double each = static_cast<double>(bytesUnderTest_) / static_cast<double>(kernels);
  Slowest slowest{0, -1.0};
  for (std::size_t k = 0; k < kernels; ++k) {
    const double bytes =
        k < kernels_.size() ? static_cast<double>(kernels_[k].told.bytesChecked) : 0.0;
    const double coverage = 100.0 * bytes / each;
    if (slowest.coverage < 0 || coverage < slowest.coverage) slowest = {k, coverage};
  }
  return slowest;
}

std::optional<MemoryWatch::Slowest> MemoryWatch::CheckedLessThanOnce() const {
  if (Kernels() == 0) return std::nullopt;
  const Slowest slowest = SlowestCoverage();
  if (slowest.coverage >= 100.0) return std::nullopt;
  return slowest;
}

std::optional<MemoryWatch::Slowest> MemoryWatch::Lagging() const {
  const Slowest slowest = SlowestCoverage();
  if (Kernels() < 2 || slowest.coverage >= (1.0 - kSlowestShare) * Coverage()) {
    return std::nullopt;
  }
  return slowest;
}

double MemoryWatch::Speed(std::uint32_t elapsedMs) const {
  std::vector<std::size_t> every(kernels_.size());
  std::iota(every.begin(), every.end(), std::size_t{0});
  return SpeedOf(every, elapsedMs);
}

double MemoryWatch::SpeedOf(const std::vector<std::size_t>& kernels,
                            std::uint32_t elapsedMs) const {
  double speed = 0;
  for (const std::size_t index : kernels) {
    if (index >= kernels_.size()) continue;
    const Kernel& kernel = kernels_[index];
    if (elapsedMs <= kernel.testingSinceMs) continue;
    speed += static_cast<double>(kernel.told.bytesChecked) / kGigabyte /
             (static_cast<double>(elapsedMs - kernel.testingSinceMs) / 1000.0);
  }
  return speed;
}

double MemoryWatch::CoverageOf(const std::vector<std::size_t>& kernels) const {
  const std::size_t all = Kernels();
  if (all == 0 || bytesUnderTest_ == 0 || kernels.empty()) return 0;
  const double each = static_cast<double>(bytesUnderTest_) / static_cast<double>(all);
  double bytes = 0;
  for (const std::size_t index : kernels) {
    if (index < kernels_.size()) bytes += static_cast<double>(kernels_[index].told.bytesChecked);
  }
  return 100.0 * bytes / (each * static_cast<double>(kernels.size()));
}

std::wstring MemoryWatch::Now(std::uint32_t elapsedMs) const {
  if (SettingUp()) return kMemorySettingUp;
  const std::wstring coverage = utils::Decimal(Coverage(), 0) + L" %";
  // In place of the size and the speed, so that it fits the hint panel
  // beside the countdown.
  if (const auto slowest = Lagging()) {
    return coverage + L", langsamste CPU " + utils::Decimal(slowest->coverage, 0) + L" %";
  }
  return Gigabytes(bytesUnderTest_) + L": " + coverage + L", " +
         utils::Decimal(Speed(elapsedMs), 1) + L" GB/s";
}

std::wstring MemoryWatch::Summary(std::uint32_t elapsedMs) const {
  std::size_t locked = 0;
  const Kernel* unlocked = nullptr;
  for (const Kernel& kernel : kernels_) {
    if (kernel.told.locked) {
      ++locked;
    } else if (unlocked == nullptr) {
      unlocked = &kernel;
    }
  }
  std::wstring lock;
  if (locked == 0) {
    lock = L"nicht im RAM gesperrt";
  } else if (locked == kernels_.size()) {
    lock = L"im RAM gesperrt";
  } else {
    lock = L"bei " + std::to_wstring(locked) + L" von " + std::to_wstring(kernels_.size()) +
           L" CPUs im RAM gesperrt";
  }
  // Why not, as the first kernel that was not locked told it.
  if (unlocked != nullptr) {
    const std::wstring why = LockRefusal(unlocked->told.lockStep, unlocked->told.lockError);
    const auto index = static_cast<std::size_t>(unlocked - kernels_.data());
    if (!why.empty()) {
      lock +=
          L" (" + (locked > 0 && index < cpus_.size() ? cpus_[index] + L": " : L"") + why + L")";
    }
  }
  std::wstring coverage = utils::Decimal(Coverage(), 0) + L" % geprüft";
  if (const auto slowest = Lagging()) {
    coverage += L", langsamste " +
                (slowest->kernel < cpus_.size() ? cpus_[slowest->kernel]
                                                : L"CPU " + std::to_wstring(slowest->kernel)) +
                L" " + utils::Decimal(slowest->coverage, 0) + L" %";
  }
  return L"Arbeitsspeicher " + Gigabytes(bytesUnderTest_) + L": " + coverage + L", " +
         utils::Decimal(Speed(elapsedMs), 1) + L" GB/s, " + lock + L".";
}

namespace {

// Where and what the word was: "bei 3,21 GB ihres Bereichs stand … statt …
// (Bit 17 anders; erneut gelesen …), Muster „Zufall“, Durchgang 3. "
std::wstring WordSaid(const MemoryFault& fault) {
  return L"bei " + Gigabytes(fault.offset, 2) + L" ihres Bereichs stand " + utils::Hex(fault.read) +
         L" statt " + utils::Hex(fault.expected) + L" (" +
         DifferentBits(fault.read, fault.expected) + L"; erneut gelesen " +
         utils::Hex(fault.reread) + L"), Muster „" +
         std::wstring(memorypattern::Name(fault.pattern)) + L"“, Durchgang " +
         std::to_wstring(fault.pass + 1) + L". ";
}

std::wstring After(std::uint32_t elapsedMs) {
  const std::string after = utils::FormatMinSec(static_cast<std::int32_t>(elapsedMs / 1000));
  return {after.begin(), after.end()};
}

// "3 (4), 11 (1)": each of `counts` that is not 0, by its number, and how
// often.
template <std::size_t N>
std::wstring Counted(const std::array<std::uint64_t, N>& counts) {
  std::wstring said;
  for (std::size_t i = 0; i < N; ++i) {
    if (counts[i] == 0) continue;
    said += (said.empty() ? L"" : L", ") + std::to_wstring(i) + L" (" + std::to_wstring(counts[i]) +
            L")";
  }
  return said;
}

}  // namespace

std::wstring WrongWords(std::uint64_t words) {
  return std::to_wstring(words) + (words == 1 ? L" falsches Wort" : L" falsche Wörter");
}

std::wstring ErrorsNow(std::uint64_t words) { return std::to_wstring(words) + L" Fehler"; }

RunFailure MemoryErrorsFailure(const memoryerrors::Tally& errors, std::wstring_view kernel,
                               std::uint32_t elapsedMs, const MemoryFault& first) {
  std::wstring patterns;
  for (std::size_t p = 0; p < errors.byPattern.size(); ++p) {
    if (errors.byPattern[p] == 0) continue;
    patterns += (patterns.empty() ? L"" : L", ") + std::wstring(L"„") +
                std::wstring(memorypattern::Name(static_cast<memorypattern::Pattern>(p))) + L"“ " +
                std::to_wstring(errors.byPattern[p]);
  }
  const std::wstring message =
      L"Der Speichertest fand " + WrongWords(errors.words) + L": " +
      std::to_wstring(errors.readRightAgain) + L" erneut gelesen richtig (falsch gelesen), " +
      std::to_wstring(errors.storedWrong) + L" falsch gespeichert. Bits (Anzahl): " +
      Counted(errors.byBit) + L"; Byte-Spuren: " + Counted(errors.byLane) + L"; Muster: " +
      patterns + L". Das erste fand " + std::wstring(kernel) + L" nach " + After(elapsedMs) +
      L": " + WordSaid(first) + L"So läuft dieser PC nicht stabil. " + kMemoryAdvice;
  return {kComputeError, message};
}

RunFailure MemoryFaultFailure(std::wstring_view kernel, std::uint32_t elapsedMs,
                              const MemoryFault& fault) {
  std::wstring message = std::wstring(kernel) + L" fand nach " + After(elapsedMs) +
                         L" einen Speicherfehler: " + WordSaid(fault);
  if (fault.reread == fault.expected) {
    message +=
        L"Erneut gelesen stimmte das Wort: Das Lesen schlug fehl, meist am "
        L"Speichercontroller oder an zu knappen Timings. ";
  } else if (fault.reread == fault.read) {
    message += L"Auch erneut gelesen stand der falsche Wert dort: Er wurde so gespeichert. ";
  }
  return {kComputeError, message + L"So läuft dieser PC nicht stabil. " + kMemoryAdvice};
}

RunFailure MemoryShortFailure(std::optional<std::uint64_t> askedBytes, const MemoryStatus& memory,
                              std::uint64_t leastBytes) {
  if (askedBytes && *askedBytes < leastBytes) {
    return {kFailed, L"Für den Speichertest waren " + Gigabytes(*askedBytes, 2) +
                         L" verlangt; er braucht mindestens " + Gigabytes(leastBytes, 2) +
                         L", sonst bliebe er im Cache des Prozessors. Wähle mehr (/speicher:MB)."};
  }
  if (askedBytes) {
    return {kFailed, L"Für den Speichertest waren " + Gigabytes(*askedBytes) +
                         L" verlangt, frei sind nur " + Gigabytes(memory.freeBytes) + L". " +
                         kLessMemoryAdvice};
  }
  return {kFailed, L"Für den Speichertest ist zu wenig Arbeitsspeicher frei: " +
                       Gigabytes(memory.freeBytes) + L", und " +
                       Gigabytes(MemoryReserve(memory.totalBytes)) +
                       L" bleiben Windows. Schließe andere Programme."};
}

RunFailure MemoryNotHadFailure(std::wstring_view kernel, std::uint32_t megabytes) {
  return {kFailed, std::wstring(kernel) + L" bekam die " + std::to_wstring(megabytes) +
                       L" MB ihres Bereichs nicht: Andere Programme belegen den Speicher "
                       L"inzwischen. " +
                       kLessMemoryAdvice};
}

RunFailure MemoryNotCoveredFailure(std::wstring_view kernel, double coverage,
                                   std::int32_t minutes) {
  return {kFailed, std::wstring(kernel) + L" hat ihren Bereich in " + std::to_wstring(minutes) +
                       (minutes == 1 ? L" Minute" : L" Minuten") +
                       L" nicht einmal ganz geprüft, nur zu " + utils::Decimal(coverage, 0) +
                       L" %: Das ist kein bestandener Test. Wähle mehr Minuten oder weniger "
                       L"Speicher (/speicher:MB), oder schließe Programme, die Windows den "
                       L"Speicher auslagern lassen."};
}

RunFailure MemorySetUpFailure(std::wstring_view kernel, std::uint32_t megabytes,
                              std::uint32_t elapsedMs) {
  const std::string after = utils::FormatMinSec(static_cast<std::int32_t>(elapsedMs / 1000));
  return {kFailed, std::wstring(kernel) + L" hatte die " + std::to_wstring(megabytes) +
                       L" MB ihres Bereichs nach " + std::wstring(after.begin(), after.end()) +
                       L" noch nicht belegt: Windows gab den Speicher nicht schnell genug frei, "
                       L"etwa weil es andere Programme erst auslagern musste. " +
                       kLessMemoryAdvice};
}

}  // namespace run
