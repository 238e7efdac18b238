#include "options.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "Utils.h"

namespace options {

namespace {

enum class Name {
  Minutes,
  Dual,
  AllCpus,
  Cores,
  Vector,
  Fft,
  SteadyLoad,
  Around,
  Memory,
  GoOn,
  Start,
  Close,
  Log,
  Report
};

struct Known {
  std::wstring_view name;  // in lower case
  Name id;
  bool takesValue;
};

constexpr std::array kKnown = {
    Known{L"minuten", Name::Minutes, true},
    Known{L"ht", Name::Dual, false},
    Known{L"alle", Name::AllCpus, false},
    Known{L"kerne", Name::Cores, true},
    Known{L"vektor", Name::Vector, true},
    Known{L"fft", Name::Fft, true},
    Known{L"ohne-lastwechsel", Name::SteadyLoad, false},
    Known{L"ringsum", Name::Around, false},
    Known{L"speicher", Name::Memory, true},
    Known{L"weiter", Name::GoOn, false},
    Known{L"start", Name::Start, false},
    Known{L"beenden", Name::Close, false},
    Known{L"protokoll", Name::Log, true},
    Known{L"bericht", Name::Report, true},
};

constexpr std::wstring_view kAllOptions =
    L"/minuten:N, /ht, /alle, /kerne, /kerne:N,N,…, /vektor, /vektor:SATZ, /fft, /fft:SATZ, "
    L"/ohne-lastwechsel, /ringsum, "
    L"/speicher, /speicher:MB, /speicher:SATZ, /speicher:MB:SATZ, /weiter, /start, /beenden, "
    L"/protokoll:DATEI, /bericht:DATEI und /?";

// The sets /vektor:SATZ names, as the user types them: "sse2, avx, avx2 und avx512".
std::wstring SetList(const std::vector<vectorset::Set>& sets) {
  std::wstring list;
  for (std::size_t i = 0; i < sets.size(); ++i) {
    if (i > 0) list += i + 1 == sets.size() ? L" und " : L", ";
    const std::string_view name = vectorset::ArgumentName(sets[i]);
    list += std::wstring(name.begin(), name.end());  // ASCII only
  }
  return list;
}

bool IsPrefix(wchar_t c) { return c == L'/' || c == L'-'; }

bool IsHelp(const std::wstring& argument) {
  return argument.size() == 2 && IsPrefix(argument[0]) && argument[1] == L'?';
}

// A whole number in decimal digits, nothing else; nine digits at most, so
// that none overflows and none of our values is that large.
std::optional<std::uint32_t> DigitsOf(std::wstring_view value) {
  if (value.empty() || value.size() > 9) return std::nullopt;
  std::uint32_t number = 0;
  for (const wchar_t c : value) {
    if (c < L'0' || c > L'9') return std::nullopt;
    number = number * 10 + static_cast<std::uint32_t>(c - L'0');
  }
  return number;
}

// 1 to 60 in decimal digits, nothing else.
std::optional<std::int32_t> MinutesOf(std::wstring_view value) {
  const auto minutes = DigitsOf(value);
  if (!minutes || *minutes < 1 || *minutes > 60) return std::nullopt;
  return static_cast<std::int32_t>(*minutes);
}

// Core numbers in decimal digits, split by commas: "3,5,0". Nothing when
// the list is empty or holds anything else.
std::optional<std::vector<std::uint32_t>> CoresOf(std::wstring_view value) {
  std::vector<std::uint32_t> cores;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t comma = std::min(value.find(L',', begin), value.size());
    const auto core = DigitsOf(value.substr(begin, comma - begin));
    if (!core) return std::nullopt;
    cores.push_back(*core);
    if (comma == value.size()) return cores;
    begin = comma + 1;
  }
}

Refusal Refuse(std::wstring option, std::wstring message) {
  return {std::move(option), std::move(message)};
}

// The refusals, each naming the option as it was written ("-Minuten").
Refusal NoOption(const std::wstring& argument) {
  return Refuse(argument, L"„" + argument + L"“ ist keine Option: jede Option beginnt mit / oder " +
                              L"-.\n\nErlaubt sind " + std::wstring(kAllOptions) + L".");
}

Refusal Unknown(const std::wstring& written, const std::wstring& argument) {
  return Refuse(written, L"Unbekannte Option „" + argument + L"“.\n\nErlaubt sind " +
                             std::wstring(kAllOptions) + L".");
}

Refusal Twice(const std::wstring& written) {
  return Refuse(written, written + L" ist mehrfach angegeben: jede Option gilt nur einmal.");
}

Refusal NoValueTaken(const std::wstring& written, const std::wstring& argument) {
  return Refuse(written, written + L" steht ohne Wert, nicht „" + argument + L"“.");
}

Refusal NoMinutes(const std::wstring& written) {
  return Refuse(written, written + L" braucht die Dauer: eine ganze Zahl von 1 bis 60, etwa " +
                             written + L":30.");
}

Refusal WrongMinutes(const std::wstring& written, const std::wstring& argument) {
  return Refuse(written, L"„" + argument + L"“: die Dauer muss eine ganze Zahl von 1 bis 60 " +
                             L"sein, etwa " + written + L":30.");
}

Refusal NoLogFile(const std::wstring& written) {
  return Refuse(
      written, written + L" braucht den Namen der Protokolldatei, etwa " + written + L":lauf.csv.");
}

Refusal NoReportFile(const std::wstring& written) {
  return Refuse(
      written, written + L" braucht den Namen der Berichtsdatei, etwa " + written + L":lauf.html.");
}

Refusal NoCores(const std::wstring& written) {
  return Refuse(written, written + L" braucht hinter dem Doppelpunkt die Nummern der Kerne, " +
                             L"etwa " + written +
                             L":0,2,5; ohne Doppelpunkt gilt es für alle Kerne.");
}

Refusal WrongCores(const std::wstring& written, const std::wstring& argument) {
  return Refuse(written, L"„" + argument + L"“: die Kerne sind ganze Zahlen ab 0, durch " +
                             L"Kommas getrennt und ohne Leerzeichen, etwa " + written + L":0,2,5.");
}

Refusal CoresWithAllCpus(const std::wstring& cores, const std::wstring& all) {
  return Refuse(cores, cores + L" und " + all + L" schließen sich aus: " + cores +
                           L" lastet einen Kern nach dem anderen aus, " + all +
                           L" alle CPUs zugleich.");
}

Refusal NoSet(const std::wstring& written) {
  return Refuse(written, written + L" braucht hinter dem Doppelpunkt den Befehlssatz, etwa " +
                             written + L":avx2; ohne Doppelpunkt gilt der breiteste, den der PC " +
                             L"kann.");
}

Refusal WrongSet(const std::wstring& written, const std::wstring& argument) {
  return Refuse(written,
                L"„" + argument + L"“: der Befehlssatz ist einer von " +
                    SetList({std::begin(vectorset::kEverySet), std::end(vectorset::kEverySet)}) +
                    L", etwa " + written + L":avx2.");
}

// Megabytes in decimal digits, at least 1.
std::optional<std::uint64_t> MegabytesOf(std::wstring_view value) {
  const auto megabytes = DigitsOf(value);
  if (!megabytes || *megabytes == 0) return std::nullopt;
  return *megabytes;
}

Refusal NoMegabytes(const std::wstring& written) {
  return Refuse(written, written + L" braucht hinter dem Doppelpunkt die Megabytes oder den " +
                             L"Befehlssatz, etwa " + written + L":4096 oder " + written +
                             L":avx2; ohne Doppelpunkt gilt, was frei ist, im breitesten Satz.");
}

Refusal WrongMegabytes(const std::wstring& written, const std::wstring& argument) {
  return Refuse(
      written, L"„" + argument + L"“: die Größe ist eine ganze Zahl von Megabytes ab " +
                   L"1, der Befehlssatz einer von " +
                   SetList({std::begin(vectorset::kMemorySets), std::end(vectorset::kMemorySets)}) +
                   L", etwa " + written + L":4096, " + written + L":avx2 oder " + written +
                   L":4096:avx2.");
}

// The memory load's value: megabytes ("4096"), a set ("avx2"), or both
// ("4096:avx2"); nothing when it is none of these.
struct MemoryValue {
  std::optional<std::uint64_t> megabytes;
  std::optional<vectorset::Set> set;
};
std::optional<MemoryValue> MemoryValueOf(std::wstring_view value) {
  const auto setOf = [](std::wstring_view text) -> std::optional<vectorset::Set> {
    const auto set = vectorset::FromArgument(text);
    if (!set || !vectorset::IsMemorySet(*set)) return std::nullopt;
    return set;
  };
  const auto colon = value.find(L':');
  if (colon != std::wstring_view::npos) {
    const auto megabytes = MegabytesOf(value.substr(0, colon));
    const auto set = setOf(value.substr(colon + 1));
    if (!megabytes || !set) return std::nullopt;
    return MemoryValue{megabytes, set};
  }
  if (const auto megabytes = MegabytesOf(value)) return MemoryValue{megabytes, std::nullopt};
  if (const auto set = setOf(value)) return MemoryValue{std::nullopt, set};
  return std::nullopt;
}

Refusal WrongFftSet(const std::wstring& written, const std::wstring& argument) {
  return Refuse(
      written, L"„" + argument + L"“: der Befehlssatz der FFT-Last ist einer von " +
                   SetList({std::begin(vectorset::kMemorySets), std::end(vectorset::kMemorySets)}) +
                   L", etwa " + written + L":avx2.");
}

Refusal FftWithVector(const std::wstring& fft, const std::wstring& vector) {
  return Refuse(fft, fft + L" und " + vector + L" schließen sich aus: Die FFT-Last und die " +
                         L"Vektorlast sind zwei verschiedene Lasten.");
}

Refusal MemoryWith(const std::wstring& memory, const std::wstring& other, bool cores) {
  return Refuse(memory, memory + L" und " + other + L" schließen sich aus: " + memory +
                            L" prüft den Arbeitsspeicher mit allen CPUs zugleich" +
                            (cores ? L", " + other + L" lastet einen Kern nach dem anderen aus."
                                   : L" und mit seiner eigenen Last."));
}

Refusal AroundWithoutCores(const std::wstring& written) {
  return Refuse(written, written + L" belastet die übrigen Kerne in Stößen, während „Kern für " +
                             L"Kern“ einen Kern prüft: nur zusammen mit /kerne.");
}

Refusal CloseWithoutStart(const std::wstring& written) {
  return Refuse(written, written + L" schließt das Fenster nach einem Lauf, den /start beginnt: " +
                             L"ohne /start gibt es keinen solchen Lauf.");
}

}  // namespace

