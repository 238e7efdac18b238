#include "run_record.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace runrecord {

namespace {

constexpr std::string_view kFirstLine = "calorix3 run 1";

std::optional<run::LoadMode> ModeOf(std::string_view word) {
  for (const auto mode :
       {run::LoadMode::OneOrTwo, run::LoadMode::EveryCpu, run::LoadMode::CoreByCore}) {
    if (word == run::ModeWord(mode)) return mode;
  }
  return std::nullopt;
}

std::string Numbers(const std::vector<std::uint32_t>& numbers) {
  std::string text;
  for (const std::uint32_t number : numbers) {
    if (!text.empty()) text += ',';
    text += std::to_string(number);
  }
  return text;
}

// A whole number of decimal digits and nothing else.
template <typename T>
std::optional<T> NumberOf(std::string_view text) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// "3,5,0"; nothing when any of it is not a number.
std::optional<std::vector<std::uint32_t>> NumbersOf(std::string_view text) {
  std::vector<std::uint32_t> numbers;
  while (!text.empty()) {
    const auto comma = text.find(',');
    const auto number = NumberOf<std::uint32_t>(text.substr(0, comma));
    if (!number) return std::nullopt;
    numbers.push_back(*number);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  return numbers;
}

std::wstring TwoDigits(int value) { return (value < 10 ? L"0" : L"") + std::to_wstring(value); }

std::wstring Minutes(std::int32_t minutes) {
  return std::to_wstring(minutes) + (minutes == 1 ? L" Minute" : L" Minuten");
}

// "Kern für Kern, 10 Minuten je Kern", "Alle CPUs, 16 CPUs, 30 Minuten",
// "Alle CPUs, AVX-512, 16 CPUs, 30 Minuten", "Arbeitsspeicher 19,5 GB, AVX2,
// 16 CPUs, 30 Minuten".
std::wstring ModeText(const Read& read) {
  const std::wstring name = run::LoadName(read.load);
  const std::wstring set = name.empty() ? std::wstring() : L", " + name;
  std::wstring text;
  switch (*read.mode) {
    case run::LoadMode::OneOrTwo:
      text = (read.cpus == std::optional<std::size_t>(2) ? L"Zwei CPUs" : L"Eine CPU") + set;
      break;
    case run::LoadMode::EveryCpu:
      // The memory load's name is its way.
      text = std::holds_alternative<run::MemoryLoad>(read.load) ? name : L"Alle CPUs" + set;
      if (read.cpus) text += L", " + std::to_wstring(*read.cpus) + L" CPUs";
      break;
    case run::LoadMode::CoreByCore:
      text = L"Kern für Kern" + set;
      break;
  }
  if (read.minutes) {
    text += L", " + Minutes(*read.minutes);
    if (read.mode == run::LoadMode::CoreByCore) text += L" je Kern";
  }
  return text;
}

// How a finished core ended, as a word of the record.
constexpr std::string_view OutcomeWord(const run::CoreOutcome& outcome) {
  if (!outcome.failure) return "passed";
  return outcome.failure->state == run::kComputeError ? "wrong-result" : "failed";
}

// UTF-8 of a message, its line breaks and backslashes escaped: one line.
std::string Escaped(std::wstring_view text) {
  std::string line;
  for (const wchar_t c : text) {
    const auto code = static_cast<std::uint32_t>(c);
    if (c == L'\\') {
      line += "\\\\";
    } else if (c == L'\n') {
      line += "\\n";
    } else if (c == L'\r') {
      line += "\\r";
    } else if (code < 0x80) {
      line += static_cast<char>(code);
    } else if (code < 0x800) {
      line += static_cast<char>(0xC0 | code >> 6);
      line += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      line += static_cast<char>(0xE0 | code >> 12);
      line += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      line += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return line;
}

// The message back from Escaped; nothing where the bytes are no such text.
std::optional<std::wstring> Unescaped(std::string_view line) {
  std::wstring text;
  for (std::size_t i = 0; i < line.size();) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte == '\\') {
      if (i + 1 >= line.size()) return std::nullopt;
      const char next = line[i + 1];
      text += next == 'n' ? L'\n' : next == 'r' ? L'\r' : next == '\\' ? L'\\' : L'\0';
      if (text.back() == L'\0') return std::nullopt;
      i += 2;
    } else if (byte < 0x80) {
      text += static_cast<wchar_t>(byte);
      ++i;
    } else {
      const std::size_t length = byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 0;
      if (length == 0 || i + length > line.size()) return std::nullopt;
      std::uint32_t code = byte & (length == 3 ? 0x0FU : 0x1FU);
      for (std::size_t k = 1; k < length; ++k) {
        const auto more = static_cast<unsigned char>(line[i + k]);
        if ((more & 0xC0) != 0x80) return std::nullopt;
        code = code << 6 | (more & 0x3FU);
      }
      text += static_cast<wchar_t>(code);
      i += length;
    }
  }
  return text;
}

// "done 9 failed 4710000 4520000 message": a finished core; nothing where
// the line is not whole.
std::optional<run::CoreOutcome> OutcomeOf(std::string_view value) {
  const auto field = [&]() {
    const auto blank = value.find(' ');
    const std::string_view word = value.substr(0, blank);
    value = blank == std::string_view::npos ? std::string_view() : value.substr(blank + 1);
    return word;
  };
  const auto core = NumberOf<std::uint32_t>(field());
  const std::string_view state = field();
  const auto median = NumberOf<std::uint32_t>(field());
  const auto lowest = NumberOf<std::uint32_t>(field());
  const auto message = Unescaped(value);
  if (!core || !median || !lowest || !message) return std::nullopt;
  run::CoreOutcome outcome{*core, std::nullopt, std::nullopt};
  if (state == "wrong-result") {
    outcome.failure = run::RunFailure{run::kComputeError, *message};
  } else if (state == "failed") {
    outcome.failure = run::RunFailure{run::kFailed, *message};
  } else if (state != "passed") {
    return std::nullopt;
  }
  if (*median > 0) outcome.clock = run::ClockSummary{*median / 1e6, *lowest / 1e6};
  return outcome;
}

std::uint32_t KHz(double ghz) { return static_cast<std::uint32_t>(std::lround(ghz * 1e6)); }

constexpr wchar_t kWhatHappened[] =
    L" Der PC ist abgestürzt oder neu gestartet, oder das Programm wurde beendet.";

}  // namespace

std::string Text(const Record& record) {
  const std::wstring start = runlog::IsoTime(record.start);  // ASCII only
  std::string text = std::string(kFirstLine) + "\n";
  text += "start " + std::string(start.begin(), start.end()) + "\n";
  text += "mode " + std::string(run::ModeWord(record.mode)) + "\n";
  text += "minutes " + std::to_string(record.minutes) + "\n";
  text += "cpus " + std::to_string(record.cpus) + "\n";
  text += run::RecordLines(record.load);
  if (record.hardwareErrorMark) {
    text += "hardware-error-mark " + std::to_string(*record.hardwareErrorMark) + "\n";
  }
  if (!record.cores.empty()) text += "cores " + Numbers(record.cores) + "\n";
  if (record.loadChanges) text += "load-changes 1\n";
  if (record.around) text += "around 1\n";
  if (!record.note.empty()) text += "note " + Escaped(record.note) + "\n";
  if (!record.resultFile.empty()) text += "result-file " + Escaped(record.resultFile) + "\n";
  if (record.wrongWords > 0) text += "wrong-words " + std::to_string(record.wrongWords) + "\n";
  for (const run::CoreOutcome& done : record.done) {
    // A core that failed while it carried the load around another.
    text += std::string(done.around ? "around-failed " : "done ") + std::to_string(done.core) +
            " " + std::string(OutcomeWord(done)) + " " +
            std::to_string(done.clock ? KHz(done.clock->median) : 0) + " " +
            std::to_string(done.clock ? KHz(done.clock->lowest) : 0) + " " +
            Escaped(done.failure ? done.failure->message : std::wstring()) + "\n";
  }
  if (record.stage) text += "stage " + std::to_string(*record.stage) + "\n";
  if (record.core) {
    text += "core " + std::to_string(*record.core) + "\n";
    text += "core-cpus " + Numbers(record.coreCpus) + "\n";
    text += "core-since-ms " + std::to_string(record.coreSinceMs) + "\n";
  }
  text += "seen-ms " + std::to_string(record.seenMs) + "\n";
  return text;
}

Read Parse(std::string_view text) {
  Read read;
  run::RecordedLoad load;
  bool first = true;
  for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (first) {
      read.recognized = line == kFirstLine;
      first = false;
      if (!read.recognized) return read;
      continue;
    }
    const auto blank = line.find(' ');
    if (blank == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, blank);
    const std::string_view value = line.substr(blank + 1);
    if (key == "start") {
      read.start = runlog::ReadIsoTime(value);
    } else if (key == "mode") {
      read.mode = ModeOf(value);
    } else if (key == "minutes") {
      read.minutes = NumberOf<std::int32_t>(value);
    } else if (key == "cpus") {
      read.cpus = NumberOf<std::size_t>(value);
    } else if (key == "load-changes") {
      read.loadChanges = value == "1";
    } else if (key == "done" || key == "around-failed") {
      if (auto done = OutcomeOf(value); done && (key == "done" || done->failure)) {
        done->around = key == "around-failed";
        read.done.push_back(*done);
      }
    } else if (key == "around") {
      read.around = value == "1";
    } else if (key == "note") {
      read.note = Unescaped(value).value_or(std::wstring());
    } else if (key == "result-file") {
      read.resultFile = Unescaped(value).value_or(std::wstring());
    } else if (key == "wrong-words") {
      read.wrongWords = NumberOf<std::uint64_t>(value).value_or(0);
    } else if (key == "stage") {
      read.stage = NumberOf<std::size_t>(value);
    } else if (load.Take(key, value)) {
      continue;
    } else if (key == "hardware-error-mark") {
      read.hardwareErrorMark = NumberOf<std::uint64_t>(value);
    } else if (key == "cores") {
      read.cores = NumbersOf(value).value_or(std::vector<std::uint32_t>{});
    } else if (key == "core") {
      read.core = NumberOf<std::uint32_t>(value);
    } else if (key == "core-cpus") {
      read.coreCpus = NumbersOf(value).value_or(std::vector<std::uint32_t>{});
    } else if (key == "core-since-ms") {
      read.coreSinceMs = NumberOf<std::uint32_t>(value);
    } else if (key == "seen-ms") {
      read.seenMs = NumberOf<std::uint32_t>(value);
    }
  }
  read.load = load.Loaded();
  return read;
}

