#include "shared_memory.h"

#include <cstdint>

namespace ui {

std::optional<SharedMemory> SharedMemory::Create(std::size_t size) {
  UniqueKernelHandle section(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                  static_cast<DWORD>(size), nullptr));
  if (!section) return std::nullopt;
  UniqueView view(::MapViewOfFile(section.get(), FILE_MAP_WRITE, 0, 0, size));
  if (!view) return std::nullopt;
  return SharedMemory(std::move(section), std::move(view));
}

std::optional<SharedMemory> SharedMemory::Inherited(std::wstring_view value, std::size_t size) {
  // Decimal digits only, and no more than a handle holds.
  if (value.empty() || value.size() > 19) return std::nullopt;
  std::uint64_t number = 0;
  for (const wchar_t c : value) {
    if (c < L'0' || c > L'9') return std::nullopt;
    number = number * 10 + static_cast<std::uint64_t>(c - L'0');
  }
  const auto handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(number));
  // Any other kind of handle, or none, cannot be mapped.
  UniqueView view(::MapViewOfFile(handle, FILE_MAP_WRITE, 0, 0, 0));
  if (!view) return std::nullopt;
  MEMORY_BASIC_INFORMATION region{};
  if (::VirtualQuery(view.get(), &region, sizeof(region)) == 0 || region.RegionSize < size) {
    return std::nullopt;
  }
  // The handle itself is left as it came: the process's end closes it, and
  // a value that named something else of ours is never closed by mistake.
  return SharedMemory(UniqueKernelHandle(), std::move(view));
}

std::wstring SharedMemory::HandleValue() const {
  return std::to_wstring(reinterpret_cast<std::uintptr_t>(section_.get()));
}

void SharedMemory::Inheritable(bool inherited) const {
  ::SetHandleInformation(section_.get(), HANDLE_FLAG_INHERIT, inherited ? HANDLE_FLAG_INHERIT : 0);
}

}  // namespace ui
