#include "link.h"

#include <commctrl.h>

#include "common_controls.h"

namespace ui {

Link::Link(HWND parent, const LinkArgs& args, HFONT font) {
  EnsureCommonControls(ICC_LINK_CLASS);
  // The caption is ours: no markup of its own can come in with it.
  Create(parent, WC_LINK, L"<a>" + args.caption + L"</a>", WS_TABSTOP | LWS_TRANSPARENT, 0,
         args.bounds, font);
  hint = args.hint;
  SetVisible(args.visible);
}

void Link::SetVisible(bool visible) { ::ShowWindow(Handle(), visible ? SW_SHOWNA : SW_HIDE); }

LRESULT Link::OnNotify(const NMHDR& header) {
  if ((header.code == NM_CLICK || header.code == NM_RETURN) && OnClick) OnClick();
  return 0;
}

}  // namespace ui
