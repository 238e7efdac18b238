#include "system_dlls.h"

namespace ui {

void RestrictDllSearchToSystem32() {
  // Windows 8 and later, and Windows 7 with KB2533623.
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  const auto setDefaultDirectories =
      SystemFunction<SetDefaultDllDirectoriesFn>(L"kernel32.dll", "SetDefaultDllDirectories");
  if (setDefaultDirectories != nullptr &&
      setDefaultDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) != FALSE) {
    return;
  }
  // Without it, at least the current directory leaves the search.
  ::SetDllDirectoryW(L"");
}

}  // namespace ui
