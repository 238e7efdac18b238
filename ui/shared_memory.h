#pragma once

// A section of shared memory without a name, which a process creates and
// hands down to a child by inheritance: no other program can open it, and
// the child finds it by the handle's value.

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "handle.h"

namespace ui {

namespace detail {
inline void UnmapView(void* view) { ::UnmapViewOfFile(view); }
}  // namespace detail

using UniqueView = UniqueHandle<void*, detail::UnmapView>;

class SharedMemory {
 public:
  // A new section of `size` bytes, all zero, mapped for reading and
  // writing; its handle is not inherited until Inheritable says so.
  // Nothing when the system refuses.
  static std::optional<SharedMemory> Create(std::size_t size);
  // The section whose handle this process inherited, named by the handle's
  // value in decimal, mapped (only the view is owned); nothing where the
  // text names no section of at least `size` bytes.
  static std::optional<SharedMemory> Inherited(std::wstring_view value, std::size_t size);

  [[nodiscard]] void* View() const { return view_.get(); }
  [[nodiscard]] HANDLE Section() const { return section_.get(); }
  // The handle's value as Inherited takes it.
  [[nodiscard]] std::wstring HandleValue() const;
  // Whether a process created now inherits the handle.
  void Inheritable(bool inherited) const;

 private:
  SharedMemory(UniqueKernelHandle section, UniqueView view)
      : section_(std::move(section)), view_(std::move(view)) {}

  UniqueKernelHandle section_;
  UniqueView view_;
};

}  // namespace ui
