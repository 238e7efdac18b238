// The memory kernel: tests a slice of RAM of the megabytes of its second
// argument ("-5 2048") for the minutes of its first, pass after pass, in the
// vector set of its third where given ("-5 2048 avx2"), then ends. It never
// shows a window.

#include <windows.h>

#include <bit>
#include <memory>

#include "main.h"
#include "memory.h"

namespace {

struct VirtualFreeDeleter {
  void operator()(void* memory) const { ::VirtualFree(memory, 0, MEM_RELEASE); }
};
using VirtualMemory = std::unique_ptr<void, VirtualFreeDeleter>;

// Switches on a privilege the user holds; false where the user lacks it.
bool EnablePrivilege(const wchar_t* name) {
  HANDLE token = nullptr;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token) ==
      FALSE) {
    return false;
  }
  const std::unique_ptr<void, decltype(&::CloseHandle)> owned(token, &::CloseHandle);
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (::LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid) == FALSE) return false;
  // Succeeds without granting what the user lacks: only this error says so.
  return ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) != FALSE &&
         ::GetLastError() == ERROR_SUCCESS;
}

class WindowsMemoryLoad final : public load::MemoryLoad {
 protected:
  std::optional<Slice> Commit(std::uint64_t bytes) override {
    // Large pages where the user may lock pages: they are never paged out,
    // and the slice takes few entries of the address translation.
    const SIZE_T large = ::GetLargePageMinimum();
    if (large > 0 && EnablePrivilege(L"SeLockMemoryPrivilege")) {
      const SIZE_T size = static_cast<SIZE_T>((bytes + large - 1) / large * large);
      memory_.reset(::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES,
                                   PAGE_READWRITE));
      if (memory_) return Slice{Words(bytes), true};
    }
    memory_.reset(::VirtualAlloc(nullptr, static_cast<SIZE_T>(bytes), MEM_RESERVE | MEM_COMMIT,
                                 PAGE_READWRITE));
    if (!memory_) return std::nullopt;
    // Kept in RAM where Windows lets this process hold that much; where it
    // does not, the slice is tested as it is, and the log says why.
    Slice slice{Words(bytes), true};
    const SIZE_T margin = SIZE_T{64} << 20;
    if (::SetProcessWorkingSetSizeEx(
            ::GetCurrentProcess(), static_cast<SIZE_T>(bytes) + margin,
            static_cast<SIZE_T>(bytes) + 2 * margin,
            QUOTA_LIMITS_HARDWS_MIN_DISABLE | QUOTA_LIMITS_HARDWS_MAX_DISABLE) == FALSE) {
      slice = {Words(bytes), false, ::GetLastError(), kernel::LockStep::WorkingSet};
    } else if (::VirtualLock(memory_.get(), static_cast<SIZE_T>(bytes)) == FALSE) {
      slice = {Words(bytes), false, ::GetLastError(), kernel::LockStep::Lock};
    }
    return slice;
  }

  // Its CPU, where the launcher bound it to one; else its process ID, which
  // no other kernel running beside it has (started by hand).
  std::uint64_t Seed() override {
    GROUP_AFFINITY affinity{};
    if (::GetThreadGroupAffinity(::GetCurrentThread(), &affinity) != FALSE &&
        std::has_single_bit(static_cast<std::uint64_t>(affinity.Mask))) {
      return std::uint64_t{affinity.Group} * 64 + static_cast<std::uint64_t>(std::countr_zero(
                                                      static_cast<std::uint64_t>(affinity.Mask)));
    }
    return (std::uint64_t{1} << 32) + ::GetCurrentProcessId();
  }

 private:
  [[nodiscard]] std::span<std::uint64_t> Words(std::uint64_t bytes) const {
    return {static_cast<std::uint64_t*>(memory_.get()), static_cast<std::size_t>(bytes / 8)};
  }

  VirtualMemory memory_;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
  WindowsMemoryLoad memory;
  return RunKernelProgram(memory);
}
