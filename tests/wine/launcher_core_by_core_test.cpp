// Runs of the real launcher core by core: one core after another, its
// kernels bound to the core's CPUs as Linux runs them, a core that fails
// passed over without a message until the end, and no kernel outliving
// its launcher.

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "desktop.h"
#include "launcher_fixture.h"
#include "text.h"

namespace {

using harness::Clock;
using harness::milliseconds;

// A time that a process's load adds up at each half second, from looks at
// it (when, and the time then) many times a second: between two looks it is
// taken to have grown evenly, so that a look delayed by a busy machine moves
// no load from one half second to the next, and a half second without any
// look still has its value.
std::vector<milliseconds> EachHalfSecond(
    const std::vector<std::pair<milliseconds, milliseconds>>& looks) {
  std::vector<milliseconds> times;
  std::size_t after = 0;
  for (milliseconds at{0}; !looks.empty() && at <= looks.back().first; at += milliseconds(500)) {
    while (looks[after].first < at) ++after;
    if (after == 0) {
      times.push_back(looks[0].second);
      continue;
    }
    const auto& [t0, time0] = looks[after - 1];
    const auto& [t1, time1] = looks[after];
    times.push_back(time0 + (time1 - time0) * (at - t0).count() /
                                std::max<long long>(1, (t1 - t0).count()));
  }
  return times;
}

class CoreByCoreTest : public LauncherInFolderTest {
 protected:
  // Two cores to test in turn: core 1, then core 0, to see the order kept;
  // core 0 twice on a PC with one core.
  [[nodiscard]] std::vector<int> TwoCores() const {
    return cores.size() >= 2 ? std::vector<int>{1, 0} : std::vector<int>{0, 0};
  }
  [[nodiscard]] std::wstring TwoCoresOption() const {
    const auto two = TwoCores();
    return L"/kerne:" + std::to_wstring(two[0]) + L"," + std::to_wstring(two[1]);
  }

  // The CPUs the loading threads of the running kernels may use, as Linux
  // runs them: one set per kernel.
  [[nodiscard]] std::vector<std::vector<int>> KernelCpus() const {
    std::vector<std::vector<int>> bound;
    for (const int kernel : {1, 2}) {
      for (const auto& process : harness::UnixProcessesOf(KernelPath(kernel))) {
        for (const auto& thread : process.threads) {
          if (thread.id == process.pid) bound.push_back(thread.cpus);
        }
      }
    }
    return bound;
  }

  // The first logical CPU of a core, and all of them.
  [[nodiscard]] std::vector<std::vector<int>> FirstCpuOf(int core) const {
    return {{cores.at(static_cast<std::size_t>(core)).front()}};
  }
  [[nodiscard]] std::vector<std::vector<int>> EachCpuOf(int core) const {
    std::vector<std::vector<int>> each;
    for (const int cpu : cores.at(static_cast<std::size_t>(core))) each.push_back({cpu});
    return each;
  }

