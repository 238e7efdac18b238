#include "machine_win32.h"

#include <windows.h>

#include <cwchar>
#include <vector>

#include "processor_key.h"
#include "smbios.h"

namespace {

constexpr wchar_t kProcessorKey[] = L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";

std::optional<std::vector<BYTE>> RegistryValue(const wchar_t* name, DWORD kinds) {
  DWORD size = 0;
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, kProcessorKey, name, kinds, nullptr, nullptr, &size) !=
          ERROR_SUCCESS ||
      size == 0) {
    return std::nullopt;
  }
  std::vector<BYTE> bytes(size);
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, kProcessorKey, name, kinds, nullptr, bytes.data(),
                     &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  bytes.resize(size);
  return bytes;
}

std::optional<std::wstring> RegistryText(const wchar_t* name) {
  const auto bytes = RegistryValue(name, RRF_RT_REG_SZ);
  if (!bytes) return std::nullopt;
  std::wstring text(reinterpret_cast<const wchar_t*>(bytes->data()),
                    bytes->size() / sizeof(wchar_t));
  text.resize(std::wcslen(text.c_str()));
  const auto first = text.find_first_not_of(L' ');
  if (first == std::wstring::npos) return std::nullopt;
  return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

std::vector<std::uint8_t> SmbiosTable() {
  // 'RSMB' as the provider's signature, its first letter in the highest byte.
  constexpr DWORD kRsmb =
      (DWORD{'R'} << 24U) | (DWORD{'S'} << 16U) | (DWORD{'M'} << 8U) | DWORD{'B'};
  const UINT size = ::GetSystemFirmwareTable(kRsmb, 0, nullptr, 0);
  if (size == 0) return {};
  std::vector<std::uint8_t> raw(size);
  if (::GetSystemFirmwareTable(kRsmb, 0, raw.data(), size) != size) return {};
  return raw;
}

std::optional<OSVERSIONINFOW> Version() {
  // GetVersionEx answers as the manifest allows; the kernel's own answer is
  // the version that runs.
  using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  const auto get = ntdll == nullptr ? nullptr
                                    : reinterpret_cast<GetVersion>(reinterpret_cast<void*>(
                                          ::GetProcAddress(ntdll, "RtlGetVersion")));
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof(version);
  if (get == nullptr || get(&version) != 0) return std::nullopt;
  return version;
}

}  // namespace

std::wstring WindowsName() {
  const auto version = Version();
  if (!version) return L"Windows";
  return L"Windows " + std::to_wstring(version->dwMajorVersion) + L"." +
         std::to_wstring(version->dwMinorVersion) + L" (Build " +
         std::to_wstring(version->dwBuildNumber) + L")";
}

report::Machine DescribeMachine() {
  report::Machine machine;
  machine.cpuVendor = RegistryText(L"VendorIdentifier");
  if (const auto identifier = RegistryText(L"Identifier")) {
    if (const auto signature = processorkey::ParseIdentifier(*identifier)) {
      machine.cpuFamily = signature->family;
      machine.cpuModel = signature->model;
      machine.cpuStepping = signature->stepping;
    }
  }
  if (const auto revision = RegistryValue(L"Update Revision", RRF_RT_REG_BINARY)) {
    machine.microcode = processorkey::MicrocodeRevision(*revision);
  }
  if (const auto version = Version()) {
    machine.windowsVersion =
        std::to_wstring(version->dwMajorVersion) + L"." + std::to_wstring(version->dwMinorVersion);
    machine.windowsBuild = version->dwBuildNumber;
  }
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
  if (::GetComputerNameW(name, &length) != FALSE && length > 0) {
    machine.computerName = std::wstring(name, length);
  }
  machine.firmware = smbios::Parse(SmbiosTable());
  return machine;
}
