// The launcher at a display scale: run in a Wine prefix of its own for each
// of 120, 144 and 192 dpi (and in the 96-dpi prefix), it is laid out from its
// 96-dpi definition at the prefix's DPI with every text whole, and it works
// as at 96 dpi. Moving it to a monitor of another DPI lays it out there.

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "VectorSet.h"
#include "launcher_fixture.h"
#include "text.h"

namespace {

using harness::milliseconds;

// The scale the prefix was made for: its folder ends in "-<dpi>"
// (see scripts/wine-prefix.sh); 96 for the plain prefix.
int PrefixDpi() {
  const std::wstring prefix = harness::Environment(L"WINEPREFIX");
  const auto dash = prefix.find_last_of(L'-');
  if (dash == std::wstring::npos) return 96;
  const int dpi = std::wcstol(prefix.c_str() + dash + 1, nullptr, 10);
  return dpi > 0 ? dpi : 96;
}

// A size or place of the 96-dpi definition at `dpi`.
int S(int value, int dpi) { return ::MulDiv(value, dpi, 96); }

// A control's rectangle of the definition at `dpi`: its edges are scaled.
RECT Scaled(int left, int top, int width, int height, int dpi) {
  return {S(left, dpi), S(top, dpi), S(left + width, dpi), S(top + height, dpi)};
}

std::wstring Show(const RECT& r) {
  return L"{" + std::to_wstring(r.left) + L", " + std::to_wstring(r.top) + L", " +
         std::to_wstring(r.right) + L", " + std::to_wstring(r.bottom) + L"}";
}

bool SameRect(const RECT& a, const RECT& b) { return ::EqualRect(&a, &b) != FALSE; }

SIZE ClientSize(HWND hwnd) {
  RECT client{};
  ::GetClientRect(hwnd, &client);
  return {client.right, client.bottom};
}

template <typename Fn>
Fn User32(const char* name) {
  return reinterpret_cast<Fn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), name)));
}

// Whether a window of another program is per-monitor DPI aware.
bool PerMonitorAware(HWND hwnd) {
  using ContextOf = DPI_AWARENESS_CONTEXT(WINAPI*)(HWND);
  using AwarenessOf = DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT);
  const auto contextOf = User32<ContextOf>("GetWindowDpiAwarenessContext");
  const auto awarenessOf = User32<AwarenessOf>("GetAwarenessFromDpiAwarenessContext");
  return contextOf != nullptr && awarenessOf != nullptr &&
         awarenessOf(contextOf(hwnd)) == DPI_AWARENESS_PER_MONITOR_AWARE;
}

// Where a text's ink lies on the screen: the outermost columns and rows
// (inclusive) of the pixels that make it.
struct Ink {
  int left = INT_MAX;
  int top = INT_MAX;
  int right = INT_MIN;
  int bottom = INT_MIN;
  [[nodiscard]] bool Empty() const { return left > right; }
  [[nodiscard]] int Width() const { return right - left + 1; }
  [[nodiscard]] int Height() const { return bottom - top + 1; }
  void Add(int x, int y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
};

// Dark text on the light face of the window; the lime digits on black.
bool IsDark(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 216; }
bool IsBright(COLORREF c) { return GetGValue(c) > 64; }

Ink InkOn(const desktop::ScreenImage& image, const RECT& area, bool (*isInk)(COLORREF)) {
  Ink ink;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (isInk(image.At({x, y}))) ink.Add(x, y);
    }
  }
  return ink;
}

// The launcher's font at a DPI: "MS Sans Serif", 11 pixels high at 96 dpi.
LOGFONTW FontAt(int dpi, bool bold) {
  LOGFONTW font{};
  font.lfHeight = S(-11, dpi);
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = DEFAULT_QUALITY;
  lstrcpynW(font.lfFaceName, L"MS Sans Serif", LF_FACESIZE);
  return font;
}

