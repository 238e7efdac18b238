#pragma once

// The files a search pattern finds, the search's handle closed however the
// caller's work on them ends.

#include <windows.h>

#include <memory>
#include <string>

namespace ui {

// `each` with the name of every file (not folder) that `pattern`
// ("C:\\Berichte\\*") finds.
template <typename Each>
void ForEachFile(const std::wstring& pattern, Each each) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  const std::unique_ptr<void, decltype(&::FindClose)> closer(search, &::FindClose);
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      each(std::wstring(found.cFileName));
  } while (::FindNextFileW(search, &found) != FALSE);
}

}  // namespace ui
