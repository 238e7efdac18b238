// DLLs planted beside the programs, as in a Downloads folder where other
// files pile up, are never loaded by them. Windows' search order (the
// program's own folder first) is simulated with native-first overrides.

#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "VectorSet.h"
#include "launcher_fixture.h"

namespace {

using harness::Clock;
using harness::milliseconds;

// The DLLs to plant, as the build gives them to Wine to look for in the
// program's folder first (see tests/wine/CMakeLists.txt for the choice):
// "comctl32,winmm,winealsa.drv" stands for comctl32.dll, winmm.dll and
// winealsa.drv.
std::vector<std::wstring> PlantedDlls() {
  std::vector<std::wstring> dlls;
  std::wstring names = harness::Environment(L"CALORIX_NATIVE_FIRST") + L",";
  for (size_t at = 0, comma; (comma = names.find(L',', at)) != std::wstring::npos; at = comma + 1) {
    std::wstring name = names.substr(at, comma - at);
    if (name.empty()) continue;
    if (name.find(L'.') == std::wstring::npos) name += L".dll";
    dlls.push_back(name);
  }
  return dlls;
}

class DllPlantingTest : public LauncherTest {
 protected:
  void SetUp() override {
    ASSERT_GE(planted.size(), 5U) << "no DLLs to plant: run through ctest";
    folder = std::make_unique<harness::ProgramFolder>(
        L"calorix planted", std::vector<std::wstring>{
                                L"calorix3.exe", L"vorlak1.exe", L"vorlak2.exe", L"vorlakv.exe",
                                L"vorlakf.exe", L"vorlakm.exe", L"vorlaka.exe", L"dll_probe.exe"});
    for (const auto& dll : planted) {
      ASSERT_TRUE(::CopyFileW((harness::BinDir() + L"planted.dll").c_str(),
                              (folder->Path() + dll).c_str(), FALSE));
    }
  }

  void TearDown() override {
    launcher.reset();
    folder.reset();
  }

  // The markers the planted DLLs left: "<dll>.<program>.loaded".
  [[nodiscard]] std::vector<std::wstring> Markers() const {
    std::vector<std::wstring> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder->Path())) {
      if (entry.path().extension() == L".loaded") found.push_back(entry.path().filename());
    }
    return found;
  }

  // Every module of a process comes from the system's folders, but for the
  // program itself.
  void ExpectOnlySystemModules(DWORD processId, const std::wstring& program) const {
    const auto modules = harness::ModulesOf(processId);
    EXPECT_GT(modules.size(), 5U) << "the modules of " << processId << " are not readable";
    for (const auto& module : modules) {
      if (::lstrcmpiW(module.c_str(), program.c_str()) == 0) continue;
      EXPECT_EQ(::CompareStringOrdinal(module.c_str(), 11, L"C:\\windows\\", 11, TRUE), CSTR_EQUAL)
          << program << " loaded " << module;
    }
  }

  [[nodiscard]] bool HasModule(DWORD processId, const std::wstring& name) const {
    for (const auto& module : harness::ModulesOf(processId)) {
      const auto base = module.substr(module.find_last_of(L'\\') + 1);
      if (::lstrcmpiW(base.c_str(), name.c_str()) == 0) return true;
    }
    return false;
  }

  [[nodiscard]] std::vector<DWORD> Kernels(int kernel) const {
    return harness::ProcessesOf(folder->Path() + L"vorlak" + std::to_wstring(kernel) + L".exe");
  }

  const std::vector<std::wstring> planted = PlantedDlls();
  std::unique_ptr<harness::ProgramFolder> folder;
};

