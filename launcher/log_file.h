#pragma once

// The file that /protokoll appends the runs to, and the local time its
// lines begin with.

#include <windows.h>

#include <string>
#include <variant>

#include "handle.h"
#include "run_log.h"

class LogFile {
 public:
  // Opens `path` (a relative one from the current folder) for appending
  // only, creating it with its header if it is new; another launcher may
  // have it open as well. The system's error code when it cannot.
  static std::variant<LogFile, DWORD> Open(const std::wstring& path);

  // Appends `line` whole, in one write: lines of two launchers never mix.
  // False when it could not be written.
  bool Append(const std::wstring& line) const;

 private:
  explicit LogFile(ui::UniqueKernelHandle file) : file_(std::move(file)) {}

  ui::UniqueKernelHandle file_;
};

// Now, in local time with its offset from UTC.
runlog::LocalTime LocalNow();
