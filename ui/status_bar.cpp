#include "status_bar.h"

#include <commctrl.h>

#include <algorithm>

#include "application.h"
#include "common_controls.h"
#include "paint.h"

namespace ui {

StatusBar::StatusBar(HWND parent, const StatusBarArgs& args, HFONT font) : args_(args) {
  EnsureCommonControls(ICC_BAR_CLASSES);
  // Placed by us rather than by the bar itself, which would take its height from the font.
  Create(parent, STATUSCLASSNAMEW, L"", CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER, 0, {},
         font);
  Place();
  if (args_.autoHint) {
    Application::Instance().OnHint = [this](const std::wstring& text) { ShowHint(text); };
  }
}

StatusBar::~StatusBar() {
  if (args_.autoHint) Application::Instance().OnHint = nullptr;
}

void StatusBar::SetGeometry(int height, const std::vector<int>& panelWidths, int textMargin) {
  args_.height = height;
  args_.textMargin = textMargin;
  for (size_t i = 0; i < args_.panels.size() && i < panelWidths.size(); ++i) {
    args_.panels[i].width = panelWidths[i];
  }
  // The font may have changed with the scale: the hint is measured anew.
  ShowHint(hint_);
  Place();
}

void StatusBar::ShowHint(const std::wstring& text) {
  hint_ = text;
  const bool spans = !args_.panels.empty() && !text.empty() &&
                     TextWidth(text) + 2 * args_.textMargin > args_.panels.front().width;
  if (spans != hintSpans_) {
    hintSpans_ = spans;
    Place();
  }
  SetPanelText(0, text);
}

int StatusBar::TextWidth(const std::wstring& text) const {
  const ScreenDc screen;
  const SelectedObject font(screen.get(),
                            reinterpret_cast<HGDIOBJ>(::SendMessageW(Handle(), WM_GETFONT, 0, 0)));
  SIZE size{};
  ::GetTextExtentPoint32W(screen.get(), text.data(), static_cast<int>(text.size()), &size);
  return size.cx;
}

void StatusBar::Place() {
  RECT client{};
  ::GetClientRect(::GetParent(Handle()), &client);
  SetBounds({0, client.bottom - args_.height, client.right, args_.height});
  std::vector<int> edges;
  int right = 0;
  for (const auto& panel : args_.panels) edges.push_back(right += panel.width);
  // A wide hint: panel 0 reaches to the end, the others have no room.
  if (hintSpans_ && !edges.empty()) std::fill(edges.begin(), edges.end(), client.right);
  // The last panel reaches to the end of the bar, so a long state text is never cut short.
  if (!edges.empty()) edges.back() = -1;
  ::SendMessageW(Handle(), SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
}

void StatusBar::SetPanelText(size_t panel, const std::wstring& text) {
  if (panel >= args_.panels.size()) return;
  // A tab in front centres the text, two tabs align it right (SB_SETTEXT).
  std::wstring shown = text;
  switch (args_.panels[panel].alignment) {
    case Alignment::Left:
      break;
    case Alignment::Center:
      shown = L"\t" + shown;
      break;
    case Alignment::Right:
      shown = L"\t\t" + shown;
      break;
  }
  ::SendMessageW(Handle(), SB_SETTEXTW, panel, reinterpret_cast<LPARAM>(shown.c_str()));
}

}  // namespace ui
