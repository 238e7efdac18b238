#pragma once

// A top-level window that holds the controls of a program.

#include <windows.h>

#include <functional>
#include <string>

#include "handle.h"
#include "window.h"

namespace ui {

struct FontArgs {
  std::wstring name = L"MS Sans Serif";
  int height = -11;  // pixels; negative: character height, as in LOGFONT
  bool bold = false;
};

// Sizes are in pixels at 96 dpi; the form scales them to its own DPI.
struct FormArgs {
  std::wstring caption;
  int clientWidth = 0;
  int clientHeight = 0;
  // Fixed dialog border: no resizing, no minimise or maximise box.
  bool dialogBorder = true;
  bool stayOnTop = false;
  // Centred on the screen when first shown.
  bool screenCenter = false;
  int colorIndex = COLOR_BTNFACE;  // a system colour, as for GetSysColor
  FontArgs font;
};

// Creates a font from its description; the caller owns it.
UniqueFont CreateFontFrom(const FontArgs& args);
// The same font at a display scale: its height, given at 96 dpi, scaled.
UniqueFont CreateFontAt(FontArgs args, int dpi);

class Form : public Window {
 public:
  ~Form() override;

  // Runs the creation handler, before the form is first shown.
  std::function<void()> OnCreate;

  void Show();
  [[nodiscard]] HFONT Font() const { return font_.get(); }
  void SetCaption(const std::wstring& caption);

  // The DPI the form is laid out at: that of its monitor.
  [[nodiscard]] int Dpi() const { return dpi_; }
  // Sizes the window for a client area of this many pixels.
  void SetClientSize(int width, int height);

  // The form moved to a monitor of another DPI (WM_DPICHANGED): it has taken
  // the place the system suggests and its font is that of the new DPI; the
  // handler lays the form out again at Dpi().
  std::function<void()> OnDpiChanged;
  // The system is about to sleep or hibernate, and has woken up again; a
  // resume may come twice for one sleep.
  std::function<void()> OnSuspend;
  std::function<void()> OnResume;
  // The form is being closed (WM_DESTROY); its controls still exist.
  std::function<void()> OnDestroy;
  // The shell has made the form's taskbar button, or made it anew after
  // Explorer restarted (the registered message "TaskbarButtonCreated").
  std::function<void()> OnTaskbarButtonCreated;

  // The client size the form will have at a DPI, asked before it moves to a
  // monitor of that DPI so that the system suggests the right place.
  std::function<SIZE(int dpi)> ClientSizeAt;

 protected:
  explicit Form(const FormArgs& args);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend class Application;
  void DoCreate();
  void ChangeDpi(int dpi, const RECT& suggested);
  // The program's icon (resource 1) in the sizes of the form's DPI.
  void LoadIcons();

  FormArgs args_;
  DWORD style_ = 0;
  DWORD exStyle_ = 0;
  int dpi_ = 96;
  UniqueFont font_;
  UniqueIcon smallIcon_;
  UniqueIcon bigIcon_;
  bool shown_ = false;
  UINT taskbarButtonCreated_ = 0;
  HWND focus_ = nullptr;  // the control that had the focus when the form was left; not owned
};

}  // namespace ui
