/*
 * Checks the German texts for a kernel program that cannot be started or that ends during a run.
 * Each call turns a file name, an error or exit code and, where known, the CPU and the vector set
 * into a state and a message. The name with its CPU and set is checked alone and then as the
 * opening of a full message. Messages of ended kernels are compared only in part, so the rest of
 * their wording is left open.
 */
#include "run_failure.h"

#include <gtest/gtest.h>

namespace {

TEST(StartFailure, SaysWhatTheSystemSaidWithoutItsFullStopAndLineBreak) {
  struct Case {
    bool notFound;
    std::uint32_t code;
    const wchar_t* systemMessage;
    const wchar_t* message;
  };
  // The full stop, space and line break at the end go, and the code follows in brackets; an empty
  // text takes the colon with it. The %1 has to come through as it is, so the text must not be
  // used as a format. For a file not found, neither the system's text nor its code appears.
  const Case cases[] = {
      {false, 5, L"Access is denied.\r\n",
       L"vorlak1.exe lässt sich nicht starten: Access is denied (Fehler 5)."},
      {false, 193, L"%1 ist keine zulässige Win32-Anwendung. \r\n",
       L"vorlak1.exe lässt sich nicht starten: %1 ist keine zulässige Win32-Anwendung (Fehler "
       L"193)."},
      {false, 1234, L"", L"vorlak1.exe lässt sich nicht starten (Fehler 1234)."},
      {true, 3, L"The system cannot find the path specified.\r\n",
       L"vorlak1.exe wurde nicht gefunden. Die Datei muss im selben Ordner liegen wie "
       L"calorix3.exe."},
  };
  for (const auto& c : cases) {
    const auto failure = run::StartFailure(L"vorlak1.exe", {c.notFound, c.code, c.systemMessage});
    EXPECT_EQ(failure.state, L"Fehler");
    EXPECT_EQ(failure.message, c.message);
  }
}

TEST(KernelEndedFailure, TellsTheTimeIntoTheRunAsMinutesAndSeconds) {
  // Cut off, not rounded: 999 ms is still 00:00, and 3'599'999 ms is still 59:59.
  EXPECT_NE(run::KernelEndedFailure(L"vorlak1.exe", 999, 1).message.find(L" nach 00:00 "),
            std::wstring::npos);
  EXPECT_NE(run::KernelEndedFailure(L"vorlak1.exe", 3'599'999, 3).message.find(L" nach 59:59 "),
            std::wstring::npos);
}

TEST(KernelName, NamesTheCpuAndItsCoreWhereTheKernelWasBound) {
  EXPECT_EQ(run::KernelName(L"vorlak2.exe"), L"vorlak2.exe");
  EXPECT_EQ(run::KernelName(L"vorlak1.exe", processors::LogicalCpu{0, 5, 5, 2}),
            L"vorlak1.exe auf CPU 5 (Kern 2)");
  // The third number is the one shown, not the second: CPU 67, not CPU 3.
  EXPECT_EQ(run::KernelName(L"vorlak1.exe", processors::LogicalCpu{1, 3, 67, 33}),
            L"vorlak1.exe auf CPU 67 (Kern 33)");
  EXPECT_EQ(run::KernelName(L"vorlak1.exe", processors::LogicalCpu{0, 5, 5, std::nullopt}),
            L"vorlak1.exe auf CPU 5")
      << "no core where Windows did not say";
}

TEST(HexCode, WritesEightDigitsAsWindowsDoes) {
  EXPECT_EQ(run::HexCode(0), L"0x00000000");
  EXPECT_EQ(run::HexCode(3), L"0x00000003");
  EXPECT_EQ(run::HexCode(0xC0000005U), L"0xC0000005");
  EXPECT_EQ(run::HexCode(0xFFFFFFFFU), L"0xFFFFFFFF");
}

TEST(KernelName, NamesTheVectorKernelsSetBeforeItsCpu) {
  EXPECT_EQ(
      run::KernelName(L"vorlakv.exe", processors::LogicalCpu{0, 5, 5, 2}, vectorset::Set::Avx512),
      L"vorlakv.exe (AVX-512) auf CPU 5 (Kern 2)");
  EXPECT_EQ(run::KernelName(L"vorlakv.exe", std::nullopt, vectorset::Set::Sse2),
            L"vorlakv.exe (SSE2)");
  const auto wrong = run::KernelEndedFailure(
      L"vorlakv.exe", 724'000, 3, processors::LogicalCpu{0, 5, 5, 2}, vectorset::Set::Avx512);
  // Exit code 3 means a wrong result, and 724'000 ms are 12 min 4 s. Code 4 below, a refused set,
  // has the plain error state.
  EXPECT_EQ(wrong.state, L"Rechenfehler");
  // rfind from position 0 can only match at the very start, so this asks for a prefix.
  EXPECT_EQ(wrong.message.rfind(L"vorlakv.exe (AVX-512) auf CPU 5 (Kern 2) hat nach 12:04 ein "
                                L"falsches Rechenergebnis erhalten",
                                0),
            0U);
  // A set the kernel refuses: the launcher never asks for one, but a
  // changed CPU or system could make it so.
  const auto refused =
      run::KernelEndedFailure(L"vorlakv.exe", 1'000, 4, std::nullopt, vectorset::Set::Avx2);
  EXPECT_EQ(refused.state, L"Fehler");
  EXPECT_EQ(refused.message.rfind(L"vorlakv.exe (AVX2) hat den Befehlssatz abgelehnt", 0), 0U);
  // Not found: the file alone, as for the sieve kernels.
  EXPECT_EQ(run::StartFailure(L"vorlakv.exe", {true, 2, L""}, std::nullopt, vectorset::Set::Avx2)
                .message.rfind(L"vorlakv.exe wurde nicht gefunden.", 0),
            0U);
}

}  // namespace
