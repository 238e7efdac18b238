#include "picture.h"

#include <commctrl.h>

#include "common_controls.h"

namespace ui {

Picture::Picture(HWND parent, const PictureArgs& args)
    : bitmap_(static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr), args.bitmapResource,
                                                IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR))) {
  EnsureCommonControls(ICC_STANDARD_CLASSES);
  BITMAP info{};
  ::GetObjectW(bitmap_.get(), sizeof(info), &info);
  // SS_NOTIFY makes the static answer the mouse (it is transparent to it
  // otherwise) and report clicks as STN_CLICKED.
  Create(parent, L"STATIC", L"", SS_BITMAP | SS_NOTIFY, 0,
         {args.left, args.top, info.bmWidth, info.bmHeight}, nullptr);
  ::SendMessageW(Handle(), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap_.get()));
  // A bitmap static takes its name from its text, which SS_BITMAP reserves;
  // SetWindowText on it would look for a resource of that name.
  ::DefWindowProcW(Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(args.name.c_str()));
  hint = args.hint;
  cursor = args.cursor;
}

void Picture::OnCommand(WORD code) {
  if (code == STN_CLICKED && OnClick) OnClick();
}

}  // namespace ui
