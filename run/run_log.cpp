#include "run_log.h"

#include <cstdlib>

namespace runlog {

std::wstring Digits(int value, std::size_t width) {
  std::wstring text = std::to_wstring(value);
  if (text.size() < width) text.insert(0, width - text.size(), L'0');
  return text;
}

namespace {

// Line breaks (CR, LF, CR LF) and tabs as one blank each: a run stays one line.
std::wstring OneLine(std::wstring_view text) {
  std::wstring line;
  line.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
    line += (c == L'\r' || c == L'\n' || c == L'\t') ? L' ' : c;
  }
  // "\n\n" between paragraphs becomes two blanks; one reads better.
  std::wstring single;
  for (const wchar_t c : line) {
    if (c == L' ' && !single.empty() && single.back() == L' ') continue;
    single += c;
  }
  while (!single.empty() && single.back() == L' ') single.pop_back();
  return single;
}

// Core numbers as a list, runs of three or more in a row shortened:
// "0-7", "3, 5, 0", "5, 5, 5".
std::wstring CoreList(const std::vector<std::uint32_t>& cores) {
  std::wstring list;
  for (std::size_t i = 0; i < cores.size();) {
    std::size_t last = i;
    while (last + 1 < cores.size() && cores[last + 1] == cores[last] + 1) ++last;
    if (!list.empty()) list += L", ";
    if (last - i >= 2) {
      list += std::to_wstring(cores[i]) + L'-' + std::to_wstring(cores[last]);
      i = last + 1;
    } else {
      list += std::to_wstring(cores[i]);
      ++i;
    }
  }
  return list;
}

// The CPUs field of a run with the vector load: the way, its set, and the
// cores or CPUs where the kernels were bound.
// Core by core, the other cores loaded in bursts.
constexpr wchar_t kAround[] = L", Last ringsum";

// The CPUs field of a run with a load named after its way.
std::wstring NamedLoadCpus(const Entry& entry) {
  const std::wstring set = L", " + run::LoadName(entry.load);
  if (!entry.cores.empty()) {
    return std::wstring(L"Kern für Kern") + (entry.cpus > 1 ? L" mit Hyper-Threading" : L"") + set +
           (entry.around ? kAround : L"") + L": " + CoreList(entry.cores);
  }
  if (entry.everyCpu) {
    std::vector<std::uint32_t> cpus;
    for (std::uint32_t cpu = 0; cpu < entry.cpus; ++cpu) cpus.push_back(cpu);
    return L"Alle CPUs" + set + (cpus.empty() ? L"" : L": " + CoreList(cpus));
  }
  if (entry.cpus == 0) return run::LoadName(entry.load);
  return (entry.cpus > 1 ? L"Zwei CPUs" : L"Eine CPU") + set;
}

}  // namespace

std::wstring IsoTime(const LocalTime& time) {
  const int offset = std::abs(time.offsetMinutes);
  return Digits(time.year, 4) + L'-' + Digits(time.month, 2) + L'-' + Digits(time.day, 2) + L'T' +
         Digits(time.hour, 2) + L':' + Digits(time.minute, 2) + L':' + Digits(time.second, 2) +
         (time.offsetMinutes < 0 ? L'-' : L'+') + Digits(offset / 60, 2) + L':' +
         Digits(offset % 60, 2);
}

namespace {

template <typename Char>
std::optional<LocalTime> ReadIso(std::basic_string_view<Char> text) {
  // 2026-12-15T22:41:05+01:00
  if (text.size() != 25) return std::nullopt;
  const auto number = [&](std::size_t at, std::size_t digits) -> std::optional<int> {
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      value = value * 10 + (text[i] - Char{'0'});
    }
    return value;
  };
  const auto year = number(0, 4);
  const auto month = number(5, 2);
  const auto day = number(8, 2);
  const auto hour = number(11, 2);
  const auto minute = number(14, 2);
  const auto second = number(17, 2);
  const auto offsetHours = number(20, 2);
  const auto offsetMinutes = number(23, 2);
  if (!year || !month || !day || !hour || !minute || !second || !offsetHours || !offsetMinutes ||
      text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
      (text[19] != '+' && text[19] != '-') || text[22] != ':' || *month < 1 || *month > 12 ||
      *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60) {
    return std::nullopt;
  }
  const int offset = (*offsetHours * 60 + *offsetMinutes) * (text[19] == '-' ? -1 : 1);
  return LocalTime{*year, *month, *day, *hour, *minute, *second, offset};
}

}  // namespace

