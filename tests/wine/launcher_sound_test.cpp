// What the launcher plays, captured: Wine's sound device is a file here
// (see asound-capture.conf.in), so the test hears what a user would.

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "launcher_fixture.h"
#include "sound_capture.h"
#include "text.h"

namespace {

using harness::Clock;
using harness::milliseconds;
using sound::Captured;
using sound::CaptureFile;

// Unsigned 8-bit samples are silent at their middle value.
constexpr unsigned char kSilence = 0x80;

// The sample bytes of the launcher's WAVE resource "DoneSound": its data chunk.
std::vector<unsigned char> DoneSoundSamples(const std::wstring& exe) {
  std::vector<unsigned char> samples;
  const HMODULE module = ::LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return samples;
  if (const HRSRC resource = ::FindResourceW(module, L"DoneSound", L"WAVE")) {
    const auto* bytes =
        static_cast<const unsigned char*>(::LockResource(::LoadResource(module, resource)));
    const size_t size = ::SizeofResource(module, resource);
    const auto u32 = [&](size_t at) {
      return static_cast<size_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                 bytes[at + 3] << 24);
    };
    for (size_t at = 12; at + 8 <= size;) {
      const size_t length = u32(at + 4);
      if (std::equal(bytes + at, bytes + at + 4, "data") && at + 8 + length <= size) {
        samples.assign(bytes + at + 8, bytes + at + 8 + length);
        break;
      }
      at += 8 + length + (length & 1U);
    }
  }
  ::FreeLibrary(module);
  return samples;
}

// Whether what was played is the chime's samples, every one in order, with
// nothing but silence before, among or after them; `heard` tells how many
// came in order. Wine's sound driver feeds the device a period of silence
// whenever the player has fallen behind (on a busy machine its thread may
// wake late): a user hears a gap, never another sound.
bool ChimeAmidSilence(const std::vector<unsigned char>& played,
                      const std::vector<unsigned char>& chime, std::size_t& heard) {
  heard = 0;
  for (const unsigned char sample : played) {
    // The first fit is as good as any: silence fits wherever a sample does not.
    if (heard < chime.size() && sample == chime[heard]) {
      ++heard;
    } else if (sample != kSilence) {
      return false;
    }
  }
  return heard == chime.size();
}

class LauncherSoundTest : public LauncherTest {
 protected:
  // The tools of the launcher's tooltips, as a screen reader reads them:
  // each one's rectangle (in its window's client area) and its text.
  struct Tool {
    RECT rect{};
    std::wstring text;
  };
  [[nodiscard]] std::vector<Tool> ToolTips() const {
    std::vector<Tool> tools;
    for (HWND tips : harness::TopLevelWindowsOf(launcher->Id())) {
      if (desktop::ClassOf(tips) != L"tooltips_class32") continue;
      const auto count = desktop::Ask(tips, TTM_GETTOOLCOUNT, 0, 0);
      for (WPARAM i = 0; i < static_cast<WPARAM>(count); ++i) {
        // The tool and the room for its text, side by side in the
        // launcher's memory, the tool pointing at the room.
        constexpr std::size_t kRoom = 1024;
        const HANDLE process = launcher->Handle();
        char* remote = static_cast<char*>(
            ::VirtualAllocEx(process, nullptr, sizeof(TOOLINFOW) + kRoom * sizeof(wchar_t),
                             MEM_COMMIT, PAGE_READWRITE));
        if (remote == nullptr) continue;
        TOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.lpszText = reinterpret_cast<wchar_t*>(remote + sizeof(TOOLINFOW));
        ::WriteProcessMemory(process, remote, &tool, sizeof(tool), nullptr);
        desktop::Ask(tips, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(remote));
        ::ReadProcessMemory(process, remote, &tool, sizeof(tool), nullptr);
        std::wstring text(kRoom, L'\0');
        ::ReadProcessMemory(process, remote + sizeof(TOOLINFOW), text.data(),
                            kRoom * sizeof(wchar_t), nullptr);
        text.resize(::wcsnlen(text.c_str(), kRoom - 1));
        ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
        tools.push_back({tool.rect, text});
      }
    }
    return tools;
  }

  void SetUp() override {
    std::filesystem::remove(CaptureFile());
    // With a kernel that loads little but ends as the kernel does: what is
    // played does not depend on the load, and the minute's run then loads
    // only a fifth of a CPU beside the other tests. It tells a clock that
    // falls half a minute in, which the same minute shows named.
    folder = std::make_unique<harness::ProgramFolder>(L"calorix sound",
                                                      std::vector<std::wstring>{L"calorix3.exe"});
    ASSERT_TRUE(::CopyFileW((harness::BinDir() + L"stand_in_throttled.exe").c_str(),
                            (folder->Path() + L"vorlak1.exe").c_str(), FALSE));
    StartLauncher(folder->Path() + L"calorix3.exe",
                  L"\"/protokoll:" + folder->Path() + L"lauf.csv\"");
  }