std::variant<Options, Refusal> Parse(const std::vector<std::wstring>& arguments) {
  Options options;
  if (std::ranges::any_of(arguments, IsHelp)) {
    options.help = true;
    return options;
  }

  std::vector<Name> seen;
  std::wstring closeWritten;
  std::wstring aroundWritten;
  std::wstring allWritten;
  std::wstring coresWritten;
  std::wstring vectorWritten;
  std::wstring memoryWritten;
  std::wstring fftWritten;
  for (const std::wstring& argument : arguments) {
    if (argument.size() < 2 || !IsPrefix(argument[0])) return NoOption(argument);
    const auto colon = argument.find(L':');
    const std::wstring written = argument.substr(0, colon);  // prefix and name as typed
    // Anything but an ASCII letter is left as it is and matches no name.
    const std::wstring name = utils::AsciiLower(std::wstring_view(written).substr(1));
    const bool hasValue = colon != std::wstring::npos;
    const std::wstring value = hasValue ? argument.substr(colon + 1) : std::wstring();

    const auto* const known = std::ranges::find(kKnown, name, &Known::name);
    if (known == kKnown.end()) return Unknown(written, argument);
    if (std::ranges::find(seen, known->id) != seen.end()) return Twice(written);
    seen.push_back(known->id);
    if (!known->takesValue && hasValue) return NoValueTaken(written, argument);

    switch (known->id) {
      case Name::Minutes:
        if (value.empty()) return NoMinutes(written);
        options.minutes = MinutesOf(value);
        if (!options.minutes) return WrongMinutes(written, argument);
        break;
      case Name::Dual:
        options.dual = true;
        break;
      case Name::AllCpus:
        options.allCpus = true;
        allWritten = written;
        break;
      case Name::Cores:
        options.coreByCore = true;
        coresWritten = written;
        if (hasValue) {
          if (value.empty()) return NoCores(written);
          auto cores = CoresOf(value);
          if (!cores) return WrongCores(written, argument);
          options.cores = std::move(*cores);
        }
        break;
      case Name::Vector:
        options.vector = true;
        vectorWritten = written;
        if (hasValue) {
          if (value.empty()) return NoSet(written);
          options.vectorCap = vectorset::FromArgument(std::wstring_view(value));
          if (!options.vectorCap) return WrongSet(written, argument);
        }
        break;
      case Name::Fft:
        options.fft = true;
        fftWritten = written;
        if (hasValue) {
          if (value.empty()) return NoSet(written);
          options.fftSet = vectorset::FromArgument(std::wstring_view(value));
          if (!options.fftSet || !vectorset::IsFftSet(*options.fftSet)) {
            return WrongFftSet(written, argument);
          }
        }
        break;
      case Name::SteadyLoad:
        options.steadyLoad = true;
        break;
      case Name::Around:
        options.around = true;
        aroundWritten = written;
        break;
      case Name::Memory:
        options.memory = true;
        memoryWritten = written;
        if (hasValue) {
          if (value.empty()) return NoMegabytes(written);
          const auto memory = MemoryValueOf(value);
          if (!memory) return WrongMegabytes(written, argument);
          options.memoryMegabytes = memory->megabytes;
          options.memorySet = memory->set;
        }
        break;
      case Name::GoOn:
        options.goOn = true;
        break;
      case Name::Start:
        options.start = true;
        break;
      case Name::Close:
        options.close = true;
        closeWritten = written;
        break;
      case Name::Log:
        if (value.empty()) return NoLogFile(written);
        options.logFile = value;
        break;
      case Name::Report:
        if (value.empty()) return NoReportFile(written);
        options.reportFile = value;
        break;
    }
  }
  if (options.coreByCore && options.allCpus) return CoresWithAllCpus(coresWritten, allWritten);
  if (options.memory && options.coreByCore) return MemoryWith(memoryWritten, coresWritten, true);
  if (options.memory && options.vector) return MemoryWith(memoryWritten, vectorWritten, false);
  if (options.memory && options.fft) return MemoryWith(memoryWritten, fftWritten, false);
  if (options.fft && options.vector) return FftWithVector(fftWritten, vectorWritten);
  if (options.around && !options.coreByCore) return AroundWithoutCores(aroundWritten);
  if (options.close && !options.start) return CloseWithoutStart(closeWritten);
  return options;
}