std::wstring RunTime(std::uint32_t ms) {
  const std::uint32_t seconds = ms / 1000;
  std::wstring minutesAndSeconds = TwoDigits(static_cast<int>(seconds / 60 % 60)) + L":" +
                                   TwoDigits(static_cast<int>(seconds % 60));
  if (seconds < 3600) return minutesAndSeconds;
  return std::to_wstring(seconds / 3600) + L":" + minutesAndSeconds;
}

void ReadRestart(Read& read, const std::vector<hwerrors::Event>& events,
                 const processors::Machine& machine, const std::vector<std::uint32_t>& apicIds) {
  const auto crash = std::ranges::find(events, 18U, &hwerrors::Event::eventId);
  if (crash == events.end()) return;
  const auto cpu =
      crash->apicId ? hwerrors::CpuOfApic(machine, apicIds, *crash->apicId) : std::nullopt;
  read.afterRestart = hwerrors::AfterRestart(cpu);
  if (cpu) read.crashCore = cpu->core;
}

std::wstring Message(const Read& read) {
  if (!read.recognized || (!read.start && !read.mode)) {
    return std::wstring(L"Ein Lauf endete nicht; seine Angaben sind nicht lesbar.") + kWhatHappened;
  }
  std::wstring message = L"Der Lauf";
  if (read.start) {
    const auto& s = *read.start;
    message += L" vom " + TwoDigits(s.day) + L"." + TwoDigits(s.month) + L"." +
               std::to_wstring(s.year) + L" um " + TwoDigits(s.hour) + L":" + TwoDigits(s.minute);
  }
  if (read.mode) message += L" (" + ModeText(read) + L")";
  message += L" endete nicht";
  const bool coreByCore = read.mode == run::LoadMode::CoreByCore;
  if (coreByCore && read.core) {
    message += L": Kern " + std::to_wstring(*read.core);
    if (!read.coreCpus.empty()) {
      message += L" (CPU ";
      for (std::size_t i = 0; i < read.coreCpus.size(); ++i) {
        message += (i > 0 ? L", " : L"") + std::to_wstring(read.coreCpus[i]);
      }
      message += L")";
    }
    if (read.coreSinceMs) message += L" lief seit " + RunTime(*read.coreSinceMs);
    if (read.seenMs) {
      message += (read.coreSinceMs ? L"," : L"") + std::wstring(L" zuletzt gesehen nach ") +
                 RunTime(*read.seenMs);
    }
  } else if (read.seenMs) {
    message += L", zuletzt gesehen nach " + RunTime(*read.seenMs);
  }
  message += L".";
  if (read.wrongWords > 0) message += L" Bis dahin " + run::WrongWords(read.wrongWords) + L".";
  if (!read.afterRestart.empty()) message += L" " + read.afterRestart;
  message += kWhatHappened;
  switch (read.mode.value_or(run::LoadMode::OneOrTwo)) {
    case run::LoadMode::CoreByCore:
      message += read.core ? L" Kern " + std::to_wstring(*read.core) +
                                 L" ist bei seiner Einstellung wahrscheinlich nicht stabil."
                           : L" Der Kern unter Test ist bei seiner Einstellung wahrscheinlich "
                             L"nicht stabil.";
      break;
    case run::LoadMode::EveryCpu:
      message +=
          L" Unter Last auf allen CPUs liegt das meist an der Kühlung, am Netzteil oder an den "
          L"Einstellungen für alle Kerne.";
      break;
    case run::LoadMode::OneOrTwo:
      if (read.mode) {
        message +=
            L" Wahrscheinlich ist ein Kern bei seiner Einstellung nicht stabil; welcher, zeigt ein "
            L"Lauf „Kern für Kern“.";
      }
      break;
  }
  return message;
}