// The ink of a text that the test draws itself in a font: dark on light,
// or light on dark.
Ink InkOfText(const LOGFONTW& font, const std::wstring& text, bool lightOnDark) {
  const HFONT made = ::CreateFontIndirectW(&font);
  const HDC screen = ::GetDC(nullptr);
  const HGDIOBJ previousFont = ::SelectObject(screen, made);
  SIZE size{};
  ::GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
  ::SelectObject(screen, previousFont);
  ::ReleaseDC(nullptr, screen);
  const RECT all{0, 0, size.cx + 20, size.cy + 20};
  const desktop::ScreenImage image = desktop::Drawn(
      all.right, all.bottom, lightOnDark ? RGB(0, 0, 0) : RGB(255, 255, 255), [&](HDC dc) {
        const HGDIOBJ previous = ::SelectObject(dc, made);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, lightOnDark ? RGB(0, 255, 0) : RGB(0, 0, 0));
        ::TextOutW(dc, 10, 10, text.c_str(), static_cast<int>(text.size()));
        ::SelectObject(dc, previous);
      });
  ::DeleteObject(made);
  return InkOn(image, all, lightOnDark ? IsBright : IsDark);
}

// The hints of the way-to-load list for each of its entries, by the
// entry, naming the logical CPUs and cores that Wine reports here.
std::vector<std::pair<std::wstring, std::wstring>> ModeHints() {
  const std::wstring cores = std::to_wstring(harness::CoreCpus().size());
  const std::wstring cpus = std::to_wstring(::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS));
  const std::wstring set(vectorset::DisplayName(
      vectorset::Widest(vectorset::ReadCpu()).value_or(vectorset::Set::Sse2)));
  return {
      {L"Eine CPU", L"Eine CPU auslasten; Windows wählt, welche"},
      {L"Alle CPUs", L"Alle " + cpus + L" logischen CPUs auslasten"},
      {L"Kern für Kern", L"Die " + cores + L" Kerne nacheinander, mit Lastwechseln"},
      {L"Eine CPU, " + set, L"Eine CPU mit Vektorlast; Windows wählt, welche"},
      {L"Alle CPUs, " + set, L"Alle " + cpus + L" CPUs mit Vektorlast: die meiste Wärme"},
      {L"Kern für Kern, " + set, L"Die Vektoreinheiten der " + cores + L" Kerne, mit Lastwechseln"},
      {L"Kern für Kern, " + set + L", Last ringsum",
       L"Wie im Spiel: die übrigen Kerne in Stößen belastet"}};
}

class ScaledLauncherTest : public LauncherTest {
 protected:
  void SetUp() override {
    // The test reads the launcher's places in physical pixels, as a DPI-aware
    // program sees them; an unaware one would be shown scaled values.
    using SetContext = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
    const auto set = User32<SetContext>("SetThreadDpiAwarenessContext");
    ASSERT_NE(set, nullptr);
    set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    LauncherTest::SetUp();
  }

  // Every control's rectangle in the form's client area, by name.
  [[nodiscard]] std::map<std::string, RECT> ControlRects() const {
    return {{"logo panel", desktop::RectIn(logoPanel, form)},
            {"logo", desktop::RectIn(logo, form)},
            {"slider", desktop::RectIn(sliderEdit, form)},
            {"check box", desktop::RectIn(dual, form)},
            {"way-to-load list", desktop::RectIn(mode, form)},
            {"Start", desktop::RectIn(start, form)},
            {"Abbruch", desktop::RectIn(stop, form)},
            {"status bar", desktop::RectIn(statusBar, form)},
            {"read-out", desktop::RectIn(readOut, form)},
            {"spin buttons", desktop::RectIn(spin, form)},
            {"trackbar", desktop::RectIn(trackbar, form)}};
  }