  std::unique_ptr<harness::ProgramFolder> folder;
};

TEST_F(LauncherSoundTest, TimeUpPlaysTheWholeChimeAndAbbruchPlaysNothing) {
  ASSERT_FALSE(HasFatalFailure());
  const auto chime = DoneSoundSamples(folder->Path() + L"calorix3.exe");
  ASSERT_EQ(chime.size(), 32768U);

  // Abbruch after the first second of a run: silence.
  Press(start);
  ASSERT_TRUE(WaitForCountdown(59)) << ui::Narrow(StatePanel());
  Press(stop);
  ASSERT_EQ(StatePanel(), L"Abgebrochen");
  std::this_thread::sleep_for(milliseconds(3000));
  EXPECT_TRUE(Captured().empty()) << "Abbruch played " << Captured().size() << " bytes";

  // A whole one-minute run: the chime, every sample of it. The pointer
  // rests away from the window, where no hint shows.
  RECT window{};
  ::GetWindowRect(form, &window);
  desktop::MoveMouseTo({window.right + 40, window.bottom + 40});
  const auto pressed = Clock::now();
  Press(start);
  const std::wregex clockNow(L"Takt \\d,\\d\\d GHz");
  EXPECT_TRUE(harness::WaitUntil([&] { return std::regex_match(HintPanel(), clockNow); },
                                 milliseconds(5000)))
      << "the clock now, while no hint shows: " << ui::Narrow(HintPanel());
  ASSERT_TRUE(harness::WaitUntil([&] { return StatePanel() == L"Beendet"; }, milliseconds(70'000),
                                 milliseconds(50)))
      << ui::Narrow(StatePanel()) << ": " << ui::Narrow(HintPanel());
  EXPECT_LE(Clock::now() - pressed, milliseconds(61'500));
  // It plays asynchronously, in real time: about three seconds.
  std::vector<unsigned char> captured;
  size_t lastSize = 0;
  harness::WaitUntil(
      [&] {
        captured = Captured();
        const bool settled = captured.size() >= chime.size() && captured.size() == lastSize;
        lastSize = captured.size();
        return settled;
      },
      milliseconds(10'000), milliseconds(500));
  // The device may be fed silence around the sound, and within it where the
  // player fell behind, never anything else.
  std::size_t heard = 0;
  EXPECT_TRUE(ChimeAmidSilence(captured, chime, heard))
      << "of the " << captured.size() << " bytes played, " << heard << " of the " << chime.size()
      << " chime's samples came in order, then "
      << (heard < chime.size() ? "another sound or the end" : "another sound");
  // Not a silent resource either.
  EXPECT_GT(
      std::count_if(chime.begin(), chime.end(), [](unsigned char s) { return s != kSilence; }),
      10'000);

  // The clock fell by a ninth: said in the hint panel, in full in the state
  // panel's tooltip and in the log; Beendet stays.
  const std::wstring sentence =
      L"Der Takt fiel von 4,70 auf 4,14 GHz (\u221212 %): die CPU drosselt, wegen der "
      L"Temperatur oder einer Leistungsgrenze.";
  EXPECT_EQ(StatePanel(), L"Beendet");
  EXPECT_EQ(HintPanel(), L"Der Takt fiel von 4,70 auf 4,14 GHz (\u221212 %): die CPU drosselt.");
  EXPECT_EQ(WaitForMessageBox(milliseconds(0)).box, nullptr) << "no box";
  const RECT state = desktop::SendForStruct<RECT>(launcher->Handle(), statusBar, SB_GETRECT, 1);
  const auto tips = ToolTips();
  ASSERT_EQ(tips.size(), 1U) << "one tooltip, the state panel's";
  EXPECT_EQ(tips[0].text, sentence + L" " + kUnwatched);
  EXPECT_TRUE(::EqualRect(&tips[0].rect, &state)) << "over the state panel";
  const std::string bytes = harness::FileBytes(folder->Path() + L"lauf.csv");
  EXPECT_NE(
      bytes.find(";1;1;Beendet;" + ui::Narrow(sentence) + " " + ui::Narrow(kUnwatched) + "\r\n"),
      std::string::npos)
      << bytes;
  // Once a hint has shown, the hint panel is free again.
  desktop::MoveMouseTo(desktop::CenterOf(start));
  EXPECT_EQ(WaitForHint(L"Starte Auslastung"), L"Starte Auslastung");
  desktop::MoveMouseTo({window.right + 40, window.bottom + 40});
  EXPECT_EQ(WaitForHint(L""), L"");

  // Any setting used after Beendet makes the launcher ready again.
  Press(dual);
  EXPECT_EQ(WaitForState(kReady), kReady);
}

}  // namespace
