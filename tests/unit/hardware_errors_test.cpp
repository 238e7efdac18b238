// The hardware's error events as a run reads them: the XML of each kind,
// the core an APIC ID names on real layouts, a flood grouped, and what fails
// what in each way to load.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_run_host.h"
#include "hardware_errors.h"
#include "load_run.h"
#include "utf8.h"

namespace {

using hwerrors::Event;

// An event as EvtRender renders it: its System part, then its data.
std::wstring EventXml(const std::wstring& provider, const std::wstring& eventId,
                      const std::wstring& recordId, const std::wstring& data) {
  // The caller's strings go in as they are, without escaping, so the data may hold whole elements.
  // The order of the parts matters to the case that cuts the text off at a fixed length.
  return L"<Event xmlns='http://schemas.microsoft.com/win/2004/08/events/event'><System>"
         L"<Provider Name='" +
         provider + L"' Guid='{c26c4f3c-3f66-4e99-8f8a-39405cfed220}'/><EventID>" + eventId +
         L"</EventID><Version>0</Version><Level>3</Level><Task>0</Task><Opcode>0</Opcode>"
         L"<Keywords>0x8000000000000000</Keywords><TimeCreated "
         L"SystemTime='2026-12-16T21:04:11.1234567Z'/><EventRecordID>" +
         recordId +
         L"</EventRecordID><Correlation/><Execution ProcessID='4' ThreadID='1234'/>"
         L"<Channel>System</Channel><Computer>PC</Computer><Security UserID='S-1-5-19'/>"
         L"</System><EventData>" +
         data + L"</EventData></Event>";
}

constexpr wchar_t kWhea[] = L"Microsoft-Windows-WHEA-Logger";

TEST(HardwareErrors, EventsOfEachKindAreReadAndNothingIsGuessed) {
  const std::wstring core =
      L"<Data Name='ErrorSource'>1</Data><Data Name='ApicId'>9</Data><Data "
      L"Name='MCABank'>1</Data><Data Name='MciStat'>0x9c2000000001119a</Data>"
      L"<Data Name='MciAddr'>0x0</Data><Data Name='ErrorType'>12</Data>";
  struct Case {
    std::wstring xml;
    std::optional<Event> read;
  };
  // An Event here is the record number, the event ID, the APIC ID and the bank. A missing or
  // unreadable APIC ID leaves its field empty but keeps the event, while an unreadable event ID
  // such as 1x9 drops it. The text cut at 330 characters ends inside TimeCreated, after the event
  // ID but before the record number.
  const Case cases[] = {
      {EventXml(kWhea, L"19", L"4711", core), Event{4711, 19, 9, 1}},
      {EventXml(kWhea, L"18", L"12", core), Event{12, 18, 9, 1}},
      // Double quotes, and blanks where a renderer may put them.
      {EventXml(kWhea, L"20", L"13",
                L"<Data Name=\"ApicId\"> 0x10 </Data><Data Name=\"MCABank\">27</Data>"),
       Event{13, 20, 16, 27}},
      // Memory and PCI Express name no core.
      {EventXml(kWhea, L"47", L"14",
                L"<Data Name='ErrorSource'>2</Data><Data Name='PhysicalAddress'>0x1234</Data>"),
       Event{14, 47, std::nullopt, std::nullopt}},
      {EventXml(kWhea, L"17", L"15", L"<Data Name='ErrorSource'>4</Data>"),
       Event{15, 17, std::nullopt, std::nullopt}},
      // A core's event without its fields, and one whose APIC ID is no number.
      {EventXml(kWhea, L"19", L"16", L""), Event{16, 19, std::nullopt, std::nullopt}},
      {EventXml(kWhea, L"19", L"17", L"<Data Name='ApicId'>vier</Data>"),
       Event{17, 19, std::nullopt, std::nullopt}},
      // Not one of ours, garbled, cut off, or without its record number.
      {EventXml(L"Microsoft-Windows-Kernel-Power", L"41", L"18", core), std::nullopt},
      {L"<Event><System><Provider Name='Microsoft-Windows-WHEA-Logger'", std::nullopt},
      {EventXml(kWhea, L"19", L"4711", core).substr(0, 330), std::nullopt},
      {EventXml(kWhea, L"1x9", L"19", core), std::nullopt},
      {L"", std::nullopt},
  };
  for (const Case& c : cases) {
    // The narrowing by character is good enough for a trace because these XML texts are plain
    // ASCII; 200 characters keep it short.
    SCOPED_TRACE(std::string(c.xml.begin(), c.xml.end()).substr(0, 200));
    EXPECT_EQ(hwerrors::ParseEventXml(c.xml), c.read);
  }
  // The comparison is strictly greater, so the record given as the mark is not read a second time.
  EXPECT_EQ(hwerrors::QueryAfter(4711),
            L"*[System[Provider[@Name='Microsoft-Windows-WHEA-Logger'] and EventRecordID > 4711]]");
}

TEST(HardwareErrors, AnApicIdNamesItsCpuAndCoreOnRealLayouts) {
  // A desktop of six cores of two threads whose APIC IDs leave a gap
  // between its two core complexes.
  processors::Machine desktop;
  desktop.groups = {0xFFF};
  // Each core's mask covers two neighbouring CPUs: first = 6 gives bits 6 and 7, which makes core
  // 3 of CPUs 6 and 7.
  for (unsigned first = 0; first < 12; first += 2) desktop.cores.push_back({0, 3ULL << first});
  // The position in this list is the CPU's index. APIC ID 9 stands at position 7, so it means CPU
  // 7 on core 3, whereas halving the ID would give core 4. The IDs 6 and 7 do not occur.
  const std::vector<std::uint32_t> desktopApics = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13};
  // A hybrid CPU: eight big cores of two threads stepping by 8, four small
  // ones of one thread stepping by 2.
  processors::Machine hybrid;
  // Twenty CPUs: 16 from the eight big cores and 4 from the small ones.
  hybrid.groups = {0xFFFFF};
  std::vector<std::uint32_t> hybridApics;
  for (unsigned core = 0; core < 8; ++core) {
    hybrid.cores.push_back({0, 3ULL << (2 * core)});
    hybridApics.push_back(8 * core);
    hybridApics.push_back(8 * core + 1);
  }
  // The small cores take CPUs 16 to 19 and APIC IDs 64, 66, 68 and 70. So ID 66 is at position 17
  // and belongs to core 9, the second core after the eight big ones.
  for (unsigned core = 0; core < 4; ++core) {
    hybrid.cores.push_back({0, 1ULL << (16 + core)});
    hybridApics.push_back(64 + 2 * core);
  }
  struct Case {
    const processors::Machine* machine;
    const std::vector<std::uint32_t>* apics;
    std::uint32_t apic;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> cpuAndCore;
  };
  const Case cases[] = {
      {&desktop, &desktopApics, 0, std::pair{0U, 0U}},
      {&desktop, &desktopApics, 9, std::pair{7U, 3U}},  // not 2 × core
      {&desktop, &desktopApics, 6, std::nullopt},       // in the gap
      {&hybrid, &hybridApics, 57, std::pair{15U, 7U}},
      {&hybrid, &hybridApics, 66, std::pair{17U, 9U}},
      {&hybrid, &hybridApics, 2, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.apic);
    const auto cpu = hwerrors::CpuOfApic(*c.machine, *c.apics, c.apic);
    // Asserted before the values are compared, so that an answer where none is expected fails
    // here, and c.cpuAndCore holds a value whenever cpu does.
    ASSERT_EQ(cpu.has_value(), c.cpuAndCore.has_value());
    if (cpu) {
      EXPECT_EQ(cpu->index, c.cpuAndCore->first);
      EXPECT_EQ(cpu->core, c.cpuAndCore->second);
    }
  }
}

