// The real kernel programs under Wine: refused command lines, accepted ones,
// and a whole one-minute run that ends by itself; the same for the vector
// kernel in each set this machine runs.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "VectorSet.h"
#include "harness.h"
#include "text.h"

namespace {

using harness::Clock;
using harness::milliseconds;
using harness::Process;

constexpr wchar_t kKernelTitle[] = L"Quintarel-Calorix III Kernel";
constexpr int kTickSlackMs = 50;

std::wstring Kernel() { return harness::BinDir() + L"vorlak1.exe"; }
std::wstring VectorKernel() { return harness::BinDir() + L"vorlakv.exe"; }

// "avx2", as the vector kernel's command line names a set.
std::wstring ArgumentOf(vectorset::Set set) {
  return ui::Widen(std::string(vectorset::ArgumentName(set)));
}

// Share of one CPU that the process used over `span`, measured from now.
double CpuShareOver(const Process& process, milliseconds span) {
  const auto before = process.CpuTime();
  const auto start = Clock::now();
  std::this_thread::sleep_for(span);
  const auto after = process.CpuTime();
  const auto wall = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
  if (!before || !after) return -1.0;
  return static_cast<double>((*after - *before).count()) / static_cast<double>(wall.count());
}

// Everything after the quoted program path; the kernel splits it into arguments.
class RefusedCommandLine : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(RefusedCommandLine, EndsPromptlyWithoutAWindow) {
  auto kernel = Process::Start(Kernel(), GetParam());
  ASSERT_TRUE(kernel);
  bool shown = false;
  // Wine needs a moment to start any process; ending on the spot is what counts.
  const bool ended = harness::WaitUntil(
      [&] {
        shown = shown || harness::AnyVisibleWindowOf(kernel->Id());
        return !kernel->Running();
      },
      milliseconds(15'000), milliseconds(5));
  EXPECT_TRUE(ended);
  EXPECT_FALSE(shown);
}

INSTANTIATE_TEST_SUITE_P(Kernel, RefusedCommandLine,
                         ::testing::Values(L"", L"-0", L"0", L"-abc", L"-", L"-1.5", L"-5 -5",
                                           L"\"-5 \"", L"-$FFFFFFFF"));

// The vector kernel takes the minutes as the sieve kernels do, then a set.
class VectorRefusedCommandLine : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(VectorRefusedCommandLine, EndsPromptlyWithoutAWindowAndSaysSo) {
  auto kernel = Process::Start(VectorKernel(), GetParam());
  ASSERT_TRUE(kernel);
  ASSERT_TRUE(kernel->WaitForExit(milliseconds(15'000)));
  DWORD code = 259;
  ASSERT_NE(::GetExitCodeProcess(kernel->Handle(), &code), FALSE);
  EXPECT_EQ(code, 2U);
}

INSTANTIATE_TEST_SUITE_P(VectorKernel, VectorRefusedCommandLine,
                         ::testing::Values(L"", L"-5", L"avx2", L"avx2 -5", L"-0 avx2", L"-5 avx3",
                                           L"-5 avx2 sse2", L"\"-5 avx2\""));

// Loads a CPU with a hidden window only, and nothing else shows.
void ExpectLoadingHidden(const std::wstring& program, const std::wstring& arguments) {
  auto kernel = Process::Start(program, arguments);
  ASSERT_TRUE(kernel);
  bool shown = false;
  ASSERT_TRUE(harness::WaitUntil(
      [&] {
        shown = shown || harness::AnyVisibleWindowOf(kernel->Id());
        return harness::WindowOf(kernel->Id(), kKernelTitle) != nullptr;
      },
      milliseconds(15'000)));
  // Other tests may run beside this one on a two-core machine: a loading
  // kernel still gets well over a third of a CPU, an idle one none.
  EXPECT_GT(CpuShareOver(*kernel, milliseconds(1500)), 0.4);
  EXPECT_TRUE(kernel->Running());
  EXPECT_FALSE(shown || harness::AnyVisibleWindowOf(kernel->Id()));
}

class AcceptedCommandLine : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(AcceptedCommandLine, LoadsACpuWithAHiddenWindowOnly) {
  ExpectLoadingHidden(Kernel(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Kernel, AcceptedCommandLine,
                         ::testing::Values(L"-5", L"5", L"--5", L"5-", L"-60"));

TEST(VectorKernel, LoadsACpuWithAHiddenWindowOnlyInEverySetThisMachineRuns) {
  const auto sets = vectorset::Runnable(vectorset::ReadCpu());
  ASSERT_FALSE(sets.empty());
  for (const auto set : sets) {
    SCOPED_TRACE(std::string(vectorset::ArgumentName(set)));
    ExpectLoadingHidden(VectorKernel(), L"-5 " + ArgumentOf(set));
  }
}

TEST(KernelRun, OneMinuteRunEndsByItselfAfterItsTime) {
  auto kernel = Process::Start(Kernel(), L"-1");
  ASSERT_TRUE(kernel);
  // The load starts right after the hidden window is created.
  ASSERT_TRUE(
      harness::WaitUntil([&] { return harness::WindowOf(kernel->Id(), kKernelTitle) != nullptr; },
                         milliseconds(15'000), milliseconds(5)));
  const auto loadStart = Clock::now();

  bool shown = false;
  std::optional<milliseconds> cpu;
  bool ended = false;
  // Waiting on the process handle sees its end at once; between waits the
  // window and the CPU time are looked at.
  while (!ended && Clock::now() - loadStart < milliseconds(70'000)) {
    ended = kernel->WaitForExit(milliseconds(250));
    if (ended) break;
    shown = shown || harness::AnyVisibleWindowOf(kernel->Id());
    if (auto now = kernel->CpuTime()) cpu = now;  // the last reading before it ends
  }
  const auto runTime = std::chrono::duration_cast<milliseconds>(Clock::now() - loadStart);
  ASSERT_TRUE(ended) << "still running after 70 s";
  // The kernel's clock is the system tick counter, which moves in steps of up
  // to about 16 ms, and this test sees the window a little after its
  // creation: a few tens of milliseconds either way are measurement, not error.
  EXPECT_GE(runTime, milliseconds(60'000 - kTickSlackMs));
  EXPECT_LE(runTime, milliseconds(63'500));
  EXPECT_FALSE(shown);
  ASSERT_TRUE(cpu);
  EXPECT_GT(*cpu, milliseconds(30'000)) << "it idled for much of its run";
}

// How a kernel ended is what the launcher reads of it: 0 when its time is
// up, 2 when it refused its command line. The vector kernel's minute in the
// widest set runs beside the sieve kernel's.
TEST(KernelRun, ItsExitCodeTellsHowItEnded) {
  auto refused = Process::Start(Kernel(), L"-0");
  ASSERT_TRUE(refused);
  ASSERT_TRUE(refused->WaitForExit(milliseconds(15'000)));
  DWORD code = 259;
  ASSERT_NE(::GetExitCodeProcess(refused->Handle(), &code), FALSE);
  EXPECT_EQ(code, 2U);

  const auto widest = vectorset::Widest(vectorset::ReadCpu());
  ASSERT_TRUE(widest);
  std::vector<Process> kernels;
  for (const auto& [program, arguments] :
       {std::pair{Kernel(), std::wstring(L"-1")},
        std::pair{VectorKernel(), L"-1 " + ArgumentOf(*widest)}}) {
    auto started = Process::Start(program, arguments);
    ASSERT_TRUE(started) << ui::Narrow(program);
    kernels.push_back(std::move(*started));
  }
  for (const auto& kernel : kernels) {
    ASSERT_TRUE(kernel.WaitForExit(milliseconds(80'000))) << "still running after 80 s";
    ASSERT_NE(::GetExitCodeProcess(kernel.Handle(), &code), FALSE);
    EXPECT_EQ(code, 0U);
  }
}

}  // namespace
