/*
 * Words a failed FFT check for the user and gathers what the FFT kernels went through.
 * FftFaultFailure joins who failed and when, what the check found, and advice. FftWatch keeps each
 * length once and the largest rounding error: Record feeds them, Summary reads them.
 */
#include "fft_watch.h"

#include <cstdio>

#include "Utils.h"

namespace run {

namespace {

std::wstring Hex(std::uint64_t value) {
  // "0x", 16 digits and the closing null take 19 of the 24 places.
  wchar_t text[24];
  std::swprintf(text, std::size(text), L"0x%016llX", static_cast<unsigned long long>(value));
  return text;
}

// The prime the sum check works modulo (the kernel's kFftPrime).
constexpr std::uint64_t kSumPrime = 7340033;

}  // namespace

std::wstring FftLengthText(std::uint32_t length) {
  // Shortens whole multiples only: 65536 becomes 64K, 1536 stays 1536.
  if (length >= 1024 && length % 1024 == 0) return std::to_wstring(length / 1024) + L"K";
  return std::to_wstring(length);
}

RunFailure FftFaultFailure(std::wstring_view kernel, std::uint32_t elapsedMs,
                           const FftFault& fault) {
  // Drops the part of a second: 724,900 ms count as 724 s. Widening char by char below suits ASCII
  // only.
  const std::string after = utils::FormatMinSec(static_cast<std::int32_t>(elapsedMs / 1000));
  std::wstring message =
      std::wstring(kernel) + L" hat nach " + std::wstring(after.begin(), after.end()) +
      L" ein falsches Ergebnis erhalten: FFT-Länge " + FftLengthText(fault.length) + L", ";
  switch (fault.check) {
    case fftcheck::Check::Rounding:
      // The 0,40 is fixed text, not read from the fault: a change of the limit has to be made here
      // too.
      message += L"Rundungsfehler " + utils::Decimal(fault.error, 4) +
                 L", höchstens 0,40 erlaubt (Quadrierung " + std::to_wstring(fault.squaring) +
                 L").";
      break;
    case fftcheck::Check::Sum:
      message += L"die Summenprobe ergab " + std::to_wstring(fault.found) + L" statt " +
                 std::to_wstring(fault.expected) + L" (modulo " + std::to_wstring(kSumPrime) +
                 L", Quadrierung " + std::to_wstring(fault.squaring) + L").";
      break;
    case fftcheck::Check::Residue:
      message += L"nach " + std::to_wstring(fault.squaring) + L" Quadrierungen die Prüfsumme " +
                 Hex(fault.found) + L" statt " + Hex(fault.expected) + L".";
      break;
  }
  return {kComputeError,
          message +
              L" Der Prozessor hat unter Last falsch gerechnet, mit Daten in seinen Caches. So "
              L"läuft dieser PC nicht stabil. Prüfe Übertaktung, Spannung (auch Undervolting "
              L"und Kurvenversatz des Kerns) und Kühlung."};
}

void FftWatch::Record(std::uint32_t length, double worstError) {
  // Length 0 leaves the rounding error alone as well, so Summary has a length to name whenever an
  // error was kept.
  if (length == 0) return;
  lengths_.insert(length);
  if (worstError > worstError_) worstError_ = worstError;
}

std::wstring FftWatch::Summary() const {
  if (lengths_.empty()) return {};
  // The set is sorted, so its ends are the shortest and the longest length.
  const std::uint32_t least = *lengths_.begin();
  const std::uint32_t most = *lengths_.rbegin();
  const std::wstring lengths =
      least == most ? L"Länge " + FftLengthText(least)
                    : L"Längen " + FftLengthText(least) + L" bis " + FftLengthText(most);
  return lengths + L", größter Rundungsfehler " + utils::Decimal(worstError_, 3);
}

}  // namespace run