TEST(HardwareErrors, TheApicIdComesFromTheWidestTopologyLeafTheCpuHas) {
  struct Case {
    std::uint32_t highest;
    std::uint32_t leaf1F;    // edx of 0x1F, ebx 0 where 0
    std::uint32_t leaf0B;    // the same of 0x0B
    std::uint32_t expected;  // leaf 1's bits 24 to 31 hold 0x21
  };
  // 0x121 does not fit the eight bits of leaf 1, so the first case would give 0x21 if the wide
  // leaves were passed over. The value 0x999 sits in leaves above the highest one reported and
  // would show up if they were asked all the same.
  const Case cases[] = {
      {0x20, 0x121, 0x121, 0x121},  // x2APIC above 255, leaf 0x1F
      {0x20, 0, 0x40, 0x40},        // 0x1F without a topology: 0x0B
      {0x16, 0x999, 0x42, 0x42},    // no 0x1F
      {0x0A, 0x999, 0x999, 0x21},   // neither: leaf 1
  };
  for (const Case& c : cases) {
    // Stands in for the CPUID instruction and returns eax, ebx, ecx and edx in that order. Leaf 0
    // tells the highest leaf, and an ebx of 0 in leaf 0x0B or 0x1F means that the leaf has no
    // topology to offer.
    const auto cpuid = [&c](std::uint32_t leaf, std::uint32_t) -> std::array<std::uint32_t, 4> {
      switch (leaf) {
        case 0:
          return {c.highest, 0, 0, 0};
        case 1:
          return {0, 0x21000800, 0, 0};
        case 0x0B:
          return {1, c.leaf0B == 0 ? 0U : 2U, 0, c.leaf0B};
        case 0x1F:
          return {1, c.leaf1F == 0 ? 0U : 2U, 0, c.leaf1F};
        default:
          return {};
      }
    };
    EXPECT_EQ(hwerrors::ApicIdFromCpuid(cpuid), c.expected) << c.highest;
  }
}

