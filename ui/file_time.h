#pragma once

// A FILETIME (100-ns steps, in two halves) as one number.

#include <windows.h>

#include <cstdint>

namespace ui {

inline std::uint64_t HundredNanoseconds(const FILETIME& time) {
  return ULARGE_INTEGER{{time.dwLowDateTime, time.dwHighDateTime}}.QuadPart;
}

}  // namespace ui
