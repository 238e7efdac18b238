/*
 * Wraps the system's BUTTON class twice, turning BN_CLICKED into OnClick calls; Setup must follow
 * Create, since SetEnabled does nothing without a handle.
 */
#include "button.h"

#include <commctrl.h>

#include "common_controls.h"

namespace ui {

namespace {

void Setup(Control& control, const ButtonArgs& args) {
  control.hint = args.hint;
  control.SetEnabled(args.enabled);
}

}  // namespace

Button::Button(HWND parent, const ButtonArgs& args, HFONT font) {
  EnsureCommonControls(ICC_STANDARD_CLASSES);
  Create(parent, L"BUTTON", args.caption, BS_PUSHBUTTON | WS_TABSTOP, 0, args.bounds, font);
  Setup(*this, args);
}

void Button::OnCommand(WORD code) {
  // An empty std::function throws when called, so a button without a handler ignores the click.
  if (code == BN_CLICKED && OnClick) OnClick();
}

CheckBox::CheckBox(HWND parent, const ButtonArgs& args, HFONT font) {
  EnsureCommonControls(ICC_STANDARD_CLASSES);
  // BS_AUTOCHECKBOX flips the tick itself before BN_CLICKED, so OnClick already reads the new
  // state from Checked.
  Create(parent, L"BUTTON", args.caption, BS_AUTOCHECKBOX | WS_TABSTOP, 0, args.bounds, font);
  Setup(*this, args);
}

bool CheckBox::Checked() const {
  return ::SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CheckBox::SetChecked(bool checked) {
  ::SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CheckBox::OnCommand(WORD code) {
  if (code == BN_CLICKED && OnClick) OnClick();
}

}  // namespace ui
