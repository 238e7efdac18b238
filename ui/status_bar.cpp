#include "status_bar.h"

#include <commctrl.h>

#include "application.h"
#include "common_controls.h"

namespace ui {

StatusBar::StatusBar(HWND parent, const StatusBarArgs& args, HFONT font) : args_(args) {
  EnsureCommonControls(ICC_BAR_CLASSES);
  // Placed by us rather than by the bar itself, which would take its height from the font.
  Create(parent, STATUSCLASSNAMEW, L"", CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER, 0, {},
         font);
  Place();
  if (args_.autoHint) {
    Application::Instance().OnHint = [this](const std::wstring& text) { SetPanelText(0, text); };
  }
}

StatusBar::~StatusBar() {
  if (args_.autoHint) Application::Instance().OnHint = nullptr;
}

void StatusBar::SetGeometry(int height, const std::vector<int>& panelWidths) {
  args_.height = height;
  for (size_t i = 0; i < args_.panels.size() && i < panelWidths.size(); ++i) {
    args_.panels[i].width = panelWidths[i];
  }
  Place();
}

void StatusBar::Place() {
  RECT client{};
  ::GetClientRect(::GetParent(Handle()), &client);
  SetBounds({0, client.bottom - args_.height, client.right, args_.height});
  std::vector<int> edges;
  int right = 0;
  for (const auto& panel : args_.panels) edges.push_back(right += panel.width);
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
