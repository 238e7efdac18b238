#pragma once

// The common controls (version 6, through the launcher's manifest) are
// delay-loaded: comctl32.dll is not a KnownDLL, so it must be loaded only
// after the DLL search is restricted to System32 (system_dlls.h). A program
// that creates no common control, such as the kernel, never loads it.

#include <windows.h>

namespace ui {

// Registers the window classes of the given ICC_* groups; cheap to repeat.
// Each control calls it for its own class before creating its window.
void EnsureCommonControls(DWORD classes);

}  // namespace ui