std::optional<Refusal> CheckCores(const Options& options, std::size_t coreCount) {
  for (const std::uint32_t core : options.cores) {
    if (core < coreCount) continue;
    return Refuse(
        L"/kerne",
        L"/kerne: Kern " + std::to_wstring(core) + L" gibt es auf diesem PC nicht. " +
            (coreCount == 1 ? std::wstring(L"Er hat 1 Kern, Kern 0.")
                            : L"Er hat " + std::to_wstring(coreCount) + L" Kerne, 0 bis " +
                                  std::to_wstring(coreCount - 1) + L"."));
  }
  return std::nullopt;
}

namespace {

// `option` (as "/vektor") names `set`, which this PC cannot run: a refusal
// naming the sets of that load it can, where so.
std::optional<Refusal> SetRefused(std::wstring_view option,
                                  const std::optional<vectorset::Set>& set,
                                  const vectorset::CpuReadings& cpu,
                                  const std::vector<vectorset::Set>& runnable) {
  if (!set || vectorset::CanRun(cpu, *set)) return std::nullopt;
  const std::string_view name = vectorset::ArgumentName(*set);
  return Refuse(std::wstring(option), std::wstring(option) + L":" +
                                          std::wstring(name.begin(), name.end()) +
                                          L": Diesen Befehlssatz kann dieser PC nicht ausführen "
                                          L"(der Prozessor oder Windows). Er kann " +
                                          SetList(runnable) + L".");
}

}  // namespace

