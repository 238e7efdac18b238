/*
 * Runs a status bar whose panel 0 shows the current hint, or the idle text while there is none.
 * ShowHint decides which text appears and whether it needs the whole bar; Place turns that
 * decision and the panel widths into the bar's parts, then moves the tooltip areas to match. With
 * autoHint set, hints arrive through the application's OnHint callback.
 */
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
    // The callback holds this object's address, so the destructor has to clear it.
    Application::Instance().OnHint = [this](const std::wstring& text) { ShowHint(text); };
  }
}

StatusBar::~StatusBar() {
  if (args_.autoHint) Application::Instance().OnHint = nullptr;
}

void StatusBar::SetGeometry(int height, const std::vector<int>& panelWidths, int textMargin) {
  args_.height = height;
  args_.textMargin = textMargin;
  // Surplus widths are ignored, and panels without a new width keep the one they have.
  for (size_t i = 0; i < args_.panels.size() && i < panelWidths.size(); ++i) {
    args_.panels[i].width = panelWidths[i];
  }
  // The font may have changed with the scale: the hint is measured anew.
  ShowHint(hint_);
  Place();
}

void StatusBar::ShowHint(const std::wstring& text) {
  // A new hint uses up an idle text that was set to last until the next hint. Repeating the
  // current hint, as SetGeometry does, leaves it alone.
  if (!text.empty() && text != hint_ && idleUntilHint_) {
    idle_.clear();
    idleUntilHint_ = false;
  }
  hint_ = text;
  const std::wstring& shown = text.empty() ? idle_ : text;
  // With a margin of 4 and a panel of 200, a text 195 wide needs 203 and so spans the bar.
  const bool spans = !args_.panels.empty() && !shown.empty() &&
                     TextWidth(shown) + 2 * args_.textMargin > args_.panels.front().width;
  if (spans != hintSpans_) {
    hintSpans_ = spans;
    Place();
  }
  SetPanelText(0, shown);
}

void StatusBar::SetIdleText(const std::wstring& text, bool untilHint) {
  if (text == idle_ && untilHint == idleUntilHint_) return;
  idle_ = text;
  idleUntilHint_ = untilHint;
  // While a hint is up the new idle text just waits; ShowHint turns to it once the hint is empty.
  if (hint_.empty()) ShowHint(hint_);
}

void StatusBar::SetPanelTip(size_t panel, const std::wstring& text) {
  if (panel >= args_.panels.size()) return;
  // One entry per panel, empty where there is no tip; PlaceTips relies on the index being the
  // panel number.
  tipTexts_.resize(args_.panels.size());
  tipTexts_[panel] = text;
  // The tooltip window is created with the first tip that has text, then kept for the later ones.
  if (!tips_) {
    if (text.empty()) return;
    tips_.reset(::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                  WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr,
                                  nullptr, nullptr));
    if (!tips_) return;
    // Long tips break into lines rather than run off the screen.
    ::SendMessageW(tips_.get(), TTM_SETMAXTIPWIDTH, 0, 320);
  }
  TOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.hwnd = Handle();
  // The bar's handle and the panel number together identify the tool. The old tool is deleted
  // first, so a second call replaces the tip and an empty text removes it.
  tool.uId = panel;
  ::SendMessageW(tips_.get(), TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  if (text.empty()) return;
  // Lets the tooltip watch the bar's mouse messages itself.
  tool.uFlags = TTF_SUBCLASS;
  ::SendMessageW(Handle(), SB_GETRECT, panel, reinterpret_cast<LPARAM>(&tool.rect));
  tool.lpszText = tipTexts_[panel].data();
  ::SendMessageW(tips_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void StatusBar::PlaceTips() {
  if (!tips_) return;
  for (size_t panel = 0; panel < tipTexts_.size(); ++panel) {
    // A panel without a tip has no tool to move.
    if (tipTexts_[panel].empty()) continue;
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = Handle();
    tool.uId = panel;
    ::SendMessageW(Handle(), SB_GETRECT, panel, reinterpret_cast<LPARAM>(&tool.rect));
    ::SendMessageW(tips_.get(), TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

int StatusBar::TextWidth(const std::wstring& text) const {
  const ScreenDc screen;
  // Measures with the font the bar itself uses. Being declared after screen, it is destroyed
  // first, so the font is deselected before the DC is released.
  const SelectedObject font(screen.get(),
                            reinterpret_cast<HGDIOBJ>(::SendMessageW(Handle(), WM_GETFONT, 0, 0)));
  SIZE size{};
  ::GetTextExtentPoint32W(screen.get(), text.data(), static_cast<int>(text.size()), &size);
  return size.cx;
}

void StatusBar::Place() {
  RECT client{};
  ::GetClientRect(::GetParent(Handle()), &client);
  // Sits along the bottom of the parent's client area, across its full width.
  SetBounds({0, client.bottom - args_.height, client.right, args_.height});
  std::vector<int> edges;
  int right = 0;
  // The bar wants right edges, not widths: 200, 100 and 50 become 200, 300 and 350, and the last
  // edge is then replaced by -1.
  for (const auto& panel : args_.panels) edges.push_back(right += panel.width);
  // A wide hint: panel 0 reaches to the end, the others have no room.
  if (hintSpans_ && !edges.empty()) std::fill(edges.begin(), edges.end(), client.right);
  // The last panel reaches to the end of the bar, so a long state text is never cut short.
  if (!edges.empty()) edges.back() = -1;
  ::SendMessageW(Handle(), SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
  // Comes after SB_SETPARTS, because the tip areas are read back from the bar's new parts.
  PlaceTips();
}

void StatusBar::SetPanelText(size_t panel, const std::wstring& text) {
  // ShowHint writes to panel 0 without checking, so a bar with no panels ends here.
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
