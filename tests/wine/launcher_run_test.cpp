// Load runs of the real launcher with its real kernels: Start, the countdown,
// Abbruch, and the launcher in folders of every kind. (A minute's run to its
// end is in launcher_taskbar_test.cpp, which watches the taskbar button
// meanwhile.)

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "launcher_fixture.h"

namespace {

using harness::Clock;
using harness::milliseconds;

class LauncherRunTest : public LauncherInFolderTest {};

TEST_F(LauncherRunTest, DualRunStartsTwoKernelsCountsDownAndAbbruchKillsBoth) {
  OpenIn(L"calorix dual");
  ASSERT_FALSE(HasFatalFailure());
  Press(dual);
  ASSERT_TRUE(Checked(dual));
  const auto pressed = Clock::now();
  Press(start);
  ExpectControls(true);

  // The countdown, one text a second, starting about a second after Start.
  std::vector<std::pair<milliseconds, std::wstring>> changes;
  std::wstring last = StatePanel();
  while (Clock::now() - pressed < milliseconds(3600)) {
    const std::wstring state = StatePanel();
    if (state != last) {
      changes.emplace_back(std::chrono::duration_cast<milliseconds>(Clock::now() - pressed), state);
      last = state;
    }
    std::this_thread::sleep_for(milliseconds(10));
  }
  ASSERT_GE(changes.size(), 3U);
  EXPECT_EQ(changes[0].second, L"00:59");
  EXPECT_EQ(changes[1].second, L"00:58");
  EXPECT_EQ(changes[2].second, L"00:57");
  const auto within = [](milliseconds span, long long expected, long long tolerance) {
    return std::llabs(span.count() - expected) <= tolerance;
  };
  EXPECT_TRUE(within(changes[0].first, 1000, 400)) << changes[0].first.count() << " ms";
  EXPECT_TRUE(within(changes[1].first - changes[0].first, 1000, 250));
  EXPECT_TRUE(within(changes[2].first - changes[1].first, 1000, 250));

  // Exactly one process of each kernel.
  EXPECT_TRUE(WaitForKernels(1, 1, milliseconds(15'000)));
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_EQ(Kernels(1), 1U);
  EXPECT_EQ(Kernels(2), 1U);

  Press(stop);
  EXPECT_EQ(StatePanel(), L"Abgebrochen");
  EXPECT_TRUE(WaitForKernels(0, 0, milliseconds(1000)))
      << "kernels still running a second after Abbruch";
  ExpectControls(false);
  EXPECT_TRUE(Checked(dual));
}

TEST_F(LauncherRunTest, SingleRunStartsKernel1OnlyAndAbbruchLeavesAnEarlierKernel2Alone) {
  OpenIn(L"calorix single");
  ASSERT_FALSE(HasFatalFailure());
  // An earlier run with both kernels, aborted: its records are filled.
  Press(dual);
  Press(start);
  ASSERT_TRUE(WaitForKernels(1, 1, milliseconds(15'000)));
  Press(stop);
  ASSERT_TRUE(WaitForKernels(0, 0, milliseconds(2000)));

  // A kernel 2 still busy from before, as after a run that timed out.
  auto earlier = harness::Process::Start(KernelPath(2), L"-5");
  ASSERT_TRUE(earlier);
  ASSERT_TRUE(harness::WaitUntil([&] { return Kernels(2) == 1; }, milliseconds(15'000)));

  Press(dual);
  ASSERT_FALSE(Checked(dual));
  Press(start);
  ASSERT_TRUE(harness::WaitUntil([&] { return Kernels(1) == 1; }, milliseconds(15'000)));
  std::this_thread::sleep_for(milliseconds(1000));
  EXPECT_EQ(harness::ProcessesOf(KernelPath(2)), std::vector<DWORD>{earlier->Id()})
      << "a kernel 2 was started without the check box";

  Press(stop);
  EXPECT_TRUE(harness::WaitUntil([&] { return Kernels(1) == 0; }, milliseconds(1000)));
  std::this_thread::sleep_for(milliseconds(1000));
  EXPECT_TRUE(earlier->Running()) << "Abbruch killed a kernel 2 it had not started";
}

TEST_F(LauncherRunTest, StartsItsKernelsFromAFolderWithBlanksAndLettersOfAnyScript) {
  // Ł and ő are outside the Western European ANSI code page; ä, ü and ß are in it.
  OpenIn(L"Prüf Ordner Łódź Ärger ß ő");
  ASSERT_FALSE(HasFatalFailure());
  Press(dual);
  Press(start);
  EXPECT_TRUE(WaitForKernels(1, 1, milliseconds(15'000)));
  Press(stop);
  EXPECT_TRUE(WaitForKernels(0, 0, milliseconds(1000)));
}

TEST_F(LauncherRunTest, ClosingTheWindowDuringARunLeavesTheKernelsRunning) {
  OpenIn(L"calorix close");
  ASSERT_FALSE(HasFatalFailure());
  Press(dual);
  Press(start);
  ASSERT_TRUE(WaitForKernels(1, 1, milliseconds(15'000)));
  // What the close box of the caption sends.
  ::PostMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(launcher->WaitForExit(milliseconds(5000))) << "the launcher did not end";
  std::this_thread::sleep_for(milliseconds(1000));
  EXPECT_EQ(Kernels(1), 1U);
  EXPECT_EQ(Kernels(2), 1U);
}

TEST_F(LauncherRunTest, HandleCountStaysFlatOver200StartAbortCycles) {
  OpenIn(L"calorix cycles");
  ASSERT_FALSE(HasFatalFailure());
  Press(dual);
  const auto cycle = [&] {
    Press(start);
    Press(stop);
  };
  const auto handles = [&] { return harness::HandleCountOf(launcher->Id()).value_or(0); };
  for (int i = 0; i < 20 && !HasFailure(); ++i) cycle();
  const size_t before = handles();
  ASSERT_GT(before, 0U) << "handle count not readable";
  for (int i = 0; i < 180 && !HasFailure(); ++i) cycle();
  const size_t after = handles();
  EXPECT_LE(after, before + 4) << "handles grow with every run: " << before << " -> " << after;
  EXPECT_EQ(StatePanel(), L"Abgebrochen");
  EXPECT_TRUE(WaitForKernels(0, 0, milliseconds(10'000)))
      << "kernels of aborted runs still running";
}

// The chime is a resource of the launcher's file, in the format its player expects.
TEST(DoneSound, IsAnEightBitMonoPcmWaveOfAboutThreeSeconds) {
  const auto exe = harness::BinDir() + L"calorix3.exe";
  const HMODULE module = ::LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  const HRSRC resource = ::FindResourceW(module, L"DoneSound", L"WAVE");
  ASSERT_NE(resource, nullptr) << "no WAVE resource DoneSound";
  const auto* bytes =
      static_cast<const unsigned char*>(::LockResource(::LoadResource(module, resource)));
  const DWORD size = ::SizeofResource(module, resource);
  const auto u16 = [&](size_t at) { return static_cast<unsigned>(bytes[at] | bytes[at + 1] << 8); };
  const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  ASSERT_GE(size, 44U);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "RIFF");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 8, 4), "WAVE");
  // Walk the chunks: fmt first, then data.
  unsigned format = 0, channels = 0, rate = 0, bits = 0, dataSize = 0;
  for (size_t at = 12; at + 8 <= size;) {
    const std::string id(reinterpret_cast<const char*>(bytes) + at, 4);
    const unsigned length = u32(at + 4);
    if (id == "fmt ") {
      format = u16(at + 8);
      channels = u16(at + 10);
      rate = u32(at + 12);
      bits = u16(at + 22);
    } else if (id == "data") {
      dataSize = length;
    }
    at += 8 + length + (length & 1U);
  }
  EXPECT_EQ(format, 1U) << "PCM";
  EXPECT_EQ(channels, 1U);
  EXPECT_EQ(bits, 8U);
  EXPECT_EQ(rate, 11025U);
  EXPECT_EQ(dataSize, 32768U);
  ::FreeLibrary(module);
}

}  // namespace
