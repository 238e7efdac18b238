#pragma once

// Where the programs take their DLLs from: System32, never their own folder.
//
// Users unzip the tool into folders where other files pile up (Downloads);
// Windows looks for a DLL that is not a KnownDLL in a program's own folder
// first, so a file there named like a system DLL would run inside the
// programs. Their static imports are therefore KnownDLLs only (which always
// come from System32), the first thing each program does is to restrict
// every later DLL load to System32, and only then are the common controls
// and the multimedia DLL loaded (delay-loaded; see cmake/DelayLoad.cmake).

#include <windows.h>

namespace ui {

// From now on every DLL the process loads, by itself or on behalf of the
// system DLLs it uses, comes from System32 (or, for the common controls,
// from the side-by-side assembly the manifest names).
void RestrictDllSearchToSystem32();

// A function of an already loaded system DLL (kernel32, user32) that older
// Windows versions lack; nullptr there. Looked up at run time so that the
// programs still start where it is missing.
template <typename Fn>
Fn SystemFunction(const wchar_t* module, const char* name) {
  const HMODULE loaded = ::GetModuleHandleW(module);
  if (loaded == nullptr) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(loaded, name)));
}

}  // namespace ui
