// The signed programs run as the unsigned ones do: a short run, Start, the
// countdown, both kernels, Abbruch; then two vector kernels and Abbruch. signed_run_test.sh signs
// the build's programs with a throw-away certificate and names their folder in
// CALORIX_SIGNED_PROGRAMS; the same run is made with the unsigned ones.

#include <windows.h>
#include <softpub.h>
#include <wintrust.h>

#include <string>
#include <vector>

#include "VectorSet.h"
#include "launcher_fixture.h"
#include "pe_file.h"
#include "text.h"

namespace {

using harness::milliseconds;

const std::vector<std::wstring> kPrograms = {L"calorix3.exe", L"vorlak1.exe", L"vorlak2.exe",
                                             L"vorlakv.exe",  L"vorlakf.exe", L"vorlakm.exe",
                                             L"vorlaka.exe"};

// What Windows' own check of a program file's Authenticode signature says.
LONG VerifyTrust(const std::wstring& path) {
  WINTRUST_FILE_INFO file{};
  file.cbStruct = sizeof(file);
  file.pcwszFilePath = path.c_str();
  WINTRUST_DATA data{};
  data.cbStruct = sizeof(data);
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG result = ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return result;
}

class SignedRunTest : public LauncherInFolderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SignedRunTest, AShortRunWithBothKernels) {
  const bool isSigned = GetParam();
  const std::wstring from =
      isSigned ? harness::Environment(L"CALORIX_SIGNED_PROGRAMS") : harness::BinDir();
  ASSERT_FALSE(from.empty()) << "no signed programs: run through signed_run_test.sh";
  folder = std::make_unique<harness::ProgramFolder>(
      isSigned ? L"calorix signed" : L"calorix unsigned", kPrograms, from);
  for (const auto& program : kPrograms) {
    const auto file = pe::Read(folder->Path() + program);
    ASSERT_TRUE(file) << ui::Narrow(program);
    EXPECT_EQ(file->certificatesSize > 0, isSigned) << ui::Narrow(program);
    // Signed by an authority this PC does not trust, or not signed at all.
    const LONG trust = VerifyTrust(folder->Path() + program);
    if (isSigned) {
      EXPECT_NE(trust, TRUST_E_NOSIGNATURE) << ui::Narrow(program);
      EXPECT_NE(trust, TRUST_E_BAD_DIGEST) << ui::Narrow(program);
    } else {
      EXPECT_EQ(trust, TRUST_E_NOSIGNATURE) << ui::Narrow(program);
    }
  }

  StartLauncher(folder->Path() + L"calorix3.exe");
  ASSERT_FALSE(HasFatalFailure());
  Press(dual);
  Press(start);
  EXPECT_TRUE(WaitForCountdown(58)) << ui::Narrow(StatePanel());
  EXPECT_TRUE(WaitForKernels(1, 1, milliseconds(15'000)));
  Press(stop);
  EXPECT_EQ(StatePanel(), L"Abgebrochen");
  EXPECT_TRUE(WaitForKernels(0, 0, milliseconds(2000)));
  ExpectControls(false);

  // The vector kernel too.
  const auto vectorKernels = [&] { return harness::ProcessesOf(VectorKernelPath()).size(); };
  Choose(L"Zwei CPUs, " +
         std::wstring(vectorset::DisplayName(
             vectorset::Widest(vectorset::ReadCpu()).value_or(vectorset::Set::Sse2))));
  Press(start);
  EXPECT_TRUE(harness::WaitUntil([&] { return vectorKernels() == 2; }, milliseconds(15'000)));
  Press(stop);
  EXPECT_EQ(StatePanel(), L"Abgebrochen");
  EXPECT_TRUE(harness::WaitUntil([&] { return vectorKernels() == 0; }, milliseconds(2000)));
}

INSTANTIATE_TEST_SUITE_P(Programs, SignedRunTest, ::testing::Values(false, true),
                         [](const auto& programs) {
                           return programs.param ? "Signed" : "Unsigned";
                         });

}  // namespace