std::optional<GoingOn> GoOn(const Read& read) {
  if (!read.recognized || read.mode != run::LoadMode::CoreByCore || !read.start || !read.minutes ||
      !read.cpus || !read.stage || !read.core) {
    return std::nullopt;
  }
  const std::size_t stage = *read.stage;
  // Every core before the one cut off, and the cores after it.
  const auto turns = static_cast<std::size_t>(
      std::count_if(read.done.begin(), read.done.end(),
                    [](const run::CoreOutcome& done) { return !done.around; }));
  if (stage + 1 >= read.cores.size() || read.cores[stage] != *read.core || turns != stage) {
    return std::nullopt;
  }
  GoingOn going;
  going.nextCore = read.cores[stage + 1];
  going.resume.firstStage = stage + 1;
  going.resume.done = read.done;
  // The crash counts on the core that Windows named after the restart, where
  // it named one; else on the core under test.
  const run::RunFailure cutOff = read.crashCore ? run::RunFailure{run::kFailed, read.afterRestart}
                                                : run::CutOffCoreFailure(*read.core);
  going.resume.done.push_back({read.crashCore.value_or(*read.core), cutOff, std::nullopt});
  runlog::Entry& line = going.cutOffLine;
  line.start = runlog::Later(*read.start, read.coreSinceMs.value_or(0) / 1000);
  line.minutes = *read.minutes;
  line.cpus = *read.cpus;
  line.state = cutOff.state;
  line.message = cutOff.message;
  line.load = read.load;
  line.around = read.around;
  line.core = *read.core;
  line.coreCpus = read.coreCpus;
  line.note = read.note;
  return going;
}

std::wstring GoOnQuestion(const Read& read, const GoingOn& goingOn) {
  return Message(read) + L"\n\nWeiter mit Kern " + std::to_wstring(goingOn.nextCore) + L"?";
}

runlog::Entry LogEntry(const Read& read) {
  runlog::Entry entry;
  if (read.start) entry.start = *read.start;
  entry.minutes = read.minutes.value_or(0);
  entry.cpus = read.cpus.value_or(0);
  entry.everyCpu = read.mode == run::LoadMode::EveryCpu;
  entry.state = kInterrupted;
  entry.message = Message(read);
  if (read.mode == run::LoadMode::CoreByCore) entry.cores = read.cores;
  entry.load = read.load;
  entry.around = read.around;
  entry.note = read.note;
  return entry;
}

}  // namespace runrecord
