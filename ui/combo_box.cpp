/*
 * Keeps no copy of the entries or the selection: the system control holds both, and the methods
 * read or change them by message.
 */
#include "combo_box.h"

#include <commctrl.h>

#include "common_controls.h"

namespace ui {

ComboBox::ComboBox(HWND parent, const ComboBoxArgs& args, HFONT font) {
  EnsureCommonControls(ICC_STANDARD_CLASSES);
  Create(parent, WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, args.bounds,
         font);
  for (const auto& item : args.items) {
    ::SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  }
  SetSelected(args.selected);
  // Create placed the box while it was empty; only with the entries added can the list's height be
  // computed.
  SetBounds(args.bounds);
  SetDroppedWidth(args.droppedWidth);
  hint = args.hint;
  SetEnabled(args.enabled);
}

int ComboBox::Selected() const {
  // CB_ERR, which is -1, when nothing is selected; SetSelected(-1) clears the selection, so the
  // value can be passed back.
  return static_cast<int>(::SendMessageW(Handle(), CB_GETCURSEL, 0, 0));
}

void ComboBox::SetSelected(int index) {
  ::SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void ComboBox::SetItemText(int index, const std::wstring& text) {
  // Deleting the selected entry clears the selection, so its index is saved here and set again
  // after the insertion.
  const int selected = Selected();
  const auto at = static_cast<WPARAM>(index);
  ::SendMessageW(Handle(), CB_DELETESTRING, at, 0);
  ::SendMessageW(Handle(), CB_INSERTSTRING, at, reinterpret_cast<LPARAM>(text.c_str()));
  SetSelected(selected);
}

void ComboBox::SetBounds(const Bounds& bounds) {
  // A combo box's height is that of its closed field and its dropped list
  // together (CB_SHOWDROPDOWN); the field's own height follows its font.
  const auto itemHeight = static_cast<int>(::SendMessageW(Handle(), CB_GETITEMHEIGHT, 0, 0));
  const auto items = static_cast<int>(::SendMessageW(Handle(), CB_GETCOUNT, 0, 0));
  // Five entries of 16 pixels with 1-pixel borders need 5 * 16 + 2 = 82; with bounds.height 21 the
  // box gets 103.
  const int listHeight = items * itemHeight + 2 * ::GetSystemMetrics(SM_CYBORDER);
  Control::SetBounds({bounds.left, bounds.top, bounds.width, bounds.height + listHeight});
}

void ComboBox::SetDroppedWidth(int width) {
  ::SendMessageW(Handle(), CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0);
}

void ComboBox::OnCommand(WORD code) {
  if (code == CBN_SELCHANGE && OnChange) OnChange();
}

}  // namespace ui
