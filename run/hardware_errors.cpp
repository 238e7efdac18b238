#include "hardware_errors.h"

#include <charconv>
#include <tuple>

namespace hwerrors {

namespace {

// The text between `open` and the next "<" after it, from `from` on.
std::optional<std::wstring_view> ElementText(std::wstring_view xml, std::wstring_view open,
                                             std::size_t from = 0) {
  const std::size_t at = xml.find(open, from);
  if (at == std::wstring_view::npos) return std::nullopt;
  const std::size_t begin = xml.find(L'>', at + open.size());
  if (begin == std::wstring_view::npos) return std::nullopt;
  const std::size_t end = xml.find(L'<', begin + 1);
  if (end == std::wstring_view::npos) return std::nullopt;
  return xml.substr(begin + 1, end - begin - 1);
}

// A whole number in decimal, or in hexadecimal after "0x"; nothing else.
std::optional<std::uint64_t> Number(std::wstring_view text) {
  while (!text.empty() && (text.front() == L' ' || text.front() == L'\n')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == L' ' || text.back() == L'\n')) text.remove_suffix(1);
  int base = 10;
  if (text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty() || text.size() > 16) return std::nullopt;
  std::string ascii;
  for (const wchar_t c : text) {
    if (c > 0x7F) return std::nullopt;
    ascii += static_cast<char>(c);
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, base);
  if (error != std::errc{} || end != ascii.data() + ascii.size()) return std::nullopt;
  return value;
}

// The value of <Data Name='name'> (either quote).
std::optional<std::uint64_t> DataValue(std::wstring_view xml, std::wstring_view name) {
  for (const wchar_t quote : {L'\'', L'"'}) {
    const std::wstring open = L"Name=" + std::wstring(1, quote) + std::wstring(name) + quote;
    if (const auto text = ElementText(xml, open)) return Number(*text);
  }
  return std::nullopt;
}

std::optional<std::uint32_t> Narrow32(std::optional<std::uint64_t> value) {
  if (!value || *value > 0xFFFFFFFFULL) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

std::wstring CpuText(const std::optional<processors::LogicalCpu>& cpu) {
  if (!cpu) return {};
  return L" auf CPU " + std::to_wstring(cpu->index) +
         (cpu->core ? L" (Kern " + std::to_wstring(*cpu->core) + L")" : std::wstring());
}

std::wstring Details(const Event& event) {
  std::wstring text = L"WHEA " + std::to_wstring(event.eventId);
  if (event.bank) text += L", MCA-Bank " + std::to_wstring(*event.bank);
  return text;
}

}  // namespace

Kind KindOf(std::uint32_t eventId) {
  switch (eventId) {
    case 18:
    case 19:
      return Kind::Core;
    case 20:
    case 21:
      return Kind::Fabric;
    case 22:
    case 23:
    case 46:
    case 47:
      return Kind::Memory;
    default:
      return Kind::Device;
  }
}

bool IsCorrected(std::uint32_t eventId) {
  switch (eventId) {
    case 17:
    case 19:
    case 21:
    case 23:
    case 47:
      return true;
    default:
      return false;
  }
}

std::optional<Event> ParseEventXml(std::wstring_view xml) {
  // Its provider, named in the System part.
  const std::size_t provider = xml.find(L"<Provider");
  if (provider == std::wstring_view::npos) return std::nullopt;
  const std::size_t providerEnd = xml.find(L'>', provider);
  if (providerEnd == std::wstring_view::npos ||
      xml.substr(provider, providerEnd - provider).find(kProvider) == std::wstring_view::npos) {
    return std::nullopt;
  }
  const auto eventId = ElementText(xml, L"<EventID");
  const auto recordId = ElementText(xml, L"<EventRecordID");
  if (!eventId || !recordId) return std::nullopt;
  const auto id = Narrow32(Number(*eventId));
  const auto record = Number(*recordId);
  if (!id || !record) return std::nullopt;
  Event event{*record, *id, std::nullopt, std::nullopt};
  // The core's APIC ID and the bank, where the event has them.
  event.apicId = Narrow32(DataValue(xml, L"ApicId"));
  event.bank = Narrow32(DataValue(xml, L"MCABank"));
  return event;
}

std::wstring QueryAfter(std::uint64_t after) {
  return L"*[System[Provider[@Name='" + std::wstring(kProvider) + L"'] and EventRecordID > " +
         std::to_wstring(after) + L"]]";
}

std::uint32_t ApicIdFromCpuid(
    const std::function<std::array<std::uint32_t, 4>(std::uint32_t, std::uint32_t)>& cpuid) {
  // {eax, ebx, ecx, edx}; a topology leaf is there where its ebx is not 0.
  const std::uint32_t highest = cpuid(0, 0)[0];
  for (const std::uint32_t leaf : {0x1FU, 0x0BU}) {
    if (highest < leaf) continue;
    const auto topology = cpuid(leaf, 0);
    if (topology[1] != 0) return topology[3];
  }
  return cpuid(1, 0)[1] >> 24;
}

std::optional<processors::LogicalCpu> CpuOfApic(const processors::Machine& machine,
                                                const std::vector<std::uint32_t>& apicIds,
                                                std::uint32_t apicId) {
  for (const auto& cpu : processors::EveryLogicalCpu(machine)) {
    if (cpu.index < apicIds.size() && apicIds[cpu.index] == apicId) return cpu;
  }
  return std::nullopt;
}

void Tally::Add(const Event& event) {
  const auto key = std::tuple{event.eventId, event.apicId ? std::int64_t{*event.apicId} : -1,
                              event.bank ? std::int64_t{*event.bank} : -1};
  ++groups_[key];
  newest_ = std::max(newest_, event.recordId);
}

std::vector<Tally::Group> Tally::Groups() const {
  std::vector<Group> groups;
  for (const auto& [key, count] : groups_) {
    const auto& [eventId, apicId, bank] = key;
    groups.push_back(
        {eventId, apicId < 0 ? std::nullopt : std::optional(static_cast<std::uint32_t>(apicId)),
         bank < 0 ? std::nullopt : std::optional(static_cast<std::uint32_t>(bank)), count});
  }
  return groups;
}

std::uint64_t Tally::Count(Kind kind) const {
  std::uint64_t count = 0;
  for (const auto& [key, n] : groups_) count += KindOf(std::get<0>(key)) == kind ? n : 0;
  return count;
}

std::uint64_t Tally::Total() const {
  std::uint64_t count = 0;
  for (const auto& [key, n] : groups_) count += n;
  return count;
}

bool Fails(const Event& event, Load load, const std::optional<processors::LogicalCpu>& cpu,
           std::optional<std::uint32_t> coreUnderTest) {
  const Kind kind = KindOf(event.eventId);
  switch (load) {
    case Load::CoreByCore:
      return kind == Kind::Core && cpu && coreUnderTest && cpu->core == coreUnderTest;
    case Load::Cpus:
      return kind == Kind::Core || kind == Kind::Fabric;
    case Load::Memory:
      return kind == Kind::Core || kind == Kind::Fabric || kind == Kind::Memory;
  }
  return false;
}

std::wstring Named(const Event& event, const std::optional<processors::LogicalCpu>& cpu) {
  std::wstring text = L"WHEA " + std::to_wstring(event.eventId) +
                      (IsCorrected(event.eventId) ? L" (korrigiert)" : L"") + CpuText(cpu);
  if (event.bank) text += L", MCA-Bank " + std::to_wstring(*event.bank);
  return text;
}

run::RunFailure EventFailure(const Event& event, const std::optional<processors::LogicalCpu>& cpu,
                             bool coreByCore) {
  const std::wstring what =
      IsCorrected(event.eventId) ? L"einen korrigierten Hardwarefehler" : L"einen Hardwarefehler";
  if (coreByCore && cpu && cpu->core) {
    return {run::kFailed, L"Kern " + std::to_wstring(*cpu->core) + L": Windows meldete " + what +
                              L" (" + Details(event) + L")."};
  }
  return {run::kFailed, L"Windows meldete " + what + CpuText(cpu) + L" (" + Details(event) +
                            L"). Die Hardware hat unter Last einen Fehler gemacht; so läuft dieser "
                            L"PC nicht stabil, auch wenn alles richtig gerechnet wurde."};
}

std::wstring Summary(const Tally& tally, bool watched, const processors::Machine& machine,
                     const std::vector<std::uint32_t>& apicIds) {
  if (!watched) {
    return L"Hardwarefehler: nicht beobachtet (das Ereignisprotokoll ließ sich nicht lesen)";
  }
  if (tally.Total() == 0) return L"Hardwarefehler: keine";
  std::wstring parts;
  const std::pair<Kind, const wchar_t*> kinds[] = {{Kind::Core, L"Kern"},
                                                   {Kind::Fabric, L"Fabric"},
                                                   {Kind::Memory, L"Speicher"},
                                                   {Kind::Device, L"PCIe/Gerät"}};
  for (const auto& [kind, name] : kinds) {
    if (const auto count = tally.Count(kind)) {
      parts += (parts.empty() ? L"" : L", ") + std::to_wstring(count) + L" " + name;
    }
  }
  // Each group of a core's or the fabric's events, where it names a core.
  std::wstring named;
  for (const Tally::Group& group : tally.Groups()) {
    const Kind kind = KindOf(group.eventId);
    if ((kind != Kind::Core && kind != Kind::Fabric) || !group.apicId) continue;
    const auto cpu = CpuOfApic(machine, apicIds, *group.apicId);
    named += (named.empty() ? L"; " : L", ") + std::wstring(L"WHEA ") +
             std::to_wstring(group.eventId) +
             (cpu ? CpuText(cpu) : L" auf APIC-ID " + std::to_wstring(*group.apicId)) +
             (group.bank ? L", MCA-Bank " + std::to_wstring(*group.bank) : std::wstring()) + L": " +
             std::to_wstring(group.count) + L"×";
  }
  return L"Hardwarefehler: " + std::to_wstring(tally.Total()) + L" (" + parts + named + L")";
}

std::wstring AfterRestart(const std::optional<processors::LogicalCpu>& cpu) {
  return L"Windows meldete nach dem Neustart einen Hardwarefehler" + CpuText(cpu) + L".";
}

}  // namespace hwerrors