  // The definition's places at `dpi`; the check box may be wider (below).
  void ExpectLaidOutAt(int dpi) const {
    EXPECT_EQ(ClientSize(form).cx, S(307, dpi));
    EXPECT_EQ(ClientSize(form).cy, S(243, dpi));
    const std::pair<HWND, RECT> places[] = {
        {logoPanel, {0, 0, S(307, dpi), S(89, dpi)}},
        {logo, Scaled(24, 16, 164, 55, dpi)},
        {sliderEdit, Scaled(6, 96, 297, 36, dpi)},
        {start, Scaled(48, 184, 100, 25, dpi)},
        {stop, Scaled(160, 184, 100, 25, dpi)},
        {statusBar, {0, S(243, dpi) - S(19, dpi), S(307, dpi), S(243, dpi)}},
    };
    for (const auto& [hwnd, expected] : places) {
      const RECT rect = desktop::RectIn(hwnd, form);
      EXPECT_TRUE(SameRect(rect, expected)) << desktop::ClassOf(hwnd) << " at " << dpi
                                            << " dpi: " << Show(rect) << ", not " << Show(expected);
    }
    // The check box keeps its place and height, and grows to the right only
    // as far as its caption needs (see EveryTextIsWhole...).
    const RECT box = desktop::RectIn(dual, form);
    const RECT defined = Scaled(8, 144, 145, 17, dpi);
    EXPECT_EQ(box.left, defined.left);
    EXPECT_EQ(box.top, defined.top);
    EXPECT_EQ(box.bottom, defined.bottom);
    EXPECT_GE(box.right, defined.right);
    EXPECT_LE(box.right - box.left, S(145, dpi) * 5 / 4) << "far wider than its caption needs";
    // The way-to-load list beside it, under Abbruch, moved along only as far
    // as a grown second-CPU box needs and keeping its right edge; as high as
    // the system makes it for its font, and clear of the buttons below.
    const RECT list = desktop::RectIn(mode, form);
    const RECT listDefined = Scaled(160, 144, 140, 17, dpi);
    EXPECT_GE(list.left, std::max(listDefined.left, box.right + S(160, dpi) - S(153, dpi)));
    EXPECT_EQ(list.top, listDefined.top);
    EXPECT_EQ(list.right, listDefined.right);
    EXPECT_EQ(list.bottom - list.top, desktop::DropDownListHeight(FontAt(dpi, false)));
    EXPECT_LT(list.bottom, desktop::RectIn(start, form).top);

    // The slider's parts: read-out, spin buttons and thumb.
    const RECT readOutRect = desktop::RectIn(readOut, sliderEdit);
    const RECT spinRect = desktop::RectIn(spin, sliderEdit);
    EXPECT_EQ(readOutRect.right - readOutRect.left, S(30, dpi));
    EXPECT_EQ(readOutRect.bottom - readOutRect.top, 2 * S(10, dpi));
    EXPECT_EQ(spinRect.right - spinRect.left, S(13, dpi));
    EXPECT_EQ(spinRect.bottom - spinRect.top, 2 * S(10, dpi));
    EXPECT_EQ(desktop::Ask(trackbar, TBM_GETTHUMBLENGTH, 0, 0), 2 * S(14, dpi));

    // The status bar's hint panel.
    const auto parts =
        desktop::SendForStruct<std::array<int, 2>>(launcher->Handle(), statusBar, SB_GETPARTS, 2);
    EXPECT_GE(parts[0], S(220, dpi));
    EXPECT_EQ(parts[1], -1) << "the state panel reaches to the end of the bar";
  }

  // A text of the launcher, seen on the screen: drawn whole (its ink keeps
  // clear of the edges of its place, so nothing of it is cut off) and in the
  // font of `dpi` (its ink is as wide and as high as the same text's in
  // "MS Sans Serif" of that DPI, drawn by the test itself). Controls do not
  // tell their fonts to other programs under Wine, so the screen does.
  void ExpectTextShownWhole(const std::string& what, RECT area, const std::wstring& text, int dpi,
                            bool digits = false) const {
    const desktop::ScreenImage screen = desktop::CaptureScreen(area);
    const auto isInk = digits ? IsBright : IsDark;
    const Ink shown = InkOn(screen, area, isInk);
    const Ink drawn = InkOfText(FontAt(dpi, digits), text, digits);
    ASSERT_FALSE(shown.Empty()) << what << ": no text to see";
    EXPECT_NEAR(shown.Width(), drawn.Width(), 1) << what << " at " << dpi << " dpi";
    EXPECT_NEAR(shown.Height(), drawn.Height(), 1) << what << " at " << dpi << " dpi";
    EXPECT_GT(shown.left, area.left) << what << " touches the left edge";
    EXPECT_LT(shown.right, area.right - 1) << what << " is cut at the right";
    EXPECT_GT(shown.top, area.top) << what << " touches the top";
    EXPECT_LT(shown.bottom, area.bottom - 1) << what << " is cut at the bottom";
  }

  // A status panel's inside, on the screen, without its borders.
  [[nodiscard]] RECT PanelArea(int panel) const {
    RECT rect = desktop::SendForStruct<RECT>(launcher->Handle(), statusBar, SB_GETRECT,
                                             static_cast<WPARAM>(panel));
    ::MapWindowPoints(statusBar, HWND_DESKTOP, reinterpret_cast<POINT*>(&rect), 2);
    ::InflateRect(&rect, -2, -2);
    return rect;
  }