  const std::vector<std::vector<int>> cores = harness::CoreCpus();
};

TEST_F(CoreByCoreTest, EachCoreInTurnForItsMinuteBoundToItsCpusThenBeendetUnattended) {
  ASSERT_FALSE(cores.empty());
  MakeFolder(L"calorix core by core");
  ASSERT_FALSE(HasFatalFailure());
  const auto two = TwoCores();
  const auto launched = Clock::now();
  const std::wstring reportFile = folder->Path() + L"bericht des laufs.html";
  // Its result beside the page and the log's lines, for the browser's look
  // at them (report_in_browser.sh), with a note the history shows.
  const auto artifacts = std::filesystem::path(harness::BinDir()) / ".." / "artifacts";
  std::filesystem::create_directories(artifacts);
  const auto resultFile = artifacts / "result-core-by-core.json";
  std::filesystem::remove(resultFile);
  StartLauncher(folder->Path() + L"calorix3.exe",
                TwoCoresOption() + L" /ht /minuten:1 /start /beenden \"/protokoll:" +
                    LogPath().wstring() + L"\" \"/bericht:" + reportFile + L"\" \"/ergebnis:" +
                    resultFile.wstring() + L"\" \"/notiz:Browser <Kern> & Co\"");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(ChosenMode(), L"Kern für Kern");
  EXPECT_TRUE(
      harness::WaitUntil([&] { return harness::RunRecords().size() == 1; }, milliseconds(5000)))
      << "no record of the run in progress";

  // Watched until the launcher closes itself: each kernel process, when it
  // was seen and where it was bound; how many ran at once; the states.
  struct Kernel {
    Clock::time_point first;
    Clock::time_point last;
    int file;  // 1 or 2: vorlak1.exe or vorlak2.exe
    bool ended = false;
    std::set<std::vector<int>> bound;
    std::unique_ptr<harness::UnixCpuReader> reader;
    // At every look, when since it was first seen, and how long it had run
    // or been ready to run by then: its load, whatever share of the CPU
    // the other tests beside this one left it.
    std::vector<std::pair<milliseconds, milliseconds>> looks;
  };
  std::map<int, Kernel> kernels;  // by Unix pid
  std::size_t mostAtOnce = 0;
  std::wstring state;
  std::vector<std::wstring> states;
  Clock::time_point secondCore{};
  harness::UnixProcessFinder finder({KernelPath(1), KernelPath(2)});
  Clock::time_point listed{};
  Clock::time_point read{};
  while (launcher->Running() && Clock::now() - launched < milliseconds(150'000)) {
    const auto now = Clock::now();
    // Looked at so as to take little from the kernel's CPU: the processes,
    // and where the kernels are bound, whenever none is known to run (a
    // core's kernels are about to start), else four times a second; the
    // state ten times a second; the load of each kernel, read from files
    // kept open, many times a second, so that each rest shows in many looks.
    const bool noneRunning = std::none_of(kernels.begin(), kernels.end(),
                                          [](const auto& kernel) { return !kernel.second.ended; });
    if (noneRunning || now - listed >= milliseconds(250)) {
      listed = now;
      for (const auto& process : finder.Look()) {
        auto& kernel =
            kernels
                .try_emplace(
                    process.pid,
                    Kernel{now, now, static_cast<int>(process.file) + 1, false, {}, {}, {}})
                .first->second;
        // Bound while it is still suspended, before it runs: a first look
        // may come before that.
        if (now - kernel.first < milliseconds(200) || kernel.ended) continue;
        if (const auto cpus = harness::UnixCpusOf(process.pid)) kernel.bound.insert(*cpus);
      }
    }
    std::size_t running = 0;
    for (auto& [pid, kernel] : kernels) {
      if (kernel.ended) continue;
      if (!kernel.reader) kernel.reader = std::make_unique<harness::UnixCpuReader>(pid);
      const auto cpu = kernel.reader->Read();
      const auto seen = Clock::now();
      if (!cpu || !cpu->running) {
        kernel.ended = true;
        continue;
      }
      ++running;
      kernel.last = seen;
      kernel.looks.emplace_back(std::chrono::duration_cast<milliseconds>(seen - kernel.first),
                                cpu->wanted);
    }
    mostAtOnce = std::max(mostAtOnce, running);
    if (now - read >= milliseconds(100)) {
      read = now;
      if (const std::wstring seen = StatePanel(); seen != state && !seen.empty()) {
        states.push_back(state = seen);
        // The second core's first countdown: its turn began.
        const auto counted = CountdownOf(seen);
        if (secondCore == Clock::time_point{} && counted &&
            counted->core == static_cast<std::uint32_t>(two[1])) {
          secondCore = now;
        }
      }
    }
    std::this_thread::sleep_for(milliseconds(20));
  }
  const auto code = ExitCode(milliseconds(10'000));
  ASSERT_TRUE(code) << "the launcher did not close itself";
  EXPECT_EQ(*code, 0U);

  // Each core for its minute: the second began a minute after Start.
  ASSERT_NE(secondCore, Clock::time_point{}) << "never on the second core";
  const auto firstMinute = std::chrono::duration_cast<milliseconds>(secondCore - launched);
  EXPECT_GE(firstMinute, milliseconds(60'000));
  EXPECT_LE(firstMinute, milliseconds(64'000));
  EXPECT_LE(mostAtOnce, cores.at(static_cast<std::size_t>(two[0])).size())
      << "two cores' kernels at once";
  EXPECT_TRUE(std::ranges::any_of(states, [&](const std::wstring& seen) {
    const auto counted = CountdownOf(seen);
    return counted && counted->core == static_cast<std::uint32_t>(two[0]) &&
           counted->secondsLeft <= 30;
  })) << "the first core's countdown did not pass the half of its minute";
  EXPECT_EQ(states.back(), L"Beendet");

  // One vorlak1.exe a core, the second's within a second of the first's end.
  std::vector<const Kernel*> firsts;
  for (const auto& [pid, kernel] : kernels) {
    if (kernel.file == 1) firsts.push_back(&kernel);
  }
  std::sort(firsts.begin(), firsts.end(),
            [](const Kernel* a, const Kernel* b) { return a->first < b->first; });
  ASSERT_EQ(firsts.size(), 2U) << "not one vorlak1.exe a core";
  EXPECT_LE(firsts[1]->first - firsts[0]->last, milliseconds(1000)) << "the gap between the cores";
  // A turn lasts its minute, its rests included, and ends on it.
  EXPECT_GE(firsts[1]->first - firsts[0]->first, milliseconds(59'800));
  EXPECT_LE(firsts[1]->first - firsts[0]->first, milliseconds(61'000));
  EXPECT_GE(firsts[1]->last - firsts[1]->first, milliseconds(59'000)) << "the last turn";
  // The load changes: a rest of about a second in every ten, near full
  // load between. Seconds 2 to 58 of a turn hold the rests at 9, 19, 29,
  // 39 and 49 s. A rest: 700 ms or more in which the kernel's load grew
  // by less than 50 ms, however the looks at it fell.
  for (const Kernel* kernel : firsts) {
    int rests = 0;
    bool resting = false;
    const auto& looks = kernel->looks;
    std::size_t from = 0;
    for (std::size_t now = 0; now < looks.size() && looks[now].first < milliseconds(58'000);
         ++now) {
      while (looks[now].second - looks[from].second >= milliseconds(50)) ++from;
      const bool restNow = looks[from].first >= milliseconds(2'000) &&
                           looks[now].first - looks[from].first >= milliseconds(700);
      rests += restNow && !resting ? 1 : 0;
      resting = restNow;
    }
    // And in half seconds: few near idle, the most near full. A rest of a
    // second holds at least one whole half second, however they align.
    const auto load = EachHalfSecond(looks);
    int idle = 0;
    int full = 0;
    for (std::size_t h = 4; h + 1 < load.size() && h < 116; ++h) {
      const auto used = load[h + 1] - load[h];
      idle += used < milliseconds(100) ? 1 : 0;
      full += used > milliseconds(350) ? 1 : 0;
    }
    EXPECT_GE(rests, 4) << "rests seen";
    EXPECT_LE(rests, 6) << "rests seen";
    EXPECT_LE(idle, 16) << "half seconds at rest";
    EXPECT_GE(full, 80) << "load between the rests";
  }

  // Bound to the core's CPUs, one kernel to each with the second-CPU box ticked.
  std::vector<std::set<std::vector<int>>> boundInStage(2);
  for (const auto& [pid, kernel] : kernels) {
    auto& stage = boundInStage[kernel.first < firsts[1]->first ? 0 : 1];
    stage.insert(kernel.bound.begin(), kernel.bound.end());
  }
  for (std::size_t stage = 0; stage < 2; ++stage) {
    const auto each = EachCpuOf(two[stage]);
    EXPECT_EQ(boundInStage[stage], std::set<std::vector<int>>(each.begin(), each.end()))
        << "core " << two[stage];
  }
  EXPECT_TRUE(WaitForKernels(0, 0, milliseconds(1000))) << "a kernel outlived its core";
  EXPECT_TRUE(harness::RunRecords().empty()) << "a record of a run that ended";

  // A line for each core as its turn ended, with the clock its kernels
  // read and the run's note, then the run's own with the table of the
  // cores' clocks.
  const auto lines = LogLines(LogPath());
  ASSERT_EQ(lines.size(), 3U);
  const std::wstring clock = L"\\d,\\d\\d GHz";
  for (std::size_t stage = 0; stage < 2; ++stage) {
    std::wstring cpus;
    for (const int cpu : cores.at(static_cast<std::size_t>(two[stage]))) {
      cpus += (cpus.empty() ? L"" : L", ") + std::to_wstring(cpu);
    }
    EXPECT_TRUE(std::regex_match(
        lines[stage],
        std::wregex(L"[^;]+;1;Kern " + std::to_wstring(two[stage]) + L" \\(CPU " + cpus +
                    L"\\);Beendet;Takt " + clock + L" \\(Median\\), niedrigster " + clock +
                    L";\"Browser <Kern> & Co\"")))
        << ui::Narrow(lines[stage]);
  }
  const std::wstring ht =
      cores.at(static_cast<std::size_t>(two[0])).size() > 1 ? L" mit Hyper-Threading" : L"";
  EXPECT_TRUE(std::regex_match(
      lines[2], std::wregex(L"[^;]+;1;Kern für Kern" + ht + L": " + std::to_wstring(two[0]) +
                            L", " + std::to_wstring(two[1]) +
                            L";Beendet;Kern für Kern: 2 Kerne ohne Fehler\\. Takt je Kern "
                            L"\\(Median, niedrigster\\): Kern \\d: " +
                            clock + L", " + clock + L" .*")))
      << ui::Narrow(lines[2]);

  // The run's report: its verdict, and a row for each core with the clock
  // its line in the log has, and its line in the picture.
  const std::string page = harness::FileBytes(reportFile);
  ASSERT_FALSE(page.empty()) << "no report";
  EXPECT_NE(page.find("<span class=\"ok\" id=\"ergebnis\">Beendet</span>"), std::string::npos);
  for (std::size_t stage = 0; stage < 2; ++stage) {
    std::wsmatch logged;
    ASSERT_TRUE(std::regex_search(lines[stage], logged,
                                  std::wregex(L"Takt (\\d,\\d\\d GHz) \\(Median\\), niedrigster "
                                              L"(\\d,\\d\\d GHz)")));
    std::string cpus;
    for (const int cpu : cores.at(static_cast<std::size_t>(two[stage]))) {
      cpus += (cpus.empty() ? "" : ", ") + std::to_string(cpu);
    }
    const std::string row = "<tr class=\"kern\"><td>" + std::to_string(two[stage]) + "</td><td>" +
                            cpus + "</td><td>01:00</td><td class=\"ok\">Beendet</td><td>" +
                            ui::Narrow(logged[1].str()) + "</td><td>" +
                            ui::Narrow(logged[2].str()) + "</td>";
    EXPECT_NE(page.find(row), std::string::npos) << row << "\n" << page;
    EXPECT_NE(
        page.find("<g class=\"kern\" data-kern=\"" + std::to_string(two[stage]) + "\"><polyline"),
        std::string::npos)
        << "core " << two[stage] << "'s clock";
  }
  // Its result, with a row for each core as the page has it, and the
  // history, which it links, with this run in it.
  const std::string result = harness::FileBytes(resultFile);
  EXPECT_NE(result.find("\"verdict\": \"passed\""), std::string::npos) << result;
  EXPECT_NE(result.find("\"note\": \"Browser <Kern> & Co\""), std::string::npos) << result;
  for (const int core : two) {
    EXPECT_NE(result.find("{\"core\":" + std::to_string(core) + ",\"cpus\":["), std::string::npos)
        << "core " << core << "\n"
        << result;
  }
  const auto history =
      std::filesystem::path(harness::RunRecordFolder()) / L"Berichte" / L"Verlauf.html";
  EXPECT_NE(page.find("id=\"verlauf\" href=\"file:///"), std::string::npos)
      << "a page elsewhere links the history by its full path";
  const std::string shown = harness::FileBytes(history);
  EXPECT_NE(shown.find("Browser &lt;Kern&gt; &amp; Co"), std::string::npos) << "not in the history";
  // The page, the history and the log's lines for the browser's look at
  // them (report_in_browser.sh), and for the record.
  std::filesystem::copy_file(reportFile, artifacts / "report-core-by-core.html",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(history, artifacts / "history.html",
                             std::filesystem::copy_options::overwrite_existing);
  std::ofstream logged(artifacts / "report-core-by-core.log", std::ios::binary);
  for (const auto& line : lines) logged << ui::Narrow(line) << "\n";
}

TEST_F(CoreByCoreTest, FailingCoresDoNotStopTheRunAndTheEndListsEachOfThem) {
  // vorlak1.exe finds a wrong result after 3 s, on every core.
  MakeFolder(L"calorix core by core errs", L"stand_in_wrong_result.exe", L"");
  ASSERT_FALSE(HasFatalFailure());
  StartLauncher(folder->Path() + L"calorix3.exe", TwoCoresOption());
  ASSERT_FALSE(HasFatalFailure());
  const auto two = TwoCores();
  const std::wstring hint =
      L"Die " + std::to_wstring(cores.size()) + L" Kerne nacheinander, mit Lastwechseln";
  desktop::MoveMouseTo(desktop::CenterOf(mode));
  EXPECT_EQ(WaitForHint(hint), hint);
  desktop::MoveMouseTo({1, 1});
  ClickStart();

  // The first core fails: the second begins at once, and no message waits.
  EXPECT_TRUE(WaitForCountdown(60, static_cast<std::uint32_t>(two[1]))) << ui::Narrow(StatePanel());
  EXPECT_EQ(WaitForMessageBox(milliseconds(0)).box, nullptr) << "a message during the run";
  EXPECT_TRUE(::IsWindowEnabled(stop));

  const auto seen = WaitForMessageBox(milliseconds(10'000));
  ASSERT_NE(seen.box, nullptr) << "no message at the end";
  EXPECT_EQ(seen.owner, form);
  EXPECT_EQ(StatePanel(), L"Rechenfehler");
  const auto failed = [&](int core) {
    return L"vorlak1\\.exe auf CPU " +
           std::to_wstring(cores.at(static_cast<std::size_t>(core)).front()) + L" \\(Kern " +
           std::to_wstring(core) +
           L"\\) hat nach 00:0\\d ein falsches Rechenergebnis erhalten: [^\\n]+";
  };
  const std::wstring expected = L"Kern für Kern: 0 Kerne ohne Fehler, 2 Kerne mit Fehler\\.\\n\\n" +
                                failed(two[0]) + L"\\n\\n" + failed(two[1]);
  EXPECT_TRUE(std::regex_match(seen.text, std::wregex(expected))) << ui::Narrow(seen.text);
  // Its report is offered in the message and, once it is closed, in the window.
  EXPECT_EQ(seen.buttons, (std::vector<std::wstring>{L"Bericht öffnen", L"OK"}));
  EXPECT_TRUE(CloseMessageBox(seen));
  EXPECT_EQ(Kernels(1), 0U);
  ExpectControls(false);
  const HWND link = desktop::FindDescendant(logoPanel, L"SysLink");
  EXPECT_TRUE(link != nullptr && ::IsWindowVisible(link)) << "no report offered";
}

TEST_F(CoreByCoreTest, AKernelEndedFromOutsideFailsItsCoreOnlyAndAbbruchEndsTheRunQuietly) {
  MakeFolder(L"calorix core by core killed");
  ASSERT_FALSE(HasFatalFailure());
  StartLauncher(folder->Path() + L"calorix3.exe", TwoCoresOption());
  ASSERT_FALSE(HasFatalFailure());
  const auto two = TwoCores();
  Press(start);
  ExpectControls(true);
  ASSERT_TRUE(WaitForKernels(1, 0, milliseconds(10'000)));
  ASSERT_TRUE(
      harness::WaitUntil([&] { return KernelCpus() == FirstCpuOf(two[0]); }, milliseconds(3000)))
      << "not bound to core " << two[0];
  std::this_thread::sleep_for(milliseconds(2000));

  // Ended as an access violation would end it: the next core at once.
  const DWORD victim = harness::ProcessesOf(KernelPath(1)).front();
  const HANDLE kernel = ::OpenProcess(PROCESS_TERMINATE, FALSE, victim);
  ASSERT_NE(kernel, nullptr);
  ::TerminateProcess(kernel, 0xC0000005);
  ::CloseHandle(kernel);
  const auto next = WaitForCountdown(60, static_cast<std::uint32_t>(two[1]), milliseconds(1500));
  ASSERT_TRUE(next) << ui::Narrow(StatePanel());
  EXPECT_GE(next->secondsLeft, 59) << "the next core's turn did not begin at once";
  EXPECT_TRUE(harness::WaitUntil(
      [&] {
        const auto running = harness::ProcessesOf(KernelPath(1));
        return running.size() == 1 && running.front() != victim &&
               KernelCpus() == FirstCpuOf(two[1]);
      },
      milliseconds(1500)))
      << "no kernel on core " << two[1];
  EXPECT_EQ(WaitForMessageBox(milliseconds(500)).box, nullptr) << "a message during the run";

  Press(stop);
  EXPECT_EQ(StatePanel(), L"Abgebrochen");
  EXPECT_EQ(WaitForMessageBox(milliseconds(1000)).box, nullptr) << "a message after Abbruch";
  EXPECT_TRUE(WaitForKernels(0, 0, milliseconds(1000)));
  ExpectControls(false);
}

TEST_F(CoreByCoreTest, NoKernelOutlivesItsLauncher) {
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "window closed" : "launcher killed");
    MakeFolder(closed ? L"calorix core by core closed" : L"calorix core by core launcher killed");
    ASSERT_FALSE(HasFatalFailure());
    StartLauncher(folder->Path() + L"calorix3.exe", L"/kerne /ht /start");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(harness::WaitUntil([&] { return Kernels(1) == 1; }, milliseconds(10'000)));
    if (closed) {
      ::PostMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0);  // what the close box sends
    } else {
      launcher->Kill();  // as Task Manager ends it, or a crash
    }
    ASSERT_TRUE(launcher->WaitForExit(milliseconds(5000))) << "the launcher did not end";
    EXPECT_TRUE(WaitForKernels(0, 0, milliseconds(1000)))
        << Kernels(1) + Kernels(2) << " kernels a second after the launcher ended";
    launcher.reset();
    folder.reset();
  }
}

TEST_F(CoreByCoreTest, WithoutLoadChangesTheLoadIsSteadyAndTheHintSaysNothingOfThem) {
  ASSERT_FALSE(cores.empty());
  MakeFolder(L"calorix core by core steady");
  ASSERT_FALSE(HasFatalFailure());
  StartLauncher(folder->Path() + L"calorix3.exe", L"/kerne:0 /ohne-lastwechsel /start");
  ASSERT_FALSE(HasFatalFailure());
  const std::wstring hint = L"Die " + std::to_wstring(cores.size()) +
                            L" Kerne nacheinander, jeden für die gewählte Dauer";
  desktop::MoveMouseTo(desktop::CenterOf(mode));
  EXPECT_EQ(WaitForHint(hint), hint);
  ASSERT_TRUE(WaitForKernels(1, 0, milliseconds(10'000)));
  const auto kernel = harness::UnixProcessesOf(KernelPath(1));
  ASSERT_EQ(kernel.size(), 1U);
  // Twelve seconds, past the tenth: each one near full.
  std::vector<milliseconds> cpu;
  for (int s = 0; s <= 12; ++s) {
    const auto used = harness::UnixCpuTime(kernel[0].pid);
    ASSERT_TRUE(used);
    cpu.push_back(*used);
    std::this_thread::sleep_for(milliseconds(1000));
  }
  for (std::size_t s = 1; s < cpu.size(); ++s) {
    EXPECT_GT(cpu[s] - cpu[s - 1], milliseconds(500)) << "second " << s;
  }
  Press(stop);
}

TEST_F(CoreByCoreTest, ARunCutOffByThePcGoesOnWithTheNextCoreAndEndsAsOneRun) {
  // /kerne:0,1,0: the launcher killed during core 1, as a reset would end
  // it; the next start offers core 0's second turn.
  if (cores.size() < 2) GTEST_SKIP() << "needs two cores";
  MakeFolder(L"calorix core by core goes on");
  ASSERT_FALSE(HasFatalFailure());
  StartLauncher(folder->Path() + L"calorix3.exe", L"/kerne:0,1,0 /minuten:1 /start");
  ASSERT_FALSE(HasFatalFailure());
  // Any second of core 1's turn will do: beside a busy suite a tick can come
  // late and the countdown skip the second one waits for.
  EXPECT_TRUE(harness::WaitUntil([&] { return StatePanel().starts_with(L"Kern 1: 00:5"); },
                                 milliseconds(70'000)))
      << ui::Narrow(StatePanel());
  launcher->Kill();
  ASSERT_TRUE(launcher->WaitForExit(milliseconds(5000)));
  EXPECT_TRUE(WaitForKernels(0, 0, milliseconds(5000))) << "the job ends them";

  OpenWindow(folder->Path() + L"calorix3.exe");
  const auto offer = WaitForMessageBox(milliseconds(10'000));
  ASSERT_NE(offer.box, nullptr);
  EXPECT_TRUE(std::regex_match(
      offer.text, std::wregex(L"Der Lauf vom .+ \\(Kern für Kern, 1 Minute je Kern\\) endete "
                              L"nicht: Kern 1 .+\n\nWeiter mit Kern 0\\?")))
      << ui::Narrow(offer.text);
  ASSERT_TRUE(AnswerMessageBox(offer, IDYES));
  // At once, the rest of the run: core 0 again, the taskbar's third.
  EXPECT_TRUE(WaitForCountdown(59, 0)) << ui::Narrow(StatePanel());
  EXPECT_TRUE(
      harness::WaitUntil([&] { return KernelCpus() == FirstCpuOf(0); }, milliseconds(3000)));
  EXPECT_EQ(harness::RunRecords().size(), 1U) << "one record: the run that goes on";

  const auto end = WaitForMessageBox(milliseconds(70'000));
  ASSERT_NE(end.box, nullptr) << "no end";
  EXPECT_EQ(StatePanel(), L"Fehler");
  EXPECT_EQ(
      end.text.rfind(L"Kern für Kern: 2 Kerne ohne Fehler, 1 Kern mit Fehler.\n\nKern 1: der PC "
                     L"lief nicht weiter (Absturz, Einfrieren oder Neustart)",
                     0),
      0U)
      << ui::Narrow(end.text);
  // Both of core 0's turns, with their clocks.
  EXPECT_TRUE(std::regex_search(end.text, std::wregex(L"Kern 0: \\d,\\d\\d GHz.*\n.*Kern 0: ")))
      << ui::Narrow(end.text);
  EXPECT_TRUE(CloseMessageBox(end));
  EXPECT_TRUE(harness::RunRecords().empty());
}

TEST_F(CoreByCoreTest, WeiterWithoutARunToGoOnWithDoesWhatTheOtherOptionsSay) {
  MakeFolder(L"calorix weiter nothing");
  ASSERT_FALSE(HasFatalFailure());
  StartLauncher(folder->Path() + L"calorix3.exe", L"/weiter /minuten:7 /ht");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(WaitForMessageBox(milliseconds(1500)).box, nullptr);
  EXPECT_EQ(SpinValue(), 7);
  EXPECT_TRUE(Checked(dual));
  EXPECT_EQ(StatePanel(), kReady) << "no run without /start";
  EXPECT_EQ(Kernels(1), 0U);
}

void KillAsACrashWould(DWORD pid) {
  const HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, pid);
  ASSERT_NE(process, nullptr);
  ::TerminateProcess(process, 0xC0000005);
  ::CloseHandle(process);
}

TEST_F(CoreByCoreTest, LastRingsumLoadsTheOtherCoreInBurstsAndANeighboursEndFailsItsCoreOnly) {
  if (cores.size() < 2) GTEST_SKIP() << "needs two cores";
  MakeFolder(L"calorix core by core ringsum");
  ASSERT_FALSE(HasFatalFailure());
  StartLauncher(folder->Path() + L"calorix3.exe",
                L"/kerne:1,0 /ringsum /start \"/protokoll:" + LogPath().wstring() + L"\"");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(ChosenMode(), L"Kern für Kern, Last ringsum");

  // Core 1 under test, its kernel steady; core 0's in bursts.
  const auto underTestAndAround = [&](int core, int other) {
    std::optional<harness::UnixProcess> underTest;
    std::optional<harness::UnixProcess> around;
    for (const auto& process : harness::UnixProcessesOf(KernelPath(1))) {
      const auto cpus = harness::UnixCpusOf(process.pid);
      if (!cpus) continue;
      if (*cpus == FirstCpuOf(core).front()) underTest = process;
      if (*cpus == FirstCpuOf(other).front()) around = process;
    }
    return std::pair{underTest, around};
  };
  std::optional<harness::UnixProcess> underTest;
  std::optional<harness::UnixProcess> around;
  ASSERT_TRUE(harness::WaitUntil(
      [&] {
        std::tie(underTest, around) = underTestAndAround(1, 0);
        return underTest && around;
      },
      milliseconds(10'000)))
      << "no kernel on core 1 and around it on core 0";
  EXPECT_EQ(underTest->arguments.find(L"stoesse"), std::wstring::npos);
  EXPECT_NE(around->arguments.find(L"stoesse"), std::wstring::npos);

  // The neighbour's CPU time every 50 ms: busy in some, at rest in others,
  // changing many times; the core under test busy throughout.
  const harness::UnixCpuReader aroundCpu(around->pid);
  const harness::UnixCpuReader underTestCpu(underTest->pid);
  std::vector<milliseconds> used;
  const auto underTestBefore = underTestCpu.Read();
  const auto began = Clock::now();
  for (auto next = began; next - began < milliseconds(4000); next += milliseconds(50)) {
    std::this_thread::sleep_until(next);
    if (const auto read = aroundCpu.Read()) used.push_back(read->used);
  }
  const auto underTestAfter = underTestCpu.Read();
  const auto spent = std::chrono::duration_cast<milliseconds>(Clock::now() - began);
  int busy = 0;
  int resting = 0;
  int changes = 0;
  std::optional<bool> last;
  for (std::size_t i = 1; i < used.size(); ++i) {
    const auto step = (used[i] - used[i - 1]).count();
    if (step > 5 && step < 15) continue;  // partly each
    const bool busyNow = step >= 15;
    (busyNow ? busy : resting) += 1;
    if (last && *last != busyNow) ++changes;
    last = busyNow;
  }
  EXPECT_GE(busy, 10) << "busy in " << busy << " of " << used.size() << " looks";
  EXPECT_GE(resting, 10) << "at rest in " << resting << " of " << used.size() << " looks";
  EXPECT_GE(changes, 8) << changes << " changes in 4 s";
  ASSERT_TRUE(underTestBefore && underTestAfter);
  EXPECT_GE((underTestAfter->used - underTestBefore->used).count(), spent.count() * 6 / 10)
      << "the core under test was not busy";
  desktop::MoveMouseTo({1, 1});
  EXPECT_TRUE(harness::WaitUntil(
      [&] {
        const auto hint = HintPanel();
        return hint.size() > 12 && hint.ends_with(L", Last ringsum");
      },
      milliseconds(3000)))
      << ui::Narrow(HintPanel());

  // A kernel on core 1's CPU, and one on each CPU of every other core.
  std::size_t kernelsAtFirst = 1;
  for (std::size_t core = 0; core < cores.size(); ++core) {
    if (core != 1) kernelsAtFirst += cores[core].size();
  }
  const auto kernelOn = [&](int cpu) {
    for (const DWORD id : harness::ProcessesOf(KernelPath(1))) {
      if (harness::BoundCpuOf(id) == cpu) return id;
    }
    return DWORD{0};
  };
  ASSERT_EQ(harness::ProcessesOf(KernelPath(1)).size(), kernelsAtFirst);

  // The neighbour ended as a crash ends it: core 0 fails, core 1 goes on.
  const DWORD neighbour = kernelOn(cores.at(0).front());
  ASSERT_NE(neighbour, 0U) << "no kernel bound to core 0's CPU";
  KillAsACrashWould(neighbour);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(harness::WaitUntil(
      [&] { return harness::ProcessesOf(KernelPath(1)).size() == kernelsAtFirst - 1; },
      milliseconds(3000)));
  std::this_thread::sleep_for(milliseconds(2500));
  EXPECT_EQ(StatePanel().rfind(L"Kern 1: 00:5", 0), 0U) << ui::Narrow(StatePanel());
  EXPECT_EQ(underTestAndAround(1, 0).first->pid, underTest->pid) << "core 1's kernel changed";
  EXPECT_EQ(harness::ProcessesOf(KernelPath(1)).size(), kernelsAtFirst - 1)
      << "the neighbour came back";
  EXPECT_EQ(WaitForMessageBox(milliseconds(200)).box, nullptr) << "a message during the run";

  // Core 1's own kernel ended: its turn fails, and core 0's begins with
  // core 1 around it.
  const DWORD own = kernelOn(cores.at(1).front());
  ASSERT_NE(own, 0U) << "no kernel bound to core 1's CPU";
  KillAsACrashWould(own);
  ASSERT_FALSE(HasFatalFailure());
  // At once: core 0's whole minute is still to come.
  const auto next = WaitForCountdown(60, 0, milliseconds(1500));
  ASSERT_TRUE(next) << ui::Narrow(StatePanel());
  EXPECT_GE(next->secondsLeft, 59);
  EXPECT_TRUE(harness::WaitUntil(
      [&] {
        std::tie(underTest, around) = underTestAndAround(0, 1);
        return underTest && around && around->arguments.find(L"stoesse") != std::wstring::npos;
      },
      milliseconds(3000)))
      << "core 0 not under test with core 1 around it";

  Press(stop);
  EXPECT_EQ(StatePanel(), L"Abgebrochen");
  EXPECT_TRUE(WaitForKernels(0, 0, milliseconds(2000)));
  const auto lines = LogLines(LogPath());
  ASSERT_EQ(lines.size(), 3U) << "core 0 around, core 1's turn, the run";
  const std::wstring cpu0 = std::to_wstring(FirstCpuOf(0).front().front());
  const std::wstring cpu1 = std::to_wstring(FirstCpuOf(1).front().front());
  EXPECT_TRUE(std::regex_match(
      lines[0], std::wregex(L".*;1;Kern 0 \\(CPU " + cpu0 +
                            L"\\), Last ringsum;Fehler;Kern 0, Last ringsum beim Test von Kern 1: "
                            L"vorlak1\\.exe auf CPU " +
                            cpu0 + L" \\(Kern 0\\).*")))
      << ui::Narrow(lines[0]);
  EXPECT_TRUE(std::regex_match(
      lines[1], std::wregex(L".*;1;Kern 1 \\(CPU " + cpu1 + L"\\), Last ringsum;Fehler;.*")))
      << ui::Narrow(lines[1]);
  EXPECT_TRUE(std::regex_match(
      lines[2], std::wregex(L".*;1;Kern für Kern, Last ringsum: 1, 0;Abgebrochen;Kern für Kern: "
                            L"0 Kerne ohne Fehler, 2 Kerne mit Fehler\\..*")))
      << ui::Narrow(lines[2]);
}

}  // namespace