std::optional<LocalTime> ReadIsoTime(std::string_view text) { return ReadIso(text); }
std::optional<LocalTime> ReadIsoTime(std::wstring_view text) { return ReadIso(text); }

LocalTime Later(const LocalTime& time, std::uint32_t seconds) {
  LocalTime later = time;
  const auto daysIn = [](int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 31;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
  };
  long long total = later.second + later.minute * 60LL + later.hour * 3600LL + seconds;
  later.second = static_cast<int>(total % 60);
  later.minute = static_cast<int>(total / 60 % 60);
  later.hour = static_cast<int>(total / 3600 % 24);
  for (long long days = total / 86'400; days > 0; --days) {
    if (++later.day > daysIn(later.year, later.month)) {
      later.day = 1;
      if (++later.month > 12) {
        later.month = 1;
        ++later.year;
      }
    }
  }
  return later;
}

std::wstring Header() { return L"Start;Minuten;CPUs;Ergebnis;Meldung\r\n"; }

namespace {

// In quotes, its quotes doubled, as a spreadsheet reads a field back.
std::wstring Quoted(std::wstring_view text) {
  std::wstring quoted = L"\"";
  for (const wchar_t c : text) {
    if (c == L'"') quoted += L'"';
    quoted += c;
  }
  return quoted + L'"';
}

}  // namespace

std::wstring Field(std::wstring_view text) {
  if (text.find_first_of(L";\"") == std::wstring_view::npos) return std::wstring(text);
  return Quoted(text);
}

std::wstring NoteField(std::wstring_view note) {
  std::wstring text = OneLine(std::wstring(note));
  if (!text.empty() && std::wstring_view(L"=+-@").find(text.front()) != std::wstring_view::npos) {
    text.insert(text.begin(), L'\'');
  }
  return Quoted(text);
}

std::wstring CpusField(const Entry& entry) {
  std::wstring cpus;
  if (entry.core) {
    cpus = L"Kern " + std::to_wstring(*entry.core);
    if (!entry.coreCpus.empty()) {
      cpus += L" (CPU ";
      for (std::size_t i = 0; i < entry.coreCpus.size(); ++i) {
        cpus += (i > 0 ? L", " : L"") + std::to_wstring(entry.coreCpus[i]);
      }
      cpus += L")";
    }
    if (const std::wstring load = run::LoadName(entry.load); !load.empty()) cpus += L", " + load;
    if (entry.around) cpus += kAround;
  } else if (std::holds_alternative<run::MemoryLoad>(entry.load)) {
    // The memory load's name is its way.
    cpus = run::LoadName(entry.load);
    std::vector<std::uint32_t> all;
    for (std::uint32_t cpu = 0; cpu < entry.cpus; ++cpu) all.push_back(cpu);
    if (!all.empty()) cpus += L": " + CoreList(all);
  } else if (!std::holds_alternative<run::SieveLoad>(entry.load)) {
    cpus = NamedLoadCpus(entry);
  } else if (!entry.cores.empty()) {
    cpus = std::wstring(L"Kern für Kern") + (entry.cpus > 1 ? L" mit Hyper-Threading" : L"") +
           (entry.around ? kAround : L"") + L": " + CoreList(entry.cores);
  } else if (entry.cpus > 0) {
    cpus = std::to_wstring(entry.cpus) + (entry.everyCpu ? L" (alle)" : std::wstring());
  }
  return cpus;
}

std::wstring Line(const Entry& entry) {
  const std::wstring cpus = CpusField(entry);
  const std::wstring start = entry.start.year == 0 ? std::wstring() : IsoTime(entry.start);
  const std::wstring minutes = entry.minutes == 0 ? std::wstring() : std::to_wstring(entry.minutes);
  return start + L';' + minutes + L';' + cpus + L';' + Field(OneLine(entry.state)) + L';' +
         Field(OneLine(entry.message)) + (entry.note.empty() ? L"" : L";" + NoteField(entry.note)) +
         L"\r\n";
}

}  // namespace runlog