TEST(HardwareErrors, AFloodIsCountedAndGroupedByEventApicIdAndBank) {
  hwerrors::Tally tally;
  for (std::uint64_t record = 1; record <= 600; ++record) {
    // Every third record goes to bank 5, so of the 600 there are 200 on bank 5 and 400 on bank 1,
    // all with the same event and APIC ID.
    tally.Add({record, 19, 9, record % 3 == 0 ? 5U : 1U});
  }
  tally.Add({601, 17, std::nullopt, std::nullopt});
  tally.Add({602, 47, std::nullopt, std::nullopt});
  const auto groups = tally.Groups();
  // Two groups for event 19, one for each bank, and one each for the events 17 and 47, which have
  // neither APIC ID nor bank.
  ASSERT_EQ(groups.size(), 4U);
  EXPECT_EQ(tally.Total(), 602U);
  EXPECT_EQ(tally.Count(hwerrors::Kind::Core), 600U);
  EXPECT_EQ(tally.Newest(), 602U);
  // The group is searched for by its event and bank, so the test does not depend on the order in
  // which Groups returns them.
  std::uint64_t bankOne = 0;
  for (const auto& group : groups) {
    if (group.eventId == 19 && group.bank == 1U) bankOne = group.count;
  }
  EXPECT_EQ(bankOne, 400U);
  processors::Machine machine;
  machine.groups = {0xFFF};
  for (unsigned first = 0; first < 12; first += 2) machine.cores.push_back({0, 3ULL << first});
  const std::vector<std::uint32_t> apics = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13};
  // With the machine and its APIC IDs given, ID 9 is translated to CPU 7 on core 3. The events
  // without an APIC ID appear in the counts by kind but not in the list of places.
  EXPECT_EQ(hwerrors::Summary(tally, true, machine, apics),
            L"Hardwarefehler: 602 (600 Kern, 1 Speicher, 1 PCIe/Gerät; WHEA 19 auf CPU 7 (Kern 3), "
            L"MCA-Bank 1: 400×, WHEA 19 auf CPU 7 (Kern 3), MCA-Bank 5: 200×)");
  // Without a machine there is nothing to translate with, so the raw APIC ID is shown instead.
  EXPECT_EQ(hwerrors::Summary(tally, true),
            L"Hardwarefehler: 602 (600 Kern, 1 Speicher, 1 PCIe/Gerät; WHEA 19 auf APIC-ID 9, "
            L"MCA-Bank 1: 400×, WHEA 19 auf APIC-ID 9, MCA-Bank 5: 200×)");
  EXPECT_EQ(hwerrors::Summary(hwerrors::Tally{}, true), L"Hardwarefehler: keine");
  // The false says that the log was not watched, and this outweighs the tally: its 602 events are
  // not mentioned.
  EXPECT_EQ(hwerrors::Summary(tally, false),
            L"Hardwarefehler: nicht beobachtet (das Ereignisprotokoll ließ sich nicht lesen)");
}