  // The check box's caption, the chosen way to load, the digits of the
  // read-out and both status panels, as they are now. The check box, the
  // list and the read-out are looked at while they are enabled: greyed, the
  // same text is drawn fainter.
  // `listWhole`: the chosen entry fits the closed list (the entries with
  // the vector load may not, see EveryHintAndState...).
  void ExpectTextsAt(int dpi, bool listWhole = true) const {
    std::this_thread::sleep_for(milliseconds(300));  // painted by now
    if (::IsWindowEnabled(dual) != FALSE) {
      RECT box{};
      ::GetWindowRect(dual, &box);
      // Right of the box itself, which the system draws at the DPI it gives
      // the control (under Wine that of the system, whatever the window's).
      using DpiOf = UINT(WINAPI*)(HWND);
      box.left += S(13, static_cast<int>(User32<DpiOf>("GetDpiForWindow")(dual))) + 1;
      ExpectTextShownWhole(ui::Narrow(harness::WindowText(dual)), box, harness::WindowText(dual),
                           dpi);
    }
    if (listWhole && ::IsWindowEnabled(mode) != FALSE && FocusedWindow() != mode) {
      // The chosen entry, in the list's text field (left of its button).
      std::vector<char> asked(sizeof(COMBOBOXINFO));
      reinterpret_cast<COMBOBOXINFO*>(asked.data())->cbSize = sizeof(COMBOBOXINFO);
      const auto told =
          desktop::SendWithRemoteData(launcher->Handle(), mode, CB_GETCOMBOBOXINFO, 0, asked);
      RECT field = reinterpret_cast<const COMBOBOXINFO*>(told.data())->rcItem;
      ::MapWindowPoints(mode, HWND_DESKTOP, reinterpret_cast<POINT*>(&field), 2);
      ExpectTextShownWhole(ui::Narrow(ChosenMode()), field, ChosenMode(), dpi);
    }
    if (::IsWindowEnabled(dual) != FALSE) {
      RECT digits{};
      ::GetWindowRect(readOut, &digits);
      ::InflateRect(&digits, -1, -1);  // inside its frame
      ExpectTextShownWhole("read-out", digits, ReadOutText(), dpi, /*digits=*/true);
    }
    if (const std::wstring hint = HintPanel(); !hint.empty()) {
      ExpectTextShownWhole("hint " + ui::Narrow(hint), PanelArea(0), hint, dpi);
    }
    // A hint too wide for its panel takes the whole bar while it shows; the
    // state comes back when it goes (see EveryHintAndState...).
    RECT bar{};
    ::GetWindowRect(statusBar, &bar);
    if (PanelArea(0).right < bar.right - 4) {
      const std::wstring state = StatePanel();
      ExpectTextShownWhole("state " + ui::Narrow(state), PanelArea(1), state, dpi);
    }
    // Buttons measure their own caption.
    for (HWND hwnd : {start, stop}) {
      const auto ideal = desktop::SendForStruct<SIZE>(launcher->Handle(), hwnd, BCM_GETIDEALSIZE);
      const SIZE size = ClientSize(hwnd);
      EXPECT_GT(ideal.cx, 0);
      EXPECT_LE(ideal.cx, size.cx) << harness::WindowText(hwnd) << " at " << dpi << " dpi";
      EXPECT_LE(ideal.cy, size.cy) << harness::WindowText(hwnd) << " at " << dpi << " dpi";
    }
  }

  const int prefixDpi = PrefixDpi();
};

TEST_F(ScaledLauncherTest, IsLaidOutAtItsDpiFromThe96DpiDefinition) {
  EXPECT_TRUE(PerMonitorAware(form));
  using DpiOf = UINT(WINAPI*)(HWND);
  EXPECT_EQ(User32<DpiOf>("GetDpiForWindow")(form), static_cast<UINT>(prefixDpi));
  ExpectLaidOutAt(prefixDpi);
  desktop::MoveMouseTo(desktop::CenterOf(trackbar));
  WaitForHint(L"Wähle die Dauer der Auslastung");
  ExpectTextsAt(prefixDpi);

  const auto artifacts = std::filesystem::path(harness::BinDir()) / ".." / "artifacts";
  std::filesystem::create_directories(artifacts);
  EXPECT_TRUE(desktop::SaveScreenshot(
      form, (artifacts / ("launcher-" + std::to_string(prefixDpi) + "dpi.bmp")).wstring()));
}

