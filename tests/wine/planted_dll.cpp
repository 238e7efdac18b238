// A DLL planted beside the programs under the name of a system DLL. If it is
// ever loaded, it leaves a marker beside itself, named after itself and the
// program that loaded it: "<dll>.<program>.loaded". It does nothing else.

#include <windows.h>

#include <string>

namespace {

std::wstring ModulePath(HMODULE module) {
  std::wstring path(MAX_PATH * 4, L'\0');
  path.resize(::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID /*reserved*/) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  const std::wstring host = ModulePath(nullptr);
  const std::wstring marker =
      ModulePath(self) + L"." + host.substr(host.find_last_of(L'\\') + 1) + L".loaded";
  const HANDLE file =
      ::CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  return TRUE;
}
