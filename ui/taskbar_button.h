#pragma once

// The program's button on the taskbar, where Windows shows the progress of
// long work (file copies, installers do it): a bar that fills, in the
// normal or the error state. Through the shell's taskbar list
// (ITaskbarList3), made when the shell says the button exists; where there
// is no shell taskbar, nothing is shown and nothing else changes.

#include <windows.h>
#include <shobjidl.h>

#include <cstdint>
#include <memory>

namespace ui {

enum class TaskbarProgress { None, Normal, Error };

class TaskbarButton {
 public:
  explicit TaskbarButton(HWND window);
  TaskbarButton(const TaskbarButton&) = delete;
  TaskbarButton& operator=(const TaskbarButton&) = delete;
  ~TaskbarButton();

  // The shell made the button ("TaskbarButtonCreated"), also anew after
  // Explorer restarted: the taskbar list is made anew and shows the
  // progress as it stands.
  void Created();
  // Shows `done` of `total` in `state`; None clears the button.
  void Show(TaskbarProgress state, std::uint64_t done = 0, std::uint64_t total = 0);

 private:
  struct Release {
    void operator()(ITaskbarList3* list) const { list->Release(); }
  };
  void Apply() const;

  HWND window_;  // we don't own it: the form does
  bool comReady_ = false;
  std::unique_ptr<ITaskbarList3, Release> list_;
  TaskbarProgress state_ = TaskbarProgress::None;
  std::uint64_t done_ = 0;
  std::uint64_t total_ = 0;
};

}  // namespace ui
