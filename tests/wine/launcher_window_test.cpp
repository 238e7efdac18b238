// The launcher's window as a user meets it: placement, controls, hints, the
// slider's keys and mouse, the way-to-load list, and the logo link.

#include <windows.h>
#include <commctrl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "VectorSet.h"
#include "launcher_fixture.h"
#include "text.h"

namespace {

using harness::milliseconds;

TEST_F(LauncherTest, WindowIsAFixedDialogOnTopInTheMiddleOfTheScreen) {
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(form, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrW(form, GWL_EXSTYLE));
  EXPECT_EQ(harness::WindowText(form), kTitle);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & WS_THICKFRAME) << "resizable";
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
  EXPECT_TRUE(exStyle & WS_EX_DLGMODALFRAME);

  RECT client{};
  ::GetClientRect(form, &client);
  EXPECT_EQ(client.right, 307);
  EXPECT_EQ(client.bottom, 243);

  RECT window{};
  ::GetWindowRect(form, &window);
  EXPECT_NEAR((window.left + window.right) / 2, ::GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((window.top + window.bottom) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2, 1);

  // A picture of the window for the record.
  const auto artifacts = std::filesystem::path(harness::BinDir()) / ".." / "artifacts";
  std::filesystem::create_directories(artifacts);
  EXPECT_TRUE(desktop::SaveScreenshot(form, (artifacts / "launcher.bmp").wstring()));
}

TEST_F(LauncherTest, ControlsStartWithTheirTextsPlacesAndStates) {
  struct Expected {
    const char* name;
    HWND hwnd;
    RECT rect;  // in the form's client area
    bool enabled;
  };
  const Expected controls[] = {
      {"logo panel", logoPanel, {0, 0, 307, 89}, true},
      {"logo", logo, {24, 16, 24 + 164, 16 + 55}, true},
      {"slider", sliderEdit, {6, 96, 6 + 297, 96 + 36}, true},
      {"check box", dual, {8, 144, 8 + 145, 144 + 17}, true},
      {"Start", start, {48, 184, 48 + 100, 184 + 25}, true},
      {"Abbruch", stop, {160, 184, 160 + 100, 184 + 25}, false},
  };
  for (const auto& c : controls) {
    const RECT rect = desktop::RectIn(c.hwnd, form);
    EXPECT_EQ(rect.left, c.rect.left) << c.name;
    EXPECT_EQ(rect.top, c.rect.top) << c.name;
    EXPECT_EQ(rect.right, c.rect.right) << c.name;
    EXPECT_EQ(rect.bottom, c.rect.bottom) << c.name;
    EXPECT_EQ(::IsWindowEnabled(c.hwnd) != FALSE, c.enabled) << c.name;
    EXPECT_TRUE(::IsWindowVisible(c.hwnd)) << c.name;
  }

  const RECT bar = desktop::RectIn(statusBar, form);
  EXPECT_EQ(bar.left, 0);
  EXPECT_EQ(bar.right, 307);
  EXPECT_EQ(bar.bottom, 243);
  EXPECT_EQ(bar.bottom - bar.top, 19);
  EXPECT_EQ(desktop::Ask(statusBar, SB_GETPARTS, 0, 0), 2);
  EXPECT_EQ(StatePanel(), kReady);
  EXPECT_EQ(HintPanel(), L"");

  EXPECT_EQ(ReadOutText(), L"1");
  EXPECT_EQ(TrackbarValue(), 1);
  EXPECT_EQ(desktop::Ask(trackbar, TBM_GETRANGEMIN, 0, 0), 1);
  EXPECT_EQ(desktop::Ask(trackbar, TBM_GETRANGEMAX, 0, 0), 60);
  EXPECT_FALSE(Checked(dual));

  // Tab order: slider, the check box, the way-to-load list, Start, Abbruch, logo panel.
  const std::vector<HWND> expectedOrder = {sliderEdit, dual,      mode,     start,
                                           stop,       logoPanel, statusBar};
  EXPECT_EQ(desktop::ChildrenOf(form), expectedOrder);
  Activate();
  EXPECT_EQ(FocusedWindow(), trackbar) << "the slider takes the focus first";
}

TEST_F(LauncherTest, StatusBarShowsTheHintOfTheControlUnderThePointer) {
  struct Place {
    const char* name;
    POINT point;
    std::wstring hint;
  };
  const Place places[] = {
      {"slider", desktop::CenterOf(trackbar), L"Wähle die Dauer der Auslastung"},
      {"empty form", desktop::ClientPoint(form, 290, 172), L""},
      {"read-out", desktop::CenterOf(readOut), L"Wähle die Dauer der Auslastung"},
      {"logo panel", desktop::ClientPoint(form, 260, 70), L""},
      {"spin buttons", desktop::CenterOf(spin), L"Wähle die Dauer der Auslastung"},
      {"check box", desktop::CenterOf(dual), L"Beide virtuelle CPUs auslasten"},
      {"Start", desktop::CenterOf(start), L"Starte Auslastung"},
      {"status bar", desktop::CenterOf(statusBar), L""},
      {"Abbruch (disabled)", desktop::CenterOf(stop), L"Brich Auslastung vorzeitig ab"},
      {"logo", desktop::CenterOf(logo), L"Besuche www.quintarel.example"},
      {"outside the window", {2, 2}, L""},
      {"Abbruch again", desktop::CenterOf(stop), L"Brich Auslastung vorzeitig ab"},
      {"caption", desktop::ClientPoint(form, 150, -8), L""},
  };
  for (const auto& place : places) {
    desktop::MoveMouseTo(place.point);
    EXPECT_EQ(WaitForHint(place.hint), place.hint) << place.name;
  }

  // No pop-up tooltips: hints show in the status bar only.
  desktop::MoveMouseTo(desktop::CenterOf(trackbar));
  std::this_thread::sleep_for(milliseconds(1500));
  for (HWND window : harness::TopLevelWindowsOf(launcher->Id())) {
    if (::IsWindowVisible(window) == FALSE) continue;
    EXPECT_NE(desktop::ClassOf(window), TOOLTIPS_CLASSW) << "a tooltip popped up";
  }
}

TEST_F(LauncherTest, SliderKeysStepAndStayWithin1To60) {
  Activate();
  ASSERT_EQ(FocusedWindow(), trackbar);
  struct Step {
    WORD key;
    bool shift;
    bool ctrl;
    int value;
  };
  constexpr bool S = true;
  constexpr bool C = true;
  const Step steps[] = {
      {VK_RIGHT, false, false, 2},  {VK_UP, false, false, 3},   {VK_LEFT, false, false, 2},
      {VK_DOWN, false, false, 1},   {VK_DOWN, false, false, 1}, {VK_LEFT, false, false, 1},
      {VK_RIGHT, S, false, 11},     {VK_UP, S, false, 21},      {VK_PRIOR, false, false, 31},
      {VK_NEXT, false, false, 21},  {VK_LEFT, S, false, 11},    {VK_DOWN, S, false, 1},
      {VK_NEXT, false, false, 1},   {VK_LEFT, S, false, 1},     {VK_RIGHT, false, C, 60},
      {VK_RIGHT, false, false, 60}, {VK_UP, S, false, 60},      {VK_PRIOR, false, false, 60},
      {VK_LEFT, false, C, 1},       {VK_UP, false, C, 60},      {VK_DOWN, false, C, 1},
      {VK_END, false, false, 60},   {VK_END, false, false, 60}, {VK_HOME, false, false, 1},
      {VK_HOME, false, false, 1},   {VK_RIGHT, S, C, 60},
  };
  int index = 0;
  for (const auto& step : steps) {
    desktop::PressKey(step.key, step.shift, step.ctrl);
    const std::wstring expected = std::to_wstring(step.value);
    harness::WaitUntil([&] { return ReadOutText() == expected; }, milliseconds(1000));
    EXPECT_EQ(ReadOutText(), expected) << "step " << index;
    EXPECT_EQ(TrackbarValue(), step.value) << "step " << index;
    EXPECT_EQ(SpinValue(), step.value) << "step " << index;
    ++index;
  }
  EXPECT_EQ(StatePanel(), kReady);
}

TEST_F(LauncherTest, SliderMouseActionsStayWithin1To60) {
  RECT spinRect{};
  ::GetWindowRect(spin, &spinRect);
  const LONG spinX = (spinRect.left + spinRect.right) / 2;
  const POINT up{spinX, spinRect.top + 4};
  const POINT down{spinX, spinRect.bottom - 4};
  const auto thumb = desktop::SendForStruct<RECT>(launcher->Handle(), trackbar, TBM_GETTHUMBRECT);
  const auto channel =
      desktop::SendForStruct<RECT>(launcher->Handle(), trackbar, TBM_GETCHANNELRECT);
  const POINT thumbCenter = desktop::ClientPoint(trackbar, (thumb.left + thumb.right) / 2,
                                                 (thumb.top + thumb.bottom) / 2);
  const POINT channelEnd =
      desktop::ClientPoint(trackbar, channel.right - 2, (thumb.top + thumb.bottom) / 2);
  RECT screen{};
  ::GetWindowRect(::GetDesktopWindow(), &screen);

  // Drags the thumb from wherever it is now, along the ruler, to a screen column.
  const auto dragThumbTo = [&](LONG x) {
    const auto now = desktop::SendForStruct<RECT>(launcher->Handle(), trackbar, TBM_GETTHUMBRECT);
    desktop::DragFromTo(
        desktop::ClientPoint(trackbar, (now.left + now.right) / 2, (now.top + now.bottom) / 2),
        {x, thumbCenter.y});
  };
  struct Action {
    const char* name;
    std::function<void()> act;
    int value;
  };
  const Action actions[] = {
      {"spin up", [&] { desktop::ClickAt(up); }, 2},
      {"spin up", [&] { desktop::ClickAt(up); }, 3},
      {"spin down", [&] { desktop::ClickAt(down); }, 2},
      {"spin down", [&] { desktop::ClickAt(down); }, 1},
      {"spin down at the minimum", [&] { desktop::ClickAt(down); }, 1},
      {"ruler right of the thumb", [&] { desktop::ClickAt(channelEnd); }, 11},
      {"ruler again", [&] { desktop::ClickAt(channelEnd); }, 21},
      {"wheel up", [&] { desktop::Wheel(desktop::CenterOf(trackbar), 2); }, 23},
      {"wheel down", [&] { desktop::Wheel(desktop::CenterOf(trackbar), -3); }, 20},
      {"thumb dragged far past the right end", [&] { dragThumbTo(screen.right - 2); }, 60},
      {"spin up at the maximum", [&] { desktop::ClickAt(up); }, 60},
      {"wheel up at the maximum", [&] { desktop::Wheel(desktop::CenterOf(trackbar), 3); }, 60},
      {"thumb dragged far past the left end", [&] { dragThumbTo(screen.left + 1); }, 1},
  };
  for (const auto& action : actions) {
    action.act();
    const std::wstring expected = std::to_wstring(action.value);
    harness::WaitUntil([&] { return ReadOutText() == expected; }, milliseconds(1000));
    EXPECT_EQ(ReadOutText(), expected) << action.name;
    EXPECT_EQ(TrackbarValue(), action.value) << action.name;
    EXPECT_EQ(SpinValue(), action.value) << action.name;
  }
}

TEST_F(LauncherTest, TheWayToLoadListSaysWhatStartLoadsAndIsPickedByMouseAndKeys) {
  // Beside the second-CPU box, under Abbruch, as high as the system makes it.
  const RECT place = desktop::RectIn(mode, form);
  EXPECT_EQ(place.left, 160);
  EXPECT_EQ(place.top, 144);
  EXPECT_EQ(place.right, 300);
  LOGFONTW font{};
  font.lfHeight = -11;
  font.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(font.lfFaceName, L"MS Sans Serif", LF_FACESIZE);
  EXPECT_EQ(place.bottom - place.top, desktop::DropDownListHeight(font));
  EXPECT_LT(place.bottom, desktop::RectIn(start, form).top);
  const auto style = ::GetWindowLongPtrW(mode, GWL_STYLE);
  EXPECT_EQ(style & 3, CBS_DROPDOWNLIST);
  // The three ways, then the same with the vector load in this PC's set,
  // with the FFT load in its set, with the application mix, and the memory
  // load; core by core with the load around with each of the four loads.
  const std::wstring set(vectorset::DisplayName(
      vectorset::Widest(vectorset::ReadCpu()).value_or(vectorset::Set::Sse2)));
  const std::wstring fft =
      L"FFT (" +
      std::wstring(vectorset::DisplayName(
          vectorset::WidestFftSet(vectorset::ReadCpu()).value_or(vectorset::Set::Sse2))) +
      L")";
  EXPECT_EQ(
      ModeEntries(),
      (std::vector<std::wstring>{
          L"Eine CPU", L"Alle CPUs", L"Kern für Kern", L"Eine CPU, " + set, L"Alle CPUs, " + set,
          L"Kern für Kern, " + set, L"Eine CPU, " + fft, L"Alle CPUs, " + fft,
          L"Kern für Kern, " + fft, L"Eine CPU, Anwendungsmix", L"Alle CPUs, Anwendungsmix",
          L"Kern für Kern, Anwendungsmix", L"Arbeitsspeicher", L"Arbeitsspeicher unter Last",
          L"Kern für Kern, Last ringsum", L"Kern für Kern, " + set + L", Last ringsum",
          L"Kern für Kern, " + fft + L", Last ringsum",
          L"Kern für Kern, Anwendungsmix, Last ringsum"}));
  EXPECT_EQ(ChosenMode(), L"Eine CPU");
  EXPECT_TRUE(::IsWindowEnabled(mode));

  // Its hint is longer than the hint panel: it takes the whole bar while it
  // shows, and the state panel comes back afterwards.
  const auto hintPanelRight = [&] {
    return desktop::SendForStruct<RECT>(launcher->Handle(), statusBar, SB_GETRECT, 0).right;
  };
  desktop::MoveMouseTo(desktop::CenterOf(mode));
  EXPECT_EQ(WaitForHint(L"Eine CPU auslasten; Windows wählt, welche"),
            L"Eine CPU auslasten; Windows wählt, welche");
  EXPECT_GE(hintPanelRight(), 305) << "the wide hint is cut at the hint panel";
  // Ticking the second-CPU box renames the first entry: the list always
  // says what Start loads, and so does its hint under the resting pointer.
  Press(dual);
  EXPECT_EQ(ModeEntries().front(), L"Zwei CPUs");
  EXPECT_EQ(ChosenMode(), L"Zwei CPUs");
  EXPECT_EQ(WaitForHint(L"Zwei CPUs auslasten; Windows wählt, welche"),
            L"Zwei CPUs auslasten; Windows wählt, welche");
  desktop::MoveMouseTo(desktop::CenterOf(start));
  EXPECT_EQ(WaitForHint(L"Starte Auslastung"), L"Starte Auslastung");
  EXPECT_EQ(hintPanelRight(), 220) << "the hint panel as defined again";

  // After a run, a pick by mouse: the list drops down, the entry is clicked.
  Press(start);
  EXPECT_FALSE(::IsWindowEnabled(mode)) << "no other way to load during a run";
  Press(stop);
  ASSERT_EQ(StatePanel(), L"Abgebrochen");
  desktop::ClickAt(desktop::CenterOf(mode));
  std::vector<char> asked(sizeof(COMBOBOXINFO));
  reinterpret_cast<COMBOBOXINFO*>(asked.data())->cbSize = sizeof(COMBOBOXINFO);
  const auto told =
      desktop::SendWithRemoteData(launcher->Handle(), mode, CB_GETCOMBOBOXINFO, 0, asked);
  const HWND dropped = reinterpret_cast<const COMBOBOXINFO*>(told.data())->hwndList;
  ASSERT_TRUE(
      harness::WaitUntil([&] { return ::IsWindowVisible(dropped) != FALSE; }, milliseconds(3000)))
      << "the list did not drop down";
  const auto itemHeight = static_cast<int>(desktop::Ask(mode, CB_GETITEMHEIGHT, 0, 0));
  desktop::ClickAt(desktop::ClientPoint(dropped, 20, 2 * itemHeight + itemHeight / 2));
  EXPECT_TRUE(
      harness::WaitUntil([&] { return ChosenMode() == L"Kern für Kern"; }, milliseconds(3000)));
  EXPECT_EQ(WaitForState(kReady), kReady);
  EXPECT_TRUE(::IsWindowEnabled(dual)) << "core by core, the second CPU of each core may be loaded";

  // And by keyboard, where the mouse left the focus.
  ASSERT_EQ(FocusedWindow(), mode);
  desktop::PressKey(VK_UP);
  EXPECT_TRUE(harness::WaitUntil([&] { return ChosenMode() == L"Alle CPUs"; }, milliseconds(3000)));
  EXPECT_FALSE(::IsWindowEnabled(dual)) << "every CPU includes the second";
  desktop::PressKey(VK_UP);
  EXPECT_TRUE(harness::WaitUntil([&] { return ChosenMode() == L"Zwei CPUs"; }, milliseconds(3000)));
  EXPECT_TRUE(::IsWindowEnabled(dual));
  EXPECT_TRUE(Checked(dual));
}

// Wine hands web addresses and pages to the programs listed under
// WineBrowser; a stub of ours records what it is given.
class BrowserStub {
 public:
  BrowserStub() {
    std::filesystem::remove(L"Z:" + record_);
    const std::wstring stub = ui::Widen(CALORIX_BROWSER_STUB);
    EXPECT_EQ(
        ::RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", L"Browsers", REG_SZ,
                          stub.c_str(), static_cast<DWORD>((stub.size() + 1) * sizeof(wchar_t))),
        ERROR_SUCCESS);
    // Pages open with the browser, as on any desktop: this prefix has no
    // browser of its own that would claim them. (Wine's shell reads file
    // types from the machine's classes only.)
    const std::wstring htmlFile = L"htmlfile";
    EXPECT_EQ(::RegSetKeyValueW(HKEY_CLASSES_ROOT, L".html", nullptr, REG_SZ, htmlFile.c_str(),
                                static_cast<DWORD>((htmlFile.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }

  // What the browser was handed; empty where nothing came in time.
  [[nodiscard]] std::string Handed() const {
    std::string recorded;
    harness::WaitUntil(
        [&] {
          std::ifstream in(std::filesystem::path(L"Z:" + record_));
          std::getline(in, recorded);
          return !recorded.empty();
        },
        milliseconds(15'000), milliseconds(100));
    return recorded;
  }

 private:
  std::wstring record_ = ui::Widen(CALORIX_BROWSER_RECORD);
};

// A page on the disk as Wine hands it to the browser: its Unix path or
// its file: URL, as the path of Wine's Z: drive.
std::filesystem::path HandedPage(const std::string& handed) {
  std::string path = handed.rfind("file://", 0) == 0 ? handed.substr(7) : handed;
  for (size_t at = path.find("%20"); at != std::string::npos; at = path.find("%20", at)) {
    path.replace(at, 3, " ");
  }
  return std::filesystem::path(L"Z:" + ui::Widen(path));
}

TEST_F(LauncherTest, LogoClickHandsTheWebSiteToTheBrowser) {
  const BrowserStub browser;
  desktop::ClickAt(desktop::CenterOf(logo));
  EXPECT_EQ(browser.Handed(), "https://www.quintarel.example/");
  EXPECT_EQ(StatePanel(), kReady);
}

TEST_F(LauncherTest, AfterARunTheLinkInTheLogosCornerOpensItsReportUntilTheNextStart) {
  const HWND link = desktop::FindDescendant(logoPanel, L"SysLink");
  ASSERT_NE(link, nullptr);
  EXPECT_FALSE(::IsWindowVisible(link)) << "no run, no report";

  Press(start);
  Press(stop);
  ASSERT_EQ(StatePanel(), L"Abgebrochen");
  ASSERT_TRUE(
      harness::WaitUntil([&] { return ::IsWindowVisible(link) != FALSE; }, milliseconds(3000)))
      << "an aborted run has its report too";
  // In the panel's lower right corner, clear of the logo, the bevel and
  // the window's edge.
  const RECT placed = desktop::RectIn(link, logoPanel);
  const RECT logoPlaced = desktop::RectIn(logo, logoPanel);
  RECT panel{};
  ::GetClientRect(logoPanel, &panel);
  EXPECT_GT(placed.left, logoPlaced.right);
  EXPECT_GE(placed.top, logoPlaced.top);
  EXPECT_LE(placed.right, panel.right - 4);
  EXPECT_LE(placed.bottom, panel.bottom - 4);
  EXPECT_GT(placed.bottom - placed.top, 8);
  desktop::MoveMouseTo(desktop::CenterOf(link));
  EXPECT_EQ(WaitForHint(L"Öffne den Bericht des letzten Laufs"),
            L"Öffne den Bericht des letzten Laufs");

  const BrowserStub browser;
  desktop::ClickAt(desktop::CenterOf(link));
  const std::string handed = browser.Handed();
  ASSERT_FALSE(handed.empty()) << "nothing handed to the browser";
  EXPECT_TRUE(handed.ends_with(".html")) << handed;
  EXPECT_NE(handed.find("/Berichte/"), std::string::npos) << handed;
  const std::string page = harness::FileBytes(HandedPage(handed));
  EXPECT_NE(page.find("Abgebrochen"), std::string::npos) << "the page of the run just aborted";
  // Beside it its result, by its name, and the history it links.
  auto result = HandedPage(handed);
  result.replace_extension(".json");
  const std::string json = harness::FileBytes(result);
  EXPECT_NE(json.find("\"verdict\": \"aborted\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"exitCode\": 1,"), std::string::npos) << json;
  EXPECT_NE(page.find("<a id=\"verlauf\" href=\"Verlauf.html\">"), std::string::npos);
  const std::string history =
      harness::FileBytes(HandedPage(handed).replace_filename(L"Verlauf.html"));
  const std::string pageName = HandedPage(handed).filename().string();
  std::string linked;
  for (const char c : pageName) linked += c == ' ' ? std::string("%20") : std::string(1, c);
  EXPECT_NE(history.find("<a href=\"" + linked + "\">"), std::string::npos)
      << "the run is not in the history";

  Press(start);
  EXPECT_FALSE(::IsWindowVisible(link)) << "a new run's report comes at its end";
  Press(stop);
  EXPECT_TRUE(::IsWindowVisible(link));
}

TEST_F(LauncherInFolderTest, TheEndsMessageOffersTheRunsReport) {
  MakeFolder(L"report offered", L"");
  StartLauncher(folder->Path() + L"calorix3.exe");
  const BrowserStub browser;
  ClickStart();
  const MessageBoxSeen seen = WaitForMessageBox(milliseconds(10'000));
  ASSERT_NE(seen.box, nullptr);
  EXPECT_NE(seen.text.find(L"vorlak1.exe wurde nicht gefunden"), std::wstring::npos);
  EXPECT_EQ(seen.buttons, (std::vector<std::wstring>{L"Bericht öffnen", L"OK"}));
  Press(desktop::FindDescendant(seen.box, L"Button", L"Bericht öffnen"));
  EXPECT_TRUE(
      harness::WaitUntil([&] { return ::IsWindow(seen.box) == FALSE; }, milliseconds(3000)));
  const std::string handed = browser.Handed();
  ASSERT_FALSE(handed.empty()) << "nothing handed to the browser";
  const std::string page = harness::FileBytes(HandedPage(handed));
  EXPECT_NE(page.find("vorlak1.exe wurde nicht gefunden"), std::string::npos) << handed;
}

}  // namespace

namespace {

TEST_F(LauncherTest, EverySettingChangeAfterARunShowsBereitAgain) {
  const auto abortedRun = [&] {
    Press(start);
    Press(stop);
    ASSERT_EQ(StatePanel(), L"Abgebrochen");
  };
  abortedRun();
  RECT spinRect{};
  ::GetWindowRect(spin, &spinRect);
  desktop::ClickAt({(spinRect.left + spinRect.right) / 2, spinRect.top + 4});
  EXPECT_EQ(WaitForState(kReady), kReady) << "slider";
  EXPECT_EQ(ReadOutText(), L"2");

  abortedRun();
  desktop::ClickAt(desktop::CenterOf(dual));
  EXPECT_EQ(WaitForState(kReady), kReady) << "check box";
  EXPECT_TRUE(Checked(dual));

  abortedRun();
  desktop::ClickAt(desktop::CenterOf(logo));
  EXPECT_EQ(WaitForState(kReady), kReady) << "logo";
}

}  // namespace