TEST_F(ScaledLauncherTest, EveryHintAndStateIsShownWholeInTheFontOfItsDpi) {
  for (HWND hwnd : {trackbar, dual, mode, start, stop, logo}) {
    desktop::MoveMouseTo(desktop::CenterOf(hwnd));
    harness::WaitUntil([&] { return !HintPanel().empty(); }, milliseconds(3000));
    ExpectTextsAt(prefixDpi);
  }
  // Each way to load, with its hint, which may take the whole bar. The
  // closed list keeps the window's design, which the entries with the
  // vector load may outgrow at some scales; the dropped one shows each whole.
  desktop::MoveMouseTo(desktop::CenterOf(mode));
  const auto dropped = static_cast<int>(desktop::Ask(mode, CB_GETDROPPEDWIDTH, 0, 0));
  for (const auto& [entry, hint] : ModeHints()) {
    Choose(entry);
    ASSERT_EQ(WaitForHint(hint), hint);
    const bool vector = entry.find(L", ") != std::wstring::npos;
    ExpectTextsAt(prefixDpi, !vector);
    EXPECT_GE(dropped, InkOfText(FontAt(prefixDpi, false), entry, false).Width() +
                           ::GetSystemMetrics(SM_CXVSCROLL))
        << ui::Narrow(entry) << " cut in the dropped list";
  }
  Choose(L"Eine CPU");
  desktop::MoveMouseTo({1, 1});
  // The state panel is back as soon as the pointer leaves.
  ASSERT_EQ(WaitForHint(L""), L"");
  ExpectTextsAt(prefixDpi);
  Activate();
  desktop::PressKey(VK_END);  // the widest value
  ASSERT_EQ(WaitForState(kReady), kReady);
  Press(start);
  const auto counted = WaitForCountdown(60 * 60 - 1);
  ASSERT_TRUE(counted) << ui::Narrow(StatePanel());
  EXPECT_GE(counted->secondsLeft, 59 * 60) << "a run of 60 minutes";
  ExpectTextsAt(prefixDpi);
  Press(stop);
  ASSERT_EQ(StatePanel(), L"Abgebrochen");
  ExpectTextsAt(prefixDpi);
}

