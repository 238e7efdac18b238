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

class Form : public Window {
 public:
  ~Form() override;

  // Runs the creation handler, before the form is first shown.
  std::function<void()> OnCreate;

  void Show();
  [[nodiscard]] HFONT Font() const { return font_.get(); }
  void SetCaption(const std::wstring& caption);

 protected:
  explicit Form(const FormArgs& args);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend class Application;
  void DoCreate();

  FormArgs args_;
  UniqueFont font_;
  bool shown_ = false;
  HWND focus_ = nullptr;  // the control that had the focus when the form was left; not owned
};

}  // namespace ui