std::optional<Refusal> CheckVector(const Options& options, const vectorset::CpuReadings& cpu) {
  return SetRefused(L"/vektor", options.vectorCap, cpu, vectorset::Runnable(cpu));
}

std::optional<Refusal> CheckFft(const Options& options, const vectorset::CpuReadings& cpu) {
  return SetRefused(L"/fft", options.fftSet, cpu, vectorset::RunnableFftSets(cpu));
}

std::optional<Refusal> CheckMemory(const Options& options, const run::MemoryStatus& memory,
                                   std::uint32_t cpus, std::uint64_t lastLevelCacheBytes,
                                   const vectorset::CpuReadings& cpu) {
  if (auto refused =
          SetRefused(L"/speicher", options.memorySet, cpu, vectorset::RunnableMemorySets(cpu))) {
    return refused;
  }
  const std::uint64_t least = run::LeastMemoryMegabytes(lastLevelCacheBytes);
  if (!options.memoryMegabytes || run::SplitMemory(memory, cpus, options.memoryMegabytes, least)) {
    return std::nullopt;
  }
  const std::wstring written = L"/speicher:" + std::to_wstring(*options.memoryMegabytes);
  if (*options.memoryMegabytes < least) {
    return Refuse(L"/speicher",
                  written + L": zu wenig. Der Speichertest braucht mindestens " +
                      std::to_wstring(least) + L" MB, sonst prüfte er den Cache des Prozessors " +
                      (lastLevelCacheBytes > 0
                           ? L"(" + std::to_wstring(lastLevelCacheBytes / run::kMegabyte) +
                                 L" MB in der letzten Stufe) "
                           : L"") +
                      L"statt des Arbeitsspeichers.");
  }
  if (*options.memoryMegabytes < cpus) {
    return Refuse(L"/speicher", written + L": zu wenig für " + std::to_wstring(cpus) +
                                    L" CPUs, jede braucht mindestens 1 MB.");
  }
  return Refuse(L"/speicher", written + L": So viel Arbeitsspeicher ist nicht frei. Frei sind " +
                                  run::Gigabytes(memory.freeBytes) + L" (" +
                                  std::to_wstring(memory.freeBytes / run::kMegabyte) + L" MB).");
}

