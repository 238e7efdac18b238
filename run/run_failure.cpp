#include "run_failure.h"

#include "KernelExitCode.h"
#include "Utils.h"

namespace run {

namespace {

// The launcher's own file; the kernels must lie beside it.
constexpr wchar_t kLauncherFile[] = L"calorix3.exe";

// The system's text ends with a full stop and a line break; our sentence
// goes on after it.
std::wstring_view TrimSystemMessage(std::wstring_view text) {
  while (!text.empty() && (text.back() == L'.' || text.back() == L' ' || text.back() == L'\r' ||
                           text.back() == L'\n')) {
    text.remove_suffix(1);
  }
  return text;
}

std::wstring MinSec(std::uint32_t elapsedMs) {
  const std::string text = utils::FormatMinSec(static_cast<std::int32_t>(elapsedMs / 1000));
  return {text.begin(), text.end()};  // ASCII only
}

}  // namespace

std::wstring CpuName(const processors::LogicalCpu& cpu) {
  std::wstring name = L"CPU " + std::to_wstring(cpu.index);
  if (cpu.core) name += L" (Kern " + std::to_wstring(*cpu.core) + L")";
  return name;
}

std::wstring KernelName(std::wstring_view kernelFile,
                        const std::optional<processors::LogicalCpu>& cpu,
                        std::optional<vectorset::Set> set) {
  std::wstring name(kernelFile);
  if (set) name += L" (" + std::wstring(vectorset::DisplayName(*set)) + L")";
  if (cpu) name += L" auf " + CpuName(*cpu);
  return name;
}

RunFailure StartFailure(std::wstring_view kernelFile, const StartError& error,
                        const std::optional<processors::LogicalCpu>& cpu,
                        std::optional<vectorset::Set> set) {
  if (error.notFound) {
    return {kFailed, std::wstring(kernelFile) +
                         L" wurde nicht gefunden. Die Datei muss im selben Ordner liegen wie " +
                         kLauncherFile + L"."};
  }
  const std::wstring_view reason = TrimSystemMessage(error.systemMessage);
  return {kFailed, KernelName(kernelFile, cpu, set) + L" lässt sich nicht starten" +
                       (reason.empty() ? L"" : L": " + std::wstring(reason)) + L" (Fehler " +
                       std::to_wstring(error.code) + L")."};
}

RunFailure KernelEndedFailure(std::wstring_view kernelFile, std::uint32_t elapsedMs,
                              std::uint32_t exitCode,
                              const std::optional<processors::LogicalCpu>& cpu,
                              std::optional<vectorset::Set> set) {
  const std::wstring kernel = KernelName(kernelFile, cpu, set);
  const std::wstring after = L" nach " + MinSec(elapsedMs);
  if (exitCode == static_cast<std::uint32_t>(kernel::ExitCode::WrongResult)) {
    return {kComputeError,
            kernel + L" hat" + after +
                L" ein falsches Rechenergebnis erhalten: Der Prozessor hat unter Last falsch "
                L"gerechnet. So läuft dieser PC nicht stabil. Prüfe Übertaktung, Spannung "
                L"(auch Undervolting) und Kühlung."};
  }
  if (exitCode == static_cast<std::uint32_t>(kernel::ExitCode::SetNotSupported)) {
    return {kFailed, kernel + L" hat den Befehlssatz abgelehnt (Exit-Code " + HexCode(exitCode) +
                         L"): Dieser Prozessor oder diese Windows-Version kann ihn nicht "
                         L"ausführen. Wähle eine Auslastung ohne Vektorlast oder mit einem "
                         L"kleineren Befehlssatz (/vektor:avx2, avx oder sse2)."};
  }
  return {kFailed, kernel + L" wurde" + after + L" vorzeitig beendet (Exit-Code " +
                       HexCode(exitCode) +
                       L"). Die Last lief nicht die ganze Zeit. Ein Virenscanner, der "
                       L"Task-Manager oder ein Absturz kann das Programm beendet haben."};
}

RunFailure StalledFailure(std::wstring_view kernelFile, std::uint32_t sinceMs,
                          const std::optional<processors::LogicalCpu>& cpu,
                          std::optional<vectorset::Set> set) {
  return {kFailed, KernelName(kernelFile, cpu, set) + L" hat seit " + MinSec(sinceMs) +
                       L" kaum noch gerechnet: In 10 Sekunden bekam es weniger als 1 Sekunde "
                       L"Rechenzeit, die Last lief also nicht. Ein anderes Programm hält es "
                       L"vielleicht an (ein Debugger oder ein Virenscanner), oder Programme mit "
                       L"höherer Priorität nehmen ihm die CPU."};
}

RunFailure SleepFailure() {
  return {kFailed,
          L"Der PC war während des Laufs im Energiesparmodus. Die Last war dabei unterbrochen, "
          L"deshalb zählt der Lauf nicht."};
}

namespace {

std::wstring Cores(std::size_t count) {
  return std::to_wstring(count) + (count == 1 ? L" Kern" : L" Kerne");
}

}  // namespace

std::wstring CoreByCorePassed(std::size_t tested) {
  return L"Kern für Kern: " + Cores(tested) + L" ohne Fehler.";
}

RunFailure CoreByCoreFailure(const std::vector<RunFailure>& failedCores, std::size_t tested) {
  const auto cores = Cores;
  const std::size_t failed = failedCores.size();
  std::wstring message = L"Kern für Kern: " + cores(tested >= failed ? tested - failed : 0) +
                         L" ohne Fehler, " + cores(failed) + L" mit Fehler.";
  bool wrongResult = false;
  for (const RunFailure& core : failedCores) {
    message += L"\n\n" + core.message;
    wrongResult = wrongResult || core.state == kComputeError;
  }
  return {wrongResult ? kComputeError : kFailed, message};
}

RunFailure CutOffCoreFailure(std::uint32_t core) {
  return {kFailed, L"Kern " + std::to_wstring(core) +
                       L": der PC lief nicht weiter (Absturz, Einfrieren oder Neustart)"};
}

RunFailure NoCoreFailure() {
  return {kFailed, L"Kern für Kern: Keiner der gewählten Kerne ist auf diesem PC vorhanden."};
}

std::wstring HexCode(std::uint32_t code) {
  constexpr std::wstring_view kDigits = L"0123456789ABCDEF";
  std::wstring text = L"0x00000000";
  for (auto digit = text.rbegin(); code != 0; ++digit, code >>= 4U) *digit = kDigits[code & 0xFU];
  return text;
}

}  // namespace run