// Without this, no marker below would mean nothing.
TEST_F(DllPlantingTest, ControlAProgramThatSearchesItsOwnFolderLoadsEveryPlantedDll) {
  std::wstring names;
  for (const auto& dll : planted) names += L" " + dll;
  auto probe = harness::Process::Start(folder->Path() + L"dll_probe.exe", names.substr(1));
  ASSERT_TRUE(probe);
  ASSERT_TRUE(probe->WaitForExit(milliseconds(30'000)));
  const auto markers = Markers();
  for (const auto& dll : planted) {
    const std::wstring marker = dll + L".dll_probe.exe.loaded";
    EXPECT_NE(std::find(markers.begin(), markers.end(), marker), markers.end())
        << "a careless program did not load the planted " << dll;
  }
}

TEST_F(DllPlantingTest, NeitherTheLauncherNorItsKernelsLoadAnyPlantedDll) {
  const std::wstring exe = folder->Path() + L"calorix3.exe";
  StartLauncher(exe);
  ASSERT_FALSE(HasFatalFailure());

  // A dual run, its kernels, and Abbruch.
  Press(dual);
  Press(start);
  ASSERT_TRUE(harness::WaitUntil([&] { return Kernels(1).size() == 1 && Kernels(2).size() == 1; },
                                 milliseconds(15'000)));
  std::this_thread::sleep_for(milliseconds(1000));  // well into their load
  for (int kernel : {1, 2}) {
    const auto path = folder->Path() + L"vorlak" + std::to_wstring(kernel) + L".exe";
    for (DWORD id : Kernels(kernel)) ExpectOnlySystemModules(id, path);
  }
  Press(stop);
  EXPECT_EQ(StatePanel(), L"Abgebrochen");
  EXPECT_TRUE(harness::WaitUntil([&] { return Kernels(1).empty() && Kernels(2).empty(); },
                                 milliseconds(2000)));

  // A kernel that refuses its command line.
  auto refused = harness::Process::Start(folder->Path() + L"vorlak1.exe", L"-0");
  ASSERT_TRUE(refused);
  EXPECT_TRUE(refused->WaitForExit(milliseconds(15'000)));

  // The memory kernel, with its slice locked or not, started by hand on a
  // small slice: the window's run would take most of this machine's RAM.
  const std::wstring memoryKernel = folder->Path() + L"vorlakm.exe";
  auto memory = harness::Process::Start(memoryKernel, L"-1 64");
  ASSERT_TRUE(memory);
  std::this_thread::sleep_for(milliseconds(1500));  // well into its passes
  ASSERT_TRUE(memory->Running());
  ExpectOnlySystemModules(memory->Id(), memoryKernel);
  memory.reset();

  // The FFT kernel, by hand too.
  const std::wstring fftKernel = folder->Path() + L"vorlakf.exe";
  auto fft = harness::Process::Start(fftKernel, L"-1");
  ASSERT_TRUE(fft);
  std::this_thread::sleep_for(milliseconds(1500));  // well into its squarings
  ASSERT_TRUE(fft->Running());
  ExpectOnlySystemModules(fft->Id(), fftKernel);
  fft.reset();

  // The application mix, by hand too.
  const std::wstring mixKernel = folder->Path() + L"vorlaka.exe";
  auto mix = harness::Process::Start(mixKernel, L"-1");
  ASSERT_TRUE(mix);
  std::this_thread::sleep_for(milliseconds(1500));  // well into its parts
  ASSERT_TRUE(mix->Running());
  ExpectOnlySystemModules(mix->Id(), mixKernel);
  mix.reset();

  // The vector kernel, in the widest set here, and Abbruch.
  const std::wstring vectorKernel = folder->Path() + L"vorlakv.exe";
  const std::wstring set(vectorset::DisplayName(
      vectorset::Widest(vectorset::ReadCpu()).value_or(vectorset::Set::Sse2)));
  Choose(L"Zwei CPUs, " + set);
  Press(start);
  ASSERT_TRUE(harness::WaitUntil([&] { return harness::ProcessesOf(vectorKernel).size() == 2; },
                                 milliseconds(15'000)));
  std::this_thread::sleep_for(milliseconds(1000));  // well into their load
  for (DWORD id : harness::ProcessesOf(vectorKernel)) ExpectOnlySystemModules(id, vectorKernel);
  Press(stop);
  EXPECT_TRUE(harness::WaitUntil([&] { return harness::ProcessesOf(vectorKernel).empty(); },
                                 milliseconds(2000)));
  Choose(L"Zwei CPUs");

  // A whole run to its end, with the chime and the sound drivers behind it.
  Press(dual);
  const auto pressed = Clock::now();
  Press(start);
  EXPECT_TRUE(harness::WaitUntil([&] { return StatePanel() == L"Beendet"; }, milliseconds(70'000),
                                 milliseconds(50)));
  EXPECT_LE(Clock::now() - pressed, milliseconds(61'500));
  EXPECT_TRUE(harness::WaitUntil([&] { return HasModule(launcher->Id(), L"mmdevapi.dll"); },
                                 milliseconds(5000)))
      << "the chime did not reach the sound system";
  std::this_thread::sleep_for(milliseconds(3500));  // while it plays
  EXPECT_TRUE(HasModule(launcher->Id(), L"comctl32.dll"));
  EXPECT_TRUE(HasModule(launcher->Id(), L"winmm.dll"));
  ExpectOnlySystemModules(launcher->Id(), exe);
  EXPECT_TRUE(launcher->Running());

  EXPECT_EQ(Markers(), std::vector<std::wstring>{}) << "a planted DLL was loaded";
}

}  // namespace
