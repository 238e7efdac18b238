#include "picture.h"

#include <commctrl.h>

#include "common_controls.h"
#include "paint.h"

namespace ui {

namespace {

// The bitmap resource at `width` x `height`: itself where it has that size,
// else a copy scaled with the system's smooth (halftone) filter.
UniqueBitmap BitmapOfSize(const wchar_t* resource, int width, int height) {
  UniqueBitmap loaded(static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr), resource,
                                                        IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  BITMAP info{};
  if (!loaded || ::GetObjectW(loaded.get(), sizeof(info), &info) == 0) return loaded;
  if (info.bmWidth == width && info.bmHeight == height) return loaded;

  BITMAPINFO format{};
  format.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  UniqueBitmap scaled(::CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
  const MemoryDc source;
  const MemoryDc target;
  const SelectedObject sourceBitmap(source.get(), loaded.get());
  const SelectedObject targetBitmap(target.get(), scaled.get());
  ::SetStretchBltMode(target.get(), HALFTONE);
  ::SetBrushOrgEx(target.get(), 0, 0, nullptr);  // as HALFTONE asks
  ::StretchBlt(target.get(), 0, 0, width, height, source.get(), 0, 0, info.bmWidth, info.bmHeight,
               SRCCOPY);
  return scaled;
}

}  // namespace

Picture::Picture(HWND parent, const PictureArgs& args) {
  EnsureCommonControls(ICC_STANDARD_CLASSES);
  // SS_NOTIFY makes the static answer the mouse (it is transparent to it
  // otherwise) and report clicks as STN_CLICKED.
  Create(parent, L"STATIC", L"", SS_BITMAP | SS_NOTIFY, 0, args.bounds, nullptr);
  Show(args.bitmapResource, args.bounds);
  // A bitmap static takes its name from its text, which SS_BITMAP reserves;
  // SetWindowText on it would look for a resource of that name.
  ::DefWindowProcW(Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(args.name.c_str()));
  hint = args.hint;
  cursor = args.cursor;
}

void Picture::Show(const wchar_t* bitmapResource, const Bounds& bounds) {
  UniqueBitmap shown = BitmapOfSize(bitmapResource, bounds.width, bounds.height);
  ::SendMessageW(Handle(), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(shown.get()));
  // The static sizes itself to its bitmap; the place is ours.
  SetBounds(bounds);
  bitmap_ = std::move(shown);  // the control does not own it: the old one goes only now
}

void Picture::OnCommand(WORD code) {
  if (code == STN_CLICKED && OnClick) OnClick();
}

}  // namespace ui
