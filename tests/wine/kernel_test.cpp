// The real kernel programs under Wine: refused command lines and accepted
// ones, of the sieve kernel and of the vector kernel in each set this
// machine runs. (Their whole minute, beside a launcher's run, is in
// launcher_failure_test.cpp.)

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "VectorSet.h"
#include "harness.h"
#include "text.h"

namespace {

using harness::Clock;
using harness::milliseconds;
using harness::Process;

constexpr wchar_t kKernelTitle[] = L"Quintarel-Calorix III Kernel";

std::wstring Kernel() { return harness::BinDir() + L"vorlak1.exe"; }
std::wstring VectorKernel() { return harness::BinDir() + L"vorlakv.exe"; }
std::wstring MemoryKernel() { return harness::BinDir() + L"vorlakm.exe"; }
std::wstring FftKernel() { return harness::BinDir() + L"vorlakf.exe"; }
std::wstring MixKernel() { return harness::BinDir() + L"vorlaka.exe"; }

// "avx2", as the vector kernel's command line names a set.
std::wstring ArgumentOf(vectorset::Set set) {
  return ui::Widen(std::string(vectorset::ArgumentName(set)));
}

// Share of one CPU that the process used over `span`, measured from now.
double CpuShareOver(const Process& process, milliseconds span) {
  return harness::CpuShareWhile(process, [span] { std::this_thread::sleep_for(span); });
}

// Everything after the quoted program path; the kernel splits it into arguments.
class RefusedCommandLine : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(RefusedCommandLine, EndsPromptlyWithoutAWindowAndSaysSo) {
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
  ASSERT_TRUE(ended);
  EXPECT_FALSE(shown);
  // The exit code the launcher reads of a kernel that refused its command line.
  DWORD code = 259;
  ASSERT_NE(::GetExitCodeProcess(kernel->Handle(), &code), FALSE);
  EXPECT_EQ(code, 2U);
}

INSTANTIATE_TEST_SUITE_P(Kernel, RefusedCommandLine,
                         ::testing::Values(L"", L"-0", L"0", L"-abc", L"-", L"-1.5", L"-5 -5",
                                           L"\"-5 \"", L"-$FFFFFFFF", L"stoesse", L"stoesse -5",
                                           L"-5 stoesse stoesse"));

// The vector kernel takes the minutes as the sieve kernels do, then a set.
class VectorRefusedCommandLine : public ::testing::TestWithParam<const wchar_t*> {};

// Starts `program` with `arguments` and expects it to end by itself at once
// with exit code `expected`.
void ExpectEndsWith(const std::wstring& program, const std::wstring& arguments, DWORD expected) {
  auto kernel = Process::Start(program, arguments);
  ASSERT_TRUE(kernel);
  ASSERT_TRUE(kernel->WaitForExit(milliseconds(15'000)));
  DWORD code = 259;
  ASSERT_NE(::GetExitCodeProcess(kernel->Handle(), &code), FALSE);
  EXPECT_EQ(code, expected);
}

TEST_P(VectorRefusedCommandLine, EndsPromptlyWithoutAWindowAndSaysSo) {
  ExpectEndsWith(VectorKernel(), GetParam(), 2);
}

INSTANTIATE_TEST_SUITE_P(VectorKernel, VectorRefusedCommandLine,
                         ::testing::Values(L"", L"-5", L"avx2", L"avx2 -5", L"-0 avx2", L"-5 avx3",
                                           L"-5 avx2 sse2", L"\"-5 avx2\""));

// The memory kernel takes the minutes, then the megabytes of its slice,
// then a set where given.
class MemoryRefusedCommandLine : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(MemoryRefusedCommandLine, EndsPromptlyWithoutAWindowAndSaysSo) {
  ExpectEndsWith(MemoryKernel(), GetParam(), 2);
}

INSTANTIATE_TEST_SUITE_P(MemoryKernel, MemoryRefusedCommandLine,
                         ::testing::Values(L"", L"-5", L"64", L"-5 0", L"-5 -64", L"-0 64",
                                           L"-5 64 64", L"-5 4194305", L"-5 1.5", L"-5 +64",
                                           L"\"-5 64\"", L"-5 64 avx", L"-5 64 avx3",
                                           L"-5 64 sse2 sse2", L"-5 avx2 64", L"-5 64 stoesse"));

// The FFT kernel takes the minutes, then a set where given.
class FftRefusedCommandLine : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(FftRefusedCommandLine, EndsPromptlyWithoutAWindowAndSaysSo) {
  ExpectEndsWith(FftKernel(), GetParam(), 2);
}

INSTANTIATE_TEST_SUITE_P(FftKernel, FftRefusedCommandLine,
                         ::testing::Values(L"", L"avx2", L"-0", L"-5 avx", L"-5 avx3",
                                           L"-5 avx2 sse2", L"avx2 -5", L"\"-5 avx2\"",
                                           L"-5 stoesse avx2"));

// The application mix takes the minutes, then its widest set where given.
class MixRefusedCommandLine : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(MixRefusedCommandLine, EndsPromptlyWithoutAWindowAndSaysSo) {
  ExpectEndsWith(MixKernel(), GetParam(), 2);
}

INSTANTIATE_TEST_SUITE_P(MixKernel, MixRefusedCommandLine,
                         ::testing::Values(L"", L"avx2", L"-0", L"-5 avx", L"-5 aes",
                                           L"-5 avx2 sse2", L"avx2 -5", L"\"-5 avx2\"",
                                           L"-5 stoesse avx2"));

TEST(MemoryKernel, ASliceItCannotHaveEndsItAtOnceWithItsOwnCode) {
  // 4 TB: more than this machine has.
  ExpectEndsWith(MemoryKernel(), L"-5 4194304", 5);
}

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

TEST(MemoryKernel, LoadsACpuWithAHiddenWindowOnlyInEverySetThisMachineRunsAndRefusesTheOthers) {
  ExpectLoadingHidden(MemoryKernel(), L"-5 64");
  const auto cpu = vectorset::ReadCpu();
  for (const auto set : vectorset::kMemorySets) {
    SCOPED_TRACE(std::string(vectorset::ArgumentName(set)));
    if (vectorset::CanRun(cpu, set)) {
      ExpectLoadingHidden(MemoryKernel(), L"-5 64 " + ArgumentOf(set));
    } else {
      ExpectEndsWith(MemoryKernel(), L"-5 64 " + ArgumentOf(set), 4);
    }
  }
}

TEST(FftKernel, LoadsACpuWithAHiddenWindowOnlyInEverySetThisMachineRunsAndRefusesTheOthers) {
  ExpectLoadingHidden(FftKernel(), L"-5");
  const auto cpu = vectorset::ReadCpu();
  for (const auto set : vectorset::kMemorySets) {
    SCOPED_TRACE(std::string(vectorset::ArgumentName(set)));
    if (vectorset::CanRun(cpu, set)) {
      ExpectLoadingHidden(FftKernel(), L"-5 " + ArgumentOf(set));
    } else {
      ExpectEndsWith(FftKernel(), L"-5 " + ArgumentOf(set), 4);
    }
  }
}

TEST(MixKernel, LoadsACpuWithAHiddenWindowOnlyInEverySetThisMachineRunsAndRefusesTheOthers) {
  ExpectLoadingHidden(MixKernel(), L"-5");
  const auto cpu = vectorset::ReadCpu();
  for (const auto set : vectorset::kMemorySets) {
    SCOPED_TRACE(std::string(vectorset::ArgumentName(set)));
    if (vectorset::CanRun(cpu, set)) {
      ExpectLoadingHidden(MixKernel(), L"-5 " + ArgumentOf(set));
    } else {
      ExpectEndsWith(MixKernel(), L"-5 " + ArgumentOf(set), 4);
    }
  }
}

TEST(VectorKernel, LoadsACpuWithAHiddenWindowOnlyInEverySetThisMachineRuns) {
  const auto sets = vectorset::Runnable(vectorset::ReadCpu());
  ASSERT_FALSE(sets.empty());
  for (const auto set : sets) {
    SCOPED_TRACE(std::string(vectorset::ArgumentName(set)));
    ExpectLoadingHidden(VectorKernel(), L"-5 " + ArgumentOf(set));
  }
}

}  // namespace
