#include "memory_plan.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <limits>

#include "Utils.h"

namespace run {

std::uint64_t MemoryReserve(std::uint64_t totalBytes) {
  return std::max<std::uint64_t>(totalBytes / 10, 1024 * kMegabyte);
}

std::optional<MemorySplit> SplitMemory(const MemoryStatus& memory, std::uint32_t kernels,
                                       std::optional<std::uint64_t> askedMegabytes) {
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
  if (each == 0 || each > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return MemorySplit{static_cast<std::uint32_t>(each), each * kernels};
}

namespace {

constexpr double kGigabyte = 1024.0 * 1024.0 * 1024.0;

std::wstring Hex(std::uint64_t word) {
  wchar_t text[24];
  std::swprintf(text, std::size(text), L"0x%016llX", static_cast<unsigned long long>(word));
  return text;
}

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

void MemoryWatch::Clear(std::uint64_t bytesUnderTest) {
  bytesUnderTest_ = bytesUnderTest;
  kernels_.clear();
}

void MemoryWatch::Record(std::size_t kernel, std::uint64_t bytesChecked, bool locked) {
  if (kernels_.size() <= kernel) kernels_.resize(kernel + 1);
  kernels_[kernel] = {bytesChecked, locked};
}

std::uint64_t MemoryWatch::BytesChecked() const {
  std::uint64_t bytes = 0;
  for (const Told& told : kernels_) bytes += told.bytes;
  return bytes;
}

double MemoryWatch::Coverage() const {
  return bytesUnderTest_ == 0
             ? 0.0
             : 100.0 * static_cast<double>(BytesChecked()) / static_cast<double>(bytesUnderTest_);
}

double MemoryWatch::Speed(std::uint32_t elapsedMs) const {
  return elapsedMs == 0 ? 0.0
                        : static_cast<double>(BytesChecked()) / kGigabyte /
                              (static_cast<double>(elapsedMs) / 1000.0);
}

std::wstring MemoryWatch::Now(std::uint32_t elapsedMs) const {
  return Gigabytes(bytesUnderTest_) + L": " + utils::Decimal(Coverage(), 0) + L" %, " +
         utils::Decimal(Speed(elapsedMs), 1) + L" GB/s";
}

std::wstring MemoryWatch::Summary(std::uint32_t elapsedMs) const {
  std::size_t locked = 0;
  for (const Told& told : kernels_) locked += told.locked ? 1 : 0;
  std::wstring lock;
  if (locked == 0) {
    lock = L"nicht im RAM gesperrt";
  } else if (locked == kernels_.size()) {
    lock = L"im RAM gesperrt";
  } else {
    lock = L"bei " + std::to_wstring(locked) + L" von " + std::to_wstring(kernels_.size()) +
           L" CPUs im RAM gesperrt";
  }
  return L"Arbeitsspeicher " + Gigabytes(bytesUnderTest_) + L": " + utils::Decimal(Coverage(), 0) +
         L" % geprüft, " + utils::Decimal(Speed(elapsedMs), 1) + L" GB/s, " + lock + L".";
}

RunFailure MemoryFaultFailure(std::wstring_view kernel, std::uint32_t elapsedMs,
                              const MemoryFault& fault) {
  const std::string after = utils::FormatMinSec(static_cast<std::int32_t>(elapsedMs / 1000));
  std::wstring message =
      std::wstring(kernel) + L" fand nach " + std::wstring(after.begin(), after.end()) +
      L" einen Speicherfehler: bei " + Gigabytes(fault.offset, 2) + L" ihres Bereichs stand " +
      Hex(fault.read) + L" statt " + Hex(fault.expected) + L" (" +
      DifferentBits(fault.read, fault.expected) + L"; erneut gelesen " + Hex(fault.reread) +
      L"), Muster „" + std::wstring(memorypattern::Name(fault.pattern)) + L"“, Durchgang " +
      std::to_wstring(fault.pass + 1) + L". ";
  if (fault.reread == fault.expected) {
    message +=
        L"Erneut gelesen stimmte das Wort: Das Lesen schlug fehl, meist am "
        L"Speichercontroller oder an zu knappen Timings. ";
  } else if (fault.reread == fault.read) {
    message += L"Auch erneut gelesen stand der falsche Wert dort: Er wurde so gespeichert. ";
  }
  return {kComputeError, message + L"So läuft dieser PC nicht stabil. " + kMemoryAdvice};
}

RunFailure MemoryShortFailure(std::optional<std::uint64_t> askedBytes, const MemoryStatus& memory) {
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

}  // namespace run