TEST_F(ScaledLauncherTest, FailureStatesAreShownWholeInTheFontOfItsDpi) {
  // A launcher in a folder of its own, where vorlak2.exe is missing and
  // vorlak1.exe is a stand-in that finds a wrong result after a few seconds.
  launcher.reset();
  const harness::ProgramFolder folder(L"calorix scaled failures", {L"calorix3.exe"});
  ASSERT_TRUE(::CopyFileW((harness::BinDir() + L"stand_in_wrong_result.exe").c_str(),
                          (folder.Path() + L"vorlak1.exe").c_str(), FALSE));
  StartLauncher(folder.Path() + L"calorix3.exe");
  ASSERT_FALSE(HasFatalFailure());
  const std::pair<bool, std::wstring> runs[] = {{true, L"Fehler"}, {false, L"Rechenfehler"}};
  for (const auto& [withKernel2, state] : runs) {
    if (withKernel2 != Checked(dual)) Press(dual);
    ClickStart();
    const auto box = WaitForMessageBox(milliseconds(20'000));
    ASSERT_NE(box.box, nullptr) << ui::Narrow(state);
    ASSERT_TRUE(CloseMessageBox(box));
    ASSERT_EQ(StatePanel(), state);
    ExpectTextsAt(prefixDpi);
  }
}

TEST_F(ScaledLauncherTest, HintsKeysAndARunWorkAsAt96Dpi) {
  const std::pair<HWND, std::wstring> hints[] = {{trackbar, L"Wähle die Dauer der Auslastung"},
                                                 {dual, L"Beide virtuelle CPUs auslasten"},
                                                 {mode, ModeHints().front().second},
                                                 {start, L"Starte Auslastung"},
                                                 {stop, L"Brich Auslastung vorzeitig ab"},
                                                 {logo, L"Besuche www.quintarel.example"},
                                                 {statusBar, L""}};
  for (const auto& [hwnd, hint] : hints) {
    desktop::MoveMouseTo(desktop::CenterOf(hwnd));
    EXPECT_EQ(WaitForHint(hint), hint) << desktop::ClassOf(hwnd);
  }

  Activate();
  ASSERT_EQ(FocusedWindow(), trackbar);
  const std::pair<std::pair<WORD, bool>, int> keys[] = {
      {{VK_RIGHT, false}, 2}, {{VK_RIGHT, true}, 12}, {{VK_END, false}, 60}, {{VK_HOME, false}, 1}};
  for (const auto& [key, value] : keys) {
    desktop::PressKey(key.first, key.second);
    const std::wstring expected = std::to_wstring(value);
    harness::WaitUntil([&] { return ReadOutText() == expected; }, milliseconds(1000));
    EXPECT_EQ(ReadOutText(), expected);
    EXPECT_EQ(TrackbarValue(), value);
  }

  // The slider's thumb follows the mouse across the whole ruler.
  const auto thumb = desktop::SendForStruct<RECT>(launcher->Handle(), trackbar, TBM_GETTHUMBRECT);
  RECT ruler{};
  ::GetWindowRect(trackbar, &ruler);
  desktop::DragFromTo(desktop::ClientPoint(trackbar, (thumb.left + thumb.right) / 2,
                                           (thumb.top + thumb.bottom) / 2),
                      {ruler.right + 20, (ruler.top + ruler.bottom) / 2});
  harness::WaitUntil([&] { return ReadOutText() == L"60"; }, milliseconds(1000));
  EXPECT_EQ(ReadOutText(), L"60");

  Press(start);
  const auto counted = WaitForCountdown(60 * 60 - 1);
  ASSERT_TRUE(counted) << ui::Narrow(StatePanel());
  EXPECT_GE(counted->secondsLeft, 59 * 60) << "a run of 60 minutes";
  Press(stop);
  EXPECT_EQ(StatePanel(), L"Abgebrochen");
}

TEST_F(ScaledLauncherTest, MovingToAMonitorOfAnotherDpiLaysItOutThereAndBack) {
  const auto before = ControlRects();
  RECT window{};
  ::GetWindowRect(form, &window);
  // What the system sends when the window moves to a monitor of `to` dpi:
  // the new DPI, and the window's place there, scaled.
  const auto moveTo = [&](int to, const RECT& from) {
    const RECT suggested{from.left, from.top,
                         from.left + ::MulDiv(from.right - from.left, to, prefixDpi),
                         from.top + ::MulDiv(from.bottom - from.top, to, prefixDpi)};
    std::vector<char> data(sizeof(RECT));
    std::memcpy(data.data(), &suggested, sizeof(RECT));
    desktop::SendWithRemoteData(launcher->Handle(), form, WM_DPICHANGED, MAKEWPARAM(to, to), data);
    return suggested;
  };

  const int other = prefixDpi == 144 ? 192 : 144;
  const RECT suggested = moveTo(other, window);
  RECT moved{};
  ::GetWindowRect(form, &moved);
  EXPECT_EQ(moved.left, suggested.left);
  EXPECT_EQ(moved.top, suggested.top);
  ExpectLaidOutAt(other);
  ExpectTextsAt(other);
  // Still working there.
  Activate();
  desktop::PressKey(VK_RIGHT);
  harness::WaitUntil([&] { return ReadOutText() == L"2"; }, milliseconds(1000));
  EXPECT_EQ(ReadOutText(), L"2");
  desktop::PressKey(VK_LEFT);

  moveTo(prefixDpi, moved);
  ExpectTextsAt(prefixDpi);
  const auto after = ControlRects();
  for (const auto& [name, rect] : before) {
    EXPECT_TRUE(SameRect(after.at(name), rect))
        << name << " back at " << prefixDpi << " dpi: " << Show(after.at(name)) << ", was "
        << Show(rect);
  }
  EXPECT_EQ(ClientSize(form).cx, S(307, prefixDpi));
  EXPECT_EQ(ClientSize(form).cy, S(243, prefixDpi));
}

TEST(ScaledKernel, IsPerMonitorDpiAwareToo) {
  auto kernel = harness::Process::Start(harness::BinDir() + L"vorlak1.exe", L"-1");
  ASSERT_TRUE(kernel);
  HWND window = nullptr;
  ASSERT_TRUE(harness::WaitUntil(
      [&] {
        window = harness::WindowOf(kernel->Id(), L"Quintarel-Calorix III Kernel");
        return window != nullptr;
      },
      milliseconds(15'000)));
  EXPECT_TRUE(PerMonitorAware(window));
}

}  // namespace
