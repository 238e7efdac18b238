#include "result_json.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "Utils.h"
#include "json_text.h"
#include "report_book.h"

namespace report {

namespace {

// The record's word for the way, but one or two CPUs told apart.
std::string_view WayName(const Page& page) {
  if (page.mode != run::LoadMode::OneOrTwo) return run::ModeWord(page.mode);
  return page.cpus > 1 ? "two-cpus" : "one-cpu";
}

std::wstring Wide(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

std::optional<std::wstring> Given(const std::wstring& text) {
  return text.empty() ? std::nullopt : std::optional(text);
}

std::optional<double> Seconds(std::optional<std::uint32_t> ms) {
  return ms ? std::optional(*ms / 1000.0) : std::nullopt;
}

std::string Cpus(const std::vector<std::uint32_t>& cpus) {
  std::vector<std::string> values;
  values.reserve(cpus.size());
  for (const std::uint32_t cpu : cpus) values.push_back(json::Unsigned(cpu));
  return json::Array(values);
}

std::string Core(const CoreRow& row, bool interrupted) {
  json::Object figures;
  figures.TextOrNull("text", Given(row.figures));
  for (const run::Figure& figure : row.values) figures.Number(figure.name, figure.value);
  std::string firstError = "null";
  if (row.firstErrorMs || !row.firstError.empty()) {
    firstError = json::Object()
                     .Number("seconds", Seconds(row.firstErrorMs))
                     .TextOrNull("message", Given(row.firstError))
                     .Text();
  }
  return json::Object()
      .Unsigned("core", row.core)
      .Raw("cpus", Cpus(row.cpus))
      .Text("verdict", Wide(VerdictName(row.verdict, interrupted)))
      .Text("state", row.state)
      .Number("seconds", row.underLoadMs / 1000.0)
      .Number("clockMedianGHz", row.medianGhz)
      .Number("clockLowestGHz", row.lowestGhz)
      .Raw("figures", figures.Text())
      .Raw("firstError", firstError)
      .Unsigned("hardwareErrors", row.hardwareErrors)
      .Text();
}

std::string MachineOf(const Page& page) {
  const Machine& machine = page.machine;
  const smbios::Identity& firmware = machine.firmware;
  return json::Object()
      .TextOrNull("computerName", machine.computerName)
      .TextOrNull("cpuName", Given(page.cpuName))
      .TextOrNull("cpuVendor", machine.cpuVendor)
      .Unsigned("cpuFamily", machine.cpuFamily)
      .Unsigned("cpuModel", machine.cpuModel)
      .Unsigned("cpuStepping", machine.cpuStepping)
      .Unsigned("microcode", machine.microcode)
      .Unsigned("logicalCpus",
                page.logicalCpus > 0 ? std::optional(page.logicalCpus) : std::nullopt)
      .Unsigned("cores", page.cores > 0 ? std::optional(page.cores) : std::nullopt)
      .Unsigned("ramBytes", page.ramBytes > 0 ? std::optional(page.ramBytes) : std::nullopt)
      .Raw("system", json::Object()
                         .TextOrNull("maker", firmware.systemMaker)
                         .TextOrNull("product", firmware.systemProduct)
                         .TextOrNull("serial", firmware.systemSerial)
                         .Text())
      .Raw("board", json::Object()
                        .TextOrNull("maker", firmware.boardMaker)
                        .TextOrNull("product", firmware.boardProduct)
                        .TextOrNull("serial", firmware.boardSerial)
                        .Text())
      .Raw("bios", json::Object()
                       .TextOrNull("vendor", firmware.biosVendor)
                       .TextOrNull("version", firmware.biosVersion)
                       .TextOrNull("date", firmware.biosDate)
                       .Text())
      .Raw("windows", json::Object()
                          .TextOrNull("name", Given(page.windows))
                          .TextOrNull("version", machine.windowsVersion)
                          .Unsigned("build", machine.windowsBuild)
                          .Text())
      .Text();
}

std::string HardwareErrors(const Page& page) {
  std::vector<std::string> events;
  for (const HardwareEvent& event : page.events) {
    events.push_back(json::Object()
                         .Number("seconds", event.runMs / 1000.0)
                         .Unsigned("eventId", event.seen.eventId)
                         .Unsigned("cpu", event.seen.cpu)
                         .Unsigned("core", event.seen.core)
                         .Text("what", event.what)
                         .Text("effect", event.effect)
                         .Bool("failed", event.seen.failed)
                         .Text());
  }
  return json::Object()
      .Bool("watched", page.eventsWatched && page.eventsNote.empty())
      .Raw("events", json::Array(events))
      .Text();
}

std::string Memory(const Page& page) {
  if (!std::holds_alternative<run::MemoryLoad>(page.load)) return "null";
  const auto* memory = std::get_if<run::MemoryLoad>(&page.load);
  std::optional<double> coverage;
  std::optional<double> speed;
  if (!page.memory.empty()) {
    // Its coverage grows over the run; its speed is the mean of its seconds.
    coverage = page.memory.back().coverage;
    double sum = 0;
    for (const MemoryPoint& point : page.memory) sum += point.gigabytesPerSecond;
    speed = sum / static_cast<double>(page.memory.size());
  }
  std::string wrong = "null";
  if (page.wrongWord) {
    wrong = json::Object()
                .Text("expected", utils::Hex(page.wrongWord->expected))
                .Text("read", utils::Hex(page.wrongWord->read))
                .Text("where", page.wrongWord->where)
                .Text();
  }
  std::string counted = "null";
  if (page.wrongWords) {
    const memoryerrors::Tally& errors = page.wrongWords->errors;
    const auto numbers = [](const auto& counts) {
      std::vector<std::string> values;
      for (const std::uint64_t count : counts) values.push_back(json::Unsigned(count));
      return json::Array(values);
    };
    std::vector<std::string> first;
    for (const auto& word : page.wrongWords->first) {
      first.push_back(json::Object()
                          .Number("seconds", static_cast<double>(word.fault.ms) / 1000.0)
                          .Text("where", word.where)
                          .Unsigned("offset", word.fault.offset)
                          .Text("expected", utils::Hex(word.fault.expected))
                          .Text("read", utils::Hex(word.fault.read))
                          .Text("reread", utils::Hex(word.fault.reread))
                          .Text("pattern", memorypattern::Name(word.fault.pattern))
                          .Unsigned("pass", word.fault.pass + 1)
                          .Text());
    }
    counted = json::Object()
                  .Unsigned("words", errors.words)
                  .Unsigned("readRightAgain", errors.readRightAgain)
                  .Unsigned("storedWrong", errors.storedWrong)
                  .Raw("byPattern", numbers(errors.byPattern))
                  .Raw("byBit", numbers(errors.byBit))
                  .Raw("byLane", numbers(errors.byLane))
                  .Raw("first", json::Array(first))
                  .Text();
  }
  return json::Object()
      .Unsigned("bytes", memory->bytes)
      .Bool("firstErrorEnds", memory->firstErrorEnds)
      .Bool("underLoad", memory->underLoad)
      .TextOrNull("heat", memory->heat ? std::optional(Wide(vectorset::ArgumentName(*memory->heat)))
                                       : std::nullopt)
      .Number("coveragePercent", coverage)
      .Number("gigabytesPerSecond", speed)
      .Raw("wrongWord", wrong)
      .Raw("wrongWords", counted)
      .Text();
}

}  // namespace

std::string_view VerdictName(run::Verdict verdict, bool interrupted) {
  if (interrupted) return "interrupted";
  switch (verdict) {
    case run::Verdict::Finished:
      return "passed";
    case run::Verdict::Aborted:
      return "aborted";
    case run::Verdict::ComputeError:
      return "wrong-result";
    case run::Verdict::Refused:
    case run::Verdict::Failed:
      break;
  }
  return "failed";
}

std::string ResultJson(const Page& page) {
  std::vector<std::string> cores;
  for (const CoreRow& row : page.rows) cores.push_back(Core(row, false));
  if (page.cutOff) cores.push_back(Core(*page.cutOff, true));
  const auto set = run::SetOf(page.load);
  json::Object result;
  result.Text("format", Wide(kResultFormat))
      .Integer("version", kResultVersion)
      .Text("verdict", Wide(VerdictName(page.verdict, page.interrupted)))
      .Integer("exitCode",
               page.interrupted ? std::nullopt : std::optional(static_cast<int>(page.verdict)))
      .Text("state", page.state)
      .TextOrNull("message", Given(page.message))
      .TextOrNull("note", Given(page.note))
      .Text("way", Wide(WayName(page)))
      .Text("wayShown", page.way)
      .Text("load", Wide(run::KindName(page.load)))
      .TextOrNull("set", set ? std::optional(Wide(vectorset::ArgumentName(*set))) : std::nullopt)
      .Bool("around", page.around)
      .Bool("loadChanges", page.loadChanges)
      .Integer("minutes", page.minutes)
      .Unsigned("cpus", page.cpus)
      .TextOrNull("started",
                  page.started ? std::optional(runlog::IsoTime(*page.started)) : std::nullopt)
      .TextOrNull("ended", page.ended ? std::optional(runlog::IsoTime(*page.ended)) : std::nullopt)
      .Raw("machine", MachineOf(page))
      .Raw("cores", json::Array(cores))
      .Raw("hardwareErrors", HardwareErrors(page))
      .Raw("memory", Memory(page));
  return result.Text(2) + "\n";
}

std::wstring ResultFileName(const runlog::LocalTime& start) {
  std::wstring name = FileName(start);
  return name.substr(0, name.size() - 5) + L".json";
}

}  // namespace report
