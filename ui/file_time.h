#pragma once

// Times as Win32 gives them: a FILETIME (100-ns steps, in two halves) as
// one number, and the CPU time a thread has used.

#include <windows.h>

#include <cstdint>
#include <optional>

namespace ui {

inline std::uint64_t HundredNanoseconds(const FILETIME& time) {
  return ULARGE_INTEGER{{time.dwLowDateTime, time.dwHighDateTime}}.QuadPart;
}

// User plus kernel time of a thread so far, in milliseconds; nothing when
// it cannot be read.
inline std::optional<std::uint64_t> ThreadCpuTimeMs(HANDLE thread) {
  FILETIME created{};
  FILETIME exited{};
  FILETIME kernelTime{};
  FILETIME userTime{};
  if (::GetThreadTimes(thread, &created, &exited, &kernelTime, &userTime) == FALSE) {
    return std::nullopt;
  }
  return (HundredNanoseconds(kernelTime) + HundredNanoseconds(userTime)) / 10'000;
}

}  // namespace ui
