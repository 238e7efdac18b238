#pragma once

// The application object: the one piece of program-wide state. It owns the
// main form, runs the message loop, tracks the hint of the control under
// the mouse pointer, and gives access to the command line.

#include <windows.h>

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "form.h"

namespace ui {

class Application {
 public:
  static Application& Instance();

  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Restricts the DLL search to System32 (see system_dlls.h). Programs call
  // it first; the controls load the common controls when they need them.
  void Initialize();

  void SetTitle(std::wstring title) { title_ = std::move(title); }
  [[nodiscard]] const std::wstring& Title() const { return title_; }

  // Creates the main form and runs its creation handler, which may already
  // do all of a program's work.
  template <std::derived_from<Form> F, typename... Args>
  F& CreateForm(Args&&... args) {
    auto form = std::make_unique<F>(std::forward<Args>(args)...);
    F& created = *form;
    mainForm_ = std::move(form);
    created.DoCreate();
    return created;
  }
  [[nodiscard]] bool IsMainForm(const Form& form) const { return mainForm_.get() == &form; }

  // Whether Run shows the main form; a program with no visible window turns it off.
  bool ShowMainForm = true;

  // Shows the main form (unless ShowMainForm is off) and runs the message
  // loop until the main form is closed or Terminate is called; then frees
  // the form. Returns the program's exit code.
  int Run();

  // Delivers the messages waiting in the queue and returns at once; never waits.
  void ProcessMessages();

  // Asks the message loop to end; the program then ends with `exitCode`.
  void Terminate(int exitCode = 0);
  // The code the program ends with when its main form is closed.
  void SetExitCode(int exitCode) { exitCode_ = exitCode; }
  [[nodiscard]] bool Terminated() const { return terminated_; }

  // The full path of the program's own file.
  [[nodiscard]] std::wstring ExeName() const;
  // The command-line arguments after the program name.
  [[nodiscard]] std::vector<std::wstring> Arguments() const;

  // The hint of the control under the resting mouse pointer; empty over
  // anything without one. OnHint runs whenever it changes.
  [[nodiscard]] const std::wstring& Hint() const { return hint_; }
  std::function<void(const std::wstring&)> OnHint;
  // Takes the hint anew from the control under the pointer, after a
  // control's hint changed while the pointer rests on it.
  void RefreshHint();

 private:
  Application() = default;

  void HandleMessage(MSG& msg);
  void TrackHint(const MSG& msg);
  void SetHint(const std::wstring& hint);

  std::wstring title_;
  std::unique_ptr<Form> mainForm_;
  bool terminated_ = false;
  int exitCode_ = 0;
  ULONGLONG lastPoll_ = 0;
  std::wstring hint_;
};

}  // namespace ui
