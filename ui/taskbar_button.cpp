/*
 * Remembers the last state and values given to Show and replays them whenever Created makes a new
 * list, so progress set before the button exists still appears.
 */
#include "taskbar_button.h"

namespace ui {

TaskbarButton::TaskbarButton(HWND window) : window_(window) {}

TaskbarButton::~TaskbarButton() {
  list_.reset();  // before COM goes
  if (comReady_) ::CoUninitialize();
}

void TaskbarButton::Created() {
  if (!comReady_) {
    // The shell's objects live in a single-threaded apartment: ours.
    comReady_ = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    // S_FALSE (COM already initialised on this thread) counts as success too and needs its own
    // CoUninitialize; after a failure the next Created tries again.
    if (!comReady_) return;
  }
  list_.reset();
  ITaskbarList3* made = nullptr;
  if (FAILED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&made)))) {
    return;
  }
  list_.reset(made);
  if (FAILED(list_->HrInit())) {
    list_.reset();
    return;
  }
  Apply();
}

void TaskbarButton::Show(TaskbarProgress state, std::uint64_t done, std::uint64_t total) {
  state_ = state;
  done_ = done;
  total_ = total;
  Apply();
}

void TaskbarButton::Apply() const {
  if (!list_) return;
  switch (state_) {
    // Returns before SetProgressValue, which would turn the cleared button back into a normal bar.
    case TaskbarProgress::None:
      list_->SetProgressState(window_, TBPF_NOPROGRESS);
      return;
    case TaskbarProgress::Normal:
      list_->SetProgressState(window_, TBPF_NORMAL);
      break;
    case TaskbarProgress::Error:
      list_->SetProgressState(window_, TBPF_ERROR);
      break;
  }
  list_->SetProgressValue(window_, done_, total_);
}

}  // namespace ui