TEST(HardwareErrors, WhatFailsWhatInEachWayToLoad) {
  const processors::LogicalCpu cpu10{0, 10, 10, 5};
  using hwerrors::Load;
  struct Case {
    std::uint32_t eventId;
    std::optional<processors::LogicalCpu> cpu;
    bool coreByCore;  // core 5 under test
    bool cpus;
    bool memory;
  };
  const processors::LogicalCpu cpu2{0, 2, 2, 1};
  // Core by core, an event fails the test only with 18 or 19 on core 5 itself; 20 does not, even
  // with a CPU on that core. The events 47 and 23 count against the memory load alone, and 17 and
  // 16 fail nothing, with or without a CPU.
  const Case cases[] = {
      {19, cpu10, true, true, true},          {18, cpu10, true, true, true},
      {19, cpu2, false, true, true},  // another core: logged, no failure
      {19, std::nullopt, false, true, true},  {21, std::nullopt, false, true, true},
      {20, cpu10, false, true, true},         {47, std::nullopt, false, false, true},
      {23, std::nullopt, false, false, true}, {17, std::nullopt, false, false, false},
      {16, cpu10, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.eventId);
    // The event carries no APIC ID on purpose: the CPU is worked out beforehand and handed to
    // Fails as its own argument, which is what decides here.
    const Event event{1, c.eventId, std::nullopt, 1};
    EXPECT_EQ(hwerrors::Fails(event, Load::CoreByCore, c.cpu, 5U), c.coreByCore);
    // The last argument is the core under test. The other ways to load have none, so it stays
    // empty and the event's core cannot be compared with anything.
    EXPECT_EQ(hwerrors::Fails(event, Load::Cpus, c.cpu, std::nullopt), c.cpus);
    EXPECT_EQ(hwerrors::Fails(event, Load::Memory, c.cpu, std::nullopt), c.memory);
  }
  // With true the message opens with the core under test and leaves out the CPU; with false it
  // names the CPU and its core in the sentence. Where the CPU or the bank is unknown, as with
  // event 21 below, that part is simply missing.
  EXPECT_EQ(hwerrors::EventFailure({1, 19, 20, 1}, cpu10, true).message,
            L"Kern 5: Windows meldete einen korrigierten Hardwarefehler (WHEA 19, MCA-Bank 1).");
  EXPECT_EQ(
      hwerrors::EventFailure({1, 19, 20, 1}, cpu10, false)
          .message.rfind(
              L"Windows meldete einen korrigierten Hardwarefehler auf CPU 10 (Kern 5) (WHEA 19, "
              L"MCA-Bank 1).",
              0),
      0U);
  EXPECT_EQ(hwerrors::EventFailure({1, 21, std::nullopt, std::nullopt}, std::nullopt, false)
                .message.rfind(L"Windows meldete einen korrigierten Hardwarefehler (WHEA 21).", 0),
            0U);
  EXPECT_EQ(hwerrors::AfterRestart(cpu10),
            L"Windows meldete nach dem Neustart einen Hardwarefehler auf CPU 10 (Kern 5).");
}

// Runs that watch the hardware's error events: two cores of two CPUs each
// (CPU 0 to 3), whose APIC IDs are 0, 1, 8 and 9.
class HardwareErrorRunTest : public runtest::LoadRunTest {
 protected:
  // CPU index and position in apicIds go together, so APIC ID 8 is CPU 2 and 9 is CPU 3, both on
  // core 1. The mark of 4000 makes records from 4001 on count as new; the cases number their
  // events by that.
  void SetUp() override {
    host.minutes = 1;
    host.machine.groups = {0xF};
    host.machine.cores = {{0, 0x3}, {0, 0xC}};
    host.apicIds = {0, 1, 8, 9};
    host.errorsBefore = 4000;
  }
  // A second's ticks until the run ends (or `seconds` of them).
  void RunFor(int seconds) {
    for (int i = 0; i < seconds && host.running; ++i) {
      while (host.starterOn) handlers.StartMoreKernels();
      const ticks::Tick next = host.now + 1000;
      // A tick the run asked for between two full seconds is delivered at its own time first. Its
      // time is read before the list is cleared, and the list is cleared before the handler runs,
      // so a new request made by the handler is kept and served in the next turn of this loop.
      while (!host.extraTicks.empty() && host.extraTicks.front() <= next && host.running) {
        host.now = host.extraTicks.front();
        host.extraTicks.clear();
        handlers.TimerTimer();
      }
      // If the run ended in an extra tick, the clock stays at that moment; the tests take host.now
      // as the time of the end.
      if (!host.running) break;
      host.now = next;
      handlers.TimerTimer();
    }
  }
};

