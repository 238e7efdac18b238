#pragma once

// The errors the hardware reports to Windows while a run loads it: the
// events of the WHEA-Logger in the System log (a corrected or fatal error of
// a core, of the fabric, of the memory, of a device), read as Windows
// renders them in XML, the core they name mapped to the run's CPU and core
// numbers, counted by kind and grouped so that a flood of them is one line,
// and what each way to load makes of them. Portable: no platform headers.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "processors.h"
#include "run_failure.h"

namespace hwerrors {

// The System log's provider of these events.
inline constexpr wchar_t kProvider[] = L"Microsoft-Windows-WHEA-Logger";

// What an event is about, from its event ID.
enum class Kind {
  Core,    // 18 fatal (written at the restart after a machine check), 19 corrected
  Fabric,  // 20 fatal, 21 corrected: the fabric or northbridge
  Memory,  // 22, 46 fatal; 23, 47 corrected
  Device,  // PCI Express (16, 17) and every other event of the provider
};
Kind KindOf(std::uint32_t eventId);
// Corrected, as the hardware reported it; otherwise fatal.
bool IsCorrected(std::uint32_t eventId);

// One event as it was read.
struct Event {
  std::uint64_t recordId = 0;  // the log's number for it, growing
  std::uint32_t eventId = 0;
  std::optional<std::uint32_t> apicId;  // the core's, where it names one
  std::optional<std::uint32_t> bank;    // its machine-check bank
  bool operator==(const Event&) const = default;
};

// An event from the XML that EvtRender gives for it; nothing where it is not
// one of the provider's, or lacks its event ID or record number. Fields it
// lacks otherwise are left out, never guessed.
std::optional<Event> ParseEventXml(std::wstring_view xml);

// The XPath that asks the System log for the provider's events after
// record `after`.
std::wstring QueryAfter(std::uint64_t after);

// The APIC ID of the CPU that `cpuid(leaf, subleaf)` runs on, as the
// events name it: the x2APIC ID of leaf 0x1F where the CPU has it, else of
// leaf 0x0B, else the 8 bits of leaf 1.
std::uint32_t ApicIdFromCpuid(
    const std::function<std::array<std::uint32_t, 4>(std::uint32_t, std::uint32_t)>& cpuid);

// The logical CPU whose APIC ID is `apicId`, from each CPU's APIC ID as it
// read it (`apicIds[cpu.index]`); nothing for an ID no CPU has.
std::optional<processors::LogicalCpu> CpuOfApic(const processors::Machine& machine,
                                                const std::vector<std::uint32_t>& apicIds,
                                                std::uint32_t apicId);

// Events counted and grouped by event ID, APIC ID and bank: a flood of
// hundreds a second is a count, not a message each.
class Tally {
 public:
  void Add(const Event& event);
  // Counts nothing up to record `newest`: the events before a run.
  void Mark(std::uint64_t newest) { newest_ = std::max(newest_, newest); }
  struct Group {
    std::uint32_t eventId = 0;
    std::optional<std::uint32_t> apicId;
    std::optional<std::uint32_t> bank;
    std::uint64_t count = 0;
  };
  [[nodiscard]] std::vector<Group> Groups() const;
  [[nodiscard]] std::uint64_t Count(Kind kind) const;
  [[nodiscard]] std::uint64_t Total() const;
  // The newest record counted, to ask for those after it.
  [[nodiscard]] std::uint64_t Newest() const { return newest_; }

 private:
  std::map<std::tuple<std::uint32_t, std::int64_t, std::int64_t>, std::uint64_t> groups_;
  std::uint64_t newest_ = 0;
};

// What a run loads, as far as these events go.
enum class Load { CoreByCore, Cpus, Memory };

// Whether `event` fails a run that loads `load`: core by core, an event of
// a core (18, 19) on the core under test (`coreUnderTest`, its CPU found by
// its APIC ID); in the other ways, any event of a core or of the fabric,
// and with the memory load those of the memory too. Device events never do.
bool Fails(const Event& event, Load load, const std::optional<processors::LogicalCpu>& cpu,
           std::optional<std::uint32_t> coreUnderTest);

// The failure of a run or of a core for `event` on `cpu` (where it names
// one): "Windows meldete einen korrigierten Hardwarefehler auf CPU 10 (Kern
// 5) (WHEA 19, MCA-Bank 1).", core by core "Kern 5: Windows meldete …".
run::RunFailure EventFailure(const Event& event, const std::optional<processors::LogicalCpu>& cpu,
                             bool coreByCore);

// One event as the report lists it: "WHEA 19 (korrigiert) auf CPU 10 (Kern 5),
// MCA-Bank 1".
std::wstring Named(const Event& event, const std::optional<processors::LogicalCpu>& cpu);

// What the log's line and the end's tooltip say of them: "Hardwarefehler:
// keine", "Hardwarefehler: 3 (2 Kern, 1 PCIe/Gerät; WHEA 19 auf CPU 10
// (Kern 5), MCA-Bank 1: 2×)", naming each group of a core's events by its
// CPU and core;
// or, where the log could not be read, "Hardwarefehler: nicht beobachtet
// (das Ereignisprotokoll ließ sich nicht lesen)".
std::wstring Summary(const Tally& tally, bool watched, const processors::Machine& machine = {},
                     const std::vector<std::uint32_t>& apicIds = {});

// The report of a run that never ended: an event 18 past its mark, written
// by Windows at the restart. "Windows meldete nach dem Neustart einen
// Hardwarefehler auf CPU 10 (Kern 5)."
std::wstring AfterRestart(const std::optional<processors::LogicalCpu>& cpu);

}  // namespace hwerrors
