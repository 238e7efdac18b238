// What the launcher plays, captured: Wine's sound device is a file here
// (see asound-capture.conf.in), so the test hears what a user would.

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "launcher_fixture.h"
#include "sound_capture.h"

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

class LauncherSoundTest : public LauncherTest {
 protected:
  void SetUp() override {
    std::filesystem::remove(CaptureFile());
    // With a kernel that loads little but ends as the kernel does: what is
    // played does not depend on the load, and the minute's run then loads
    // only a fifth of a CPU beside the other tests.
    folder = std::make_unique<harness::ProgramFolder>(L"calorix sound",
                                                      std::vector<std::wstring>{L"calorix3.exe"});
    ASSERT_TRUE(::CopyFileW((harness::BinDir() + L"stand_in_light.exe").c_str(),
                            (folder->Path() + L"vorlak1.exe").c_str(), FALSE));
    StartLauncher(folder->Path() + L"calorix3.exe");
  }

  std::unique_ptr<harness::ProgramFolder> folder;
};

TEST_F(LauncherSoundTest, TimeUpPlaysTheWholeChimeAndAbbruchPlaysNothing) {
  ASSERT_FALSE(HasFatalFailure());
  const auto chime = DoneSoundSamples(folder->Path() + L"calorix3.exe");
  ASSERT_EQ(chime.size(), 32768U);

  // Abbruch after the first second of a run: silence.
  Press(start);
  ASSERT_EQ(WaitForState(L"00:59"), L"00:59");
  Press(stop);
  ASSERT_EQ(StatePanel(), L"Abgebrochen");
  std::this_thread::sleep_for(milliseconds(3000));
  EXPECT_TRUE(Captured().empty()) << "Abbruch played " << Captured().size() << " bytes";

  // A whole one-minute run: the chime, every sample of it.
  const auto pressed = Clock::now();
  Press(start);
  ASSERT_TRUE(harness::WaitUntil([&] { return StatePanel() == L"Beendet"; }, milliseconds(70'000),
                                 milliseconds(50)));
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
  // The device may be fed silence around the sound, never anything else.
  const auto found = std::search(captured.begin(), captured.end(), chime.begin(), chime.end());
  ASSERT_NE(found, captured.end())
      << "the " << captured.size() << " bytes played do not hold the chime's samples";
  const auto silent = [](unsigned char sample) { return sample == kSilence; };
  EXPECT_TRUE(std::all_of(captured.begin(), found, silent));
  EXPECT_TRUE(
      std::all_of(found + static_cast<std::ptrdiff_t>(chime.size()), captured.end(), silent));
  // Not a silent resource either.
  EXPECT_GT(
      std::count_if(chime.begin(), chime.end(), [](unsigned char s) { return s != kSilence; }),
      10'000);
}

}  // namespace