TEST_F(HardwareErrorRunTest, CoreByCoreACorrectedErrorOnTheCoreUnderTestFailsItAndTheRunGoesOn) {
  host.mode = run::LoadMode::CoreByCore;
  host.dual = true;
  // While core 0 is tested: one on core 1 (CPU 2), and the log's older
  // events, which count for nothing; while core 1 is: one on it (CPU 3).
  host.errorsAt = {{500, {3999, 19, 0, 1}},
                   {12'000, {4001, 19, 8, 1}},
                   {70'000, {4002, 19, 9, 5}},
                   {71'000, {4003, 17, std::nullopt, std::nullopt}}};
  handlers.btn_startClick();
  RunFor(200);
  ASSERT_EQ(host.coresEnded.size(), 2U);
  EXPECT_EQ(host.coresEnded[0].state, L"Beendet") << "an error on another core fails none";
  EXPECT_EQ(host.coresEnded[1].state, L"Fehler");
  EXPECT_NE(
      host.coresEnded[1].message.find(
          L"Kern 1: Windows meldete einen korrigierten Hardwarefehler (WHEA 19, MCA-Bank 5)."),
      std::wstring::npos);
  // The bound lies well before the 70'000 ms at which the error came, so sinceMs cannot be the
  // time of the error; it fits the change from core 0 to core 1 after the first minute.
  EXPECT_LE(host.coresEnded[1].sinceMs, 60'100U);
  ASSERT_EQ(host.ended.size(), 1U);
  EXPECT_EQ(host.ended[0].state, L"Fehler");
  // The end names each, the other core's too; the device's is counted.
  EXPECT_NE(host.ended[0].message.find(
                L"Hardwarefehler: 3 (2 Kern, 1 PCIe/Gerät; WHEA 19 auf CPU 2 (Kern 1), MCA-Bank 1: "
                L"1×, WHEA 19 auf CPU 3 (Kern 1), MCA-Bank 5: 1×)."),
            std::wstring::npos)
      << Utf8(host.ended[0].message);
}

TEST_F(HardwareErrorRunTest, CoreByCoreWithTheLoadAroundAnErrorOnACoreAroundFailsThatCore) {
  host.mode = run::LoadMode::CoreByCore;
  host.around = true;
  // While core 0 is tested, one on core 1 (CPU 2), which carries load in
  // bursts; while core 1 is, none.
  host.errorsAt = {{12'000, {4001, 19, 8, 1}}};
  handlers.btn_startClick();
  RunFor(200);
  ASSERT_EQ(host.coresEnded.size(), 3U);
  EXPECT_EQ(host.coresEnded[0].core, 1U);
  EXPECT_TRUE(host.coresEnded[0].outcome.around);
  EXPECT_EQ(host.coresEnded[0].message.rfind(
                L"Kern 1, Last ringsum beim Test von Kern 0: Windows meldete einen korrigierten "
                L"Hardwarefehler auf CPU 2 (Kern 1)",
                0),
            0U)
      << Utf8(host.coresEnded[0].message);
  EXPECT_EQ(host.coresEnded[1].state, L"Beendet") << "core 0 under test passed";
  EXPECT_EQ(host.coresEnded[2].state, L"Beendet") << "core 1's own turn passed";
  ASSERT_EQ(host.ended.size(), 1U);
  EXPECT_EQ(host.ended[0].state, L"Fehler");
  EXPECT_EQ(
      host.ended[0].message.rfind(L"Kern für Kern: 1 Kern ohne Fehler, 1 Kern mit Fehler.", 0), 0U)
      << Utf8(host.ended[0].message);
  // The report lists it with the core it named and what it did.
  ASSERT_EQ(host.events.size(), 1U);
  EXPECT_EQ(host.events[0].what, L"WHEA 19 (korrigiert) auf CPU 2 (Kern 1), MCA-Bank 1");
  EXPECT_EQ(host.events[0].core, 1U);
  EXPECT_EQ(host.events[0].effect, L"Kern 1 fehlerhaft");
  // When it was read: the log is looked at every few seconds.
  EXPECT_GE(host.events[0].elapsedMs, 12'000U);
  EXPECT_LE(host.events[0].elapsedMs, 17'000U);
}

TEST_F(HardwareErrorRunTest, InTheOtherWaysACoreOrFabricErrorFailsTheRunAndDevicesAreCounted) {
  struct Case {
    run::LoadMode mode;
    std::optional<runtest::MemoryChoice> memory;
    hwerrors::Event event;
    std::wstring state;
  };
  const Case cases[] = {
      {run::LoadMode::EveryCpu, std::nullopt, {4001, 19, 9, 1}, L"Fehler"},
      {run::LoadMode::OneOrTwo, std::nullopt, {4001, 21, std::nullopt, 27}, L"Fehler"},
      {run::LoadMode::EveryCpu, std::nullopt, {4001, 47, std::nullopt, std::nullopt}, L"Beendet"},
      {run::LoadMode::EveryCpu,
       runtest::MemoryChoice{64},
       {4001, 47, std::nullopt, std::nullopt},
       L"Fehler"},
      {run::LoadMode::EveryCpu,
       runtest::MemoryChoice{64},
       {4001, 17, std::nullopt, std::nullopt},
       L"Beendet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event.eventId);
    host = runtest::FakeHost{};
    SetUp();
    host.mode = c.mode;
    host.memory = c.memory;
    host.ram = {8ULL << 30, 16ULL << 30};
    host.errorsAt = {{20'000, c.event}};
    // The memory kernels tell what they check: 64 MB a second.
    for (std::size_t n = 1; c.memory && n <= 4; ++n) {
      host.progressOf[run::NumberedKernel(n)] = [](ticks::Tick now) {
        run::KernelProgress told;
        told.passes = now;
        told.load = run::MemoryProgress{std::uint64_t{now} * 64 * 1024};
        return told;
      };
    }
    handlers.btn_startClick();
    RunFor(70);
    ASSERT_EQ(host.ended.size(), 1U);
    EXPECT_EQ(host.ended[0].state, c.state);
    ASSERT_EQ(host.events.size(), 1U);
    if (c.state == L"Fehler") {
      ASSERT_EQ(host.errors.size(), 1U);
      EXPECT_EQ(host.errors[0].rfind(L"Windows meldete einen korrigierten Hardwarefehler", 0), 0U);
      EXPECT_LE(host.now, 26'000U) << "found within a few seconds";
      EXPECT_EQ(host.events[0].effect, L"Lauf fehlerhaft");
    } else {
      EXPECT_NE(host.ended[0].message.find(L"Hardwarefehler: 1 ("), std::wstring::npos);
      EXPECT_EQ(host.events[0].effect, L"gezählt");
    }
    // The memory load's coverage and speed, second by second, for its picture.
    EXPECT_EQ(!host.memorySeen.empty(), c.memory.has_value());
    if (c.memory && !host.memorySeen.empty()) {
      EXPECT_GT(host.memorySeen.back().coverage, 0.0);
      EXPECT_GT(host.memorySeen.back().gigabytesPerSecond, 0.0);
    }
  }
  // The first case names the CPU and core.
  host = runtest::FakeHost{};
  SetUp();
  host.mode = run::LoadMode::EveryCpu;
  host.errorsAt = {{20'000, {4001, 19, 9, 1}}};
  handlers.btn_startClick();
  RunFor(70);
  ASSERT_EQ(host.errors.size(), 1U);
  EXPECT_EQ(host.errors[0].rfind(
                L"Windows meldete einen korrigierten Hardwarefehler auf CPU 3 (Kern 1) (WHEA 19, "
                L"MCA-Bank 1).",
                0),
            0U);
  // The report's row of that core has the failure, the others held.
  ASSERT_EQ(host.coresSummed.size(), 1U);
  ASSERT_FALSE(host.coresSummed[0].empty());
  for (const run::CoreEnd& core : host.coresSummed[0]) {
    EXPECT_EQ(core.state, core.core == 1 ? L"Fehler" : L"ohne Fehler") << "core " << core.core;
    EXPECT_EQ(core.outcome.failure.has_value(), core.core == 1) << "core " << core.core;
  }
}

TEST_F(HardwareErrorRunTest, ALogThatCannotBeReadLetsTheRunEndAsEverAndSaysSo) {
  host.mode = run::LoadMode::EveryCpu;
  host.hardwareErrors = std::nullopt;
  handlers.btn_startClick();
  EXPECT_EQ(host.shapes.at(0).hardwareErrorMark, std::nullopt);
  RunFor(70);
  ASSERT_EQ(host.ended.size(), 1U);
  EXPECT_EQ(host.ended[0].state, L"Beendet");
  const std::wstring said =
      L"Hardwarefehler: nicht beobachtet (das Ereignisprotokoll ließ sich nicht lesen).";
  EXPECT_NE(host.ended[0].message.find(said), std::wstring::npos);
  EXPECT_NE(host.ended[0].note.find(said), std::wstring::npos) << "the end's tooltip";
  EXPECT_EQ(host.endedWatched, std::vector<bool>{false}) << "the report says so too";

  // Read, and nothing reported: nothing said, as before.
  host = runtest::FakeHost{};
  SetUp();
  host.mode = run::LoadMode::EveryCpu;
  handlers.btn_startClick();
  EXPECT_EQ(host.shapes.at(0).hardwareErrorMark, 4000U);
  RunFor(70);
  ASSERT_EQ(host.ended.size(), 1U);
  EXPECT_EQ(host.ended[0].message.find(L"Hardwarefehler"), std::wstring::npos);
  EXPECT_EQ(host.endedWatched, std::vector<bool>{true});
}

// Windows may write an error of the run's last seconds only after its end:
// the look a few seconds later, as each way to load and each event meets it.
TEST_F(HardwareErrorRunTest, AnErrorWrittenSecondsAfterTheEndStillCounts) {
  struct Case {
    const char* name;
    run::LoadMode mode;
    std::optional<hwerrors::Event> late;
    run::Verdict verdict;
    std::wstring said;
  };
  const std::wstring lead = L"Nachtrag 3 s nach dem Ende: ";
  const Case cases[] = {
      {"a core's error fails the run that held", run::LoadMode::EveryCpu,
       hwerrors::Event{4001, 19, 9, 1}, run::Verdict::Failed,
       lead + L"Windows meldete einen korrigierten Hardwarefehler auf CPU 3 (Kern 1) (WHEA 19, "
              L"MCA-Bank 1)."},
      {"a device's is counted only", run::LoadMode::EveryCpu,
       hwerrors::Event{4001, 17, std::nullopt, std::nullopt}, run::Verdict::Finished,
       lead + L"Windows meldete weitere Hardwarefehler."},
      {"core by core, one on the last core fails it", run::LoadMode::CoreByCore,
       hwerrors::Event{4001, 19, 9, 1}, run::Verdict::Failed,
       L"1 Kern ohne Fehler, 1 Kern mit Fehler.\n\nKern 1: Windows meldete einen korrigierten "
       L"Hardwarefehler (WHEA 19, MCA-Bank 1)."},
      {"core by core, one on a core before fails none", run::LoadMode::CoreByCore,
       hwerrors::Event{4001, 19, 1, 1}, run::Verdict::Finished,
       lead + L"Windows meldete weitere Hardwarefehler."},
      {"nothing new: the end stands", run::LoadMode::EveryCpu, std::nullopt, run::Verdict::Finished,
       L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host = runtest::FakeHost{};
    SetUp();
    host.mode = c.mode;
    host.dual = true;
    handlers.btn_startClick();
    RunFor(200);
    ASSERT_EQ(host.ended.size(), 1U);
    ASSERT_EQ(host.ended[0].state, L"Beendet");
    const ticks::Tick end = host.now;
    ASSERT_EQ(host.lateLook, end + run::kHardwareErrorLateLookMs);
    if (c.late) host.errorsAt = {{end + 1'000, *c.late}};
    host.now = *host.lateLook;
    handlers.LookLateForHardwareErrors();
    if (!c.late) {
      EXPECT_EQ(host.ended.size(), 1U);
      continue;
    }
    ASSERT_EQ(host.ended.size(), 2U) << "the end once more, for the log";
    const run::RunEnd& late = host.ended[1];
    EXPECT_EQ(late.verdict, c.verdict);
    EXPECT_EQ(late.message.rfind(lead, 0), 0U) << Utf8(late.message);
    EXPECT_NE(late.message.find(c.said), std::wstring::npos) << Utf8(late.message);
    EXPECT_NE(late.message.find(L"Hardwarefehler: 1 ("), std::wstring::npos);
    EXPECT_NE(late.note.find(L"Hardwarefehler: 1 ("), std::wstring::npos) << "the tooltip";
    // The report lists what it did.
    ASSERT_EQ(host.events.size(), 1U);
    EXPECT_EQ(host.events[0].effect, c.verdict == run::Verdict::Finished   ? L"gezählt"
                                     : c.mode == run::LoadMode::CoreByCore ? L"Kern 1 fehlerhaft"
                                                                           : L"Lauf fehlerhaft");
    if (c.verdict == run::Verdict::Failed) {
      EXPECT_EQ(late.state, L"Fehler");
      EXPECT_EQ(host.states.back(), L"Fehler");
      EXPECT_EQ(host.progress.back().state, run::Progress::State::Error);
      // The box as a failure's: the log's line adds the count.
      ASSERT_EQ(host.errors.size(), 1U);
      EXPECT_EQ(late.message.rfind(host.errors[0], 0), 0U);
    } else {
      EXPECT_EQ(late.state, L"Beendet");
      EXPECT_EQ(host.states.back(), L"Beendet");
      EXPECT_TRUE(host.errors.empty());
    }
    if (c.mode == run::LoadMode::EveryCpu) {
      // The report's rows, told again: the core the event names failed.
      ASSERT_EQ(host.coresSummed.size(), 2U);
      ASSERT_FALSE(host.coresSummed[1].empty());
      for (const run::CoreEnd& core : host.coresSummed[1]) {
        EXPECT_EQ(core.state, c.verdict == run::Verdict::Finished ? L"Beendet"
                              : core.core == 1                    ? L"Fehler"
                                                                  : L"ohne Fehler")
            << "core " << core.core;
      }
    }
    // Once only.
    handlers.LookLateForHardwareErrors();
    EXPECT_EQ(host.ended.size(), 2U);
  }

  // After Abbruch, a core's error is counted: the run stays aborted.
  host = runtest::FakeHost{};
  SetUp();
  host.mode = run::LoadMode::EveryCpu;
  handlers.btn_startClick();
  RunFor(20);
  handlers.btn_stopClick();
  ASSERT_EQ(host.ended.size(), 1U);
  host.errorsAt = {{host.now + 1'000, {4001, 19, 9, 1}}};
  host.now = *host.lateLook;
  handlers.LookLateForHardwareErrors();
  ASSERT_EQ(host.ended.size(), 2U);
  EXPECT_EQ(host.ended[1].state, L"Abgebrochen");
  ASSERT_EQ(host.events.size(), 1U);
  EXPECT_EQ(host.events[0].effect, L"gezählt");
}

TEST_F(HardwareErrorRunTest, ANewStartOrTheWindowsCloseTakesTheLateLookAtOnce) {
  host.mode = run::LoadMode::EveryCpu;
  handlers.btn_startClick();
  RunFor(70);
  ASSERT_EQ(host.ended.size(), 1U);
  host.errorsAt = {{host.now + 500, {4001, 19, 9, 1}}};
  host.now += 1'000;
  handlers.btn_startClick();
  ASSERT_EQ(host.ended.size(), 2U) << "before the new run's mark";
  EXPECT_EQ(host.ended[1].state, L"Fehler");
  EXPECT_EQ(host.shapes.size(), 2U);
  EXPECT_TRUE(host.running);
  host.now = *host.lateLook;
  handlers.LookLateForHardwareErrors();
  EXPECT_EQ(host.ended.size(), 2U) << "the old run's timer finds nothing left to look at";

  // Closed within the seconds: the log has it, no message box.
  host = runtest::FakeHost{};
  SetUp();
  host.mode = run::LoadMode::EveryCpu;
  handlers.btn_startClick();
  RunFor(70);
  host.errorsAt = {{host.now + 500, {4001, 19, 9, 1}}};
  host.now += 1'000;
  handlers.FormDestroy();
  ASSERT_EQ(host.ended.size(), 2U);
  EXPECT_EQ(host.ended[1].state, L"Fehler");
  EXPECT_TRUE(host.errors.empty());

  // A run that failed at Start, before any kernel or core: its late look
  // has no core under test, and counts what it finds.
  host = runtest::FakeHost{};
  SetUp();
  host.mode = run::LoadMode::EveryCpu;
  host.memory = runtest::MemoryChoice{};
  host.ram = {512ULL << 20, 16ULL << 30};  // less than the room left to Windows
  handlers.btn_startClick();
  ASSERT_EQ(host.ended.size(), 1U);
  ASSERT_EQ(host.ended[0].state, L"Fehler");
  host.errorsAt = {{host.now + 500, {4001, 19, 9, 1}}};
  host.now += 3'000;
  handlers.LookLateForHardwareErrors();
  ASSERT_EQ(host.ended.size(), 2U);
  EXPECT_EQ(host.ended[1].state, L"Fehler");
  EXPECT_NE(host.ended[1].message.find(L"Hardwarefehler: 1 ("), std::wstring::npos);

  // A run that could not read the log asks for no late look.
  host = runtest::FakeHost{};
  SetUp();
  host.mode = run::LoadMode::EveryCpu;
  host.hardwareErrors = std::nullopt;
  handlers.btn_startClick();
  RunFor(70);
  EXPECT_EQ(host.lateLook, std::nullopt);
}

}  // namespace
