// The program files as the system loader sees them: what they import
// directly, and the hardening a Windows program is expected to carry.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "harness.h"
#include "pe_file.h"

namespace {

// Windows 10 and 11 take these DLLs from System32 whatever the search order
// (HKLM\System\CurrentControlSet\Control\Session Manager\KnownDLLs); a
// program that imports nothing else directly gives a file planted beside it
// no chance before its first instruction.
const std::set<std::string> kKnownDlls = {
    "advapi32.dll", "clbcatq.dll",  "combase.dll",  "comdlg32.dll", "coml2.dll",    "difxapi.dll",
    "gdi32.dll",    "gdiplus.dll",  "imagehlp.dll", "imm32.dll",    "kernel32.dll", "msctf.dll",
    "msvcrt.dll",   "normaliz.dll", "nsi.dll",      "ole32.dll",    "oleaut32.dll", "psapi.dll",
    "rpcrt4.dll",   "sechost.dll",  "setupapi.dll", "shcore.dll",   "shell32.dll",  "shlwapi.dll",
    "user32.dll",   "wldap32.dll",  "ws2_32.dll"};

const char* const kPrograms[] = {"calorix3.exe", "vorlak1.exe", "vorlak2.exe", "vorlakv.exe",
                                 "vorlakf.exe",  "vorlakm.exe", "vorlaka.exe"};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

pe::ProgramFile Load(const std::string& name) {
  auto file = pe::Read(harness::BinDir() + std::wstring(name.begin(), name.end()));
  EXPECT_TRUE(file) << name << " is not a 64-bit program file";
  return file.value_or(pe::ProgramFile{});
}

TEST(ProgramFiles, ImportOnlyKnownDllsDirectly) {
  for (const char* name : kPrograms) {
    const auto file = Load(name);
    EXPECT_FALSE(file.imports.empty()) << name;
    for (const auto& dll : file.imports) {
      EXPECT_TRUE(kKnownDlls.contains(Lower(dll)))
          << name << " imports " << dll << ", which Windows looks for beside it first";
    }
  }
}

TEST(ProgramFiles, LauncherDelayLoadsTheCommonControlsAndTheChimeKernelNeither) {
  // Their names stay in the file for the delay-load helper; the kernel has
  // no reason to load either.
  const auto launcher = Load("calorix3.exe");
  EXPECT_TRUE(pe::Contains(launcher, "comctl32.dll"));
  EXPECT_TRUE(pe::Contains(launcher, "winmm.dll"));
  for (const char* kernel :
       {"vorlak1.exe", "vorlak2.exe", "vorlakv.exe", "vorlakf.exe", "vorlakm.exe", "vorlaka.exe"}) {
    const auto file = Load(kernel);
    EXPECT_FALSE(pe::Contains(file, "comctl32")) << kernel;
    EXPECT_FALSE(pe::Contains(file, "winmm")) << kernel;
  }
}

TEST(ProgramFiles, CarryAslrWithHighEntropyDepAndStackProtection) {
  for (const char* name : kPrograms) {
    const auto file = Load(name);
    EXPECT_TRUE(file.dllCharacteristics & IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE) << name;
    EXPECT_TRUE(file.dllCharacteristics & IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA) << name;
    EXPECT_TRUE(file.dllCharacteristics & IMAGE_DLLCHARACTERISTICS_NX_COMPAT) << name;
    // ASLR needs the relocations to move the image.
    EXPECT_FALSE(file.characteristics & IMAGE_FILE_RELOCS_STRIPPED) << name;
    EXPECT_GT(file.relocationsSize, 0U) << name;
    // The build's files keep their symbols (the release strips them): the
    // stack protector's guard and its failure handler are linked in only
    // when compiled code checks its stack frames.
    const auto has = [&](const char* symbol) {
      return std::find(file.symbols.begin(), file.symbols.end(), symbol) != file.symbols.end();
    };
    EXPECT_TRUE(has("__stack_chk_fail")) << name;
    EXPECT_TRUE(has("__stack_chk_guard")) << name;
  }
}

}  // namespace