Refusal LogFileRefused(const std::wstring& file, const std::wstring& systemMessage) {
  std::wstring message =
      L"/protokoll: Die Datei „" + file + L"“ lässt sich nicht zum Anhängen öffnen.";
  if (!systemMessage.empty()) message += L"\n\n" + systemMessage;
  return Refuse(L"/protokoll", message);
}

Refusal ReportFileRefused(const std::wstring& file, const std::wstring& systemMessage) {
  std::wstring message = L"/bericht: Die Datei „" + file + L"“ lässt sich nicht schreiben.";
  if (!systemMessage.empty()) message += L"\n\n" + systemMessage;
  return Refuse(L"/bericht", message);
}

std::wstring HelpText() {
  return L"calorix3.exe [Optionen]\n\n"
         L"/minuten:N\tDauer in Minuten, 1 bis 60\n"
         L"/ht\t„Aktiviere Hyper-Threading“ ankreuzen\n"
         L"/alle\t„Alle CPUs“ wählen: jede logische CPU zugleich auslasten\n"
         L"/kerne\t„Kern für Kern“ wählen: alle Kerne nacheinander, jeden für die Dauer\n"
         L"/kerne:N,N,…\tnur diese Kerne, in dieser Reihenfolge (Kerne ab 0 gezählt)\n"
         L"/vektor\tmit der Vektorlast (FMA auf den breitesten Vektoreinheiten)\n"
         L"/vektor:SATZ\thöchstens dieser Befehlssatz: avx512, avx2, avx oder sse2\n"
         L"/fft\tmit der FFT-Last (Rechenwerke mit Daten von L1 bis RAM)\n"
         L"/fft:SATZ\tin diesem Befehlssatz: avx512, avx2 oder sse2\n"
         L"/ohne-lastwechsel\tKern für Kern ohne Lastwechsel: gleichmäßige Last\n"
         L"/ringsum\tKern für Kern mit den übrigen Kernen in Stößen belastet, wie im Spiel\n"
         L"/speicher\t„Arbeitsspeicher“ wählen: den freien Arbeitsspeicher mit allen CPUs "
         L"prüfen\n"
         L"/speicher:MB\tso viele Megabytes prüfen\n"
         L"/speicher:SATZ\tim Befehlssatz sse2, avx2 oder avx512 (auch /speicher:MB:SATZ)\n"
         L"/weiter\teinen Lauf Kern für Kern, den der PC abbrach, ohne Frage fortsetzen\n"
         L"/start\tStart drücken, sobald das Fenster erscheint\n"
         L"/beenden\tdas Fenster nach dem Lauf schließen (nur mit /start)\n"
         L"/protokoll:DATEI\tje Lauf eine Zeile an DATEI anhängen\n"
         L"/bericht:DATEI\tden Bericht des Laufs als Seite nach DATEI schreiben\n"
         L"/?\tdiese Hilfe\n\n"
         L"Statt / geht auch -, Groß- und Kleinschreibung sind gleich.\n\n"
         L"Exitcode: 0 Beendet (oder kein Lauf), 1 Abgebrochen, 2 Aufruf abgelehnt, "
         L"3 Rechenfehler, 4 Fehler.";
}

}  // namespace options
