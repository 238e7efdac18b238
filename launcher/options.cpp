#include "options.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "Utils.h"
#include "run_plan.h"

namespace options {

namespace {

// The sets /vektor:SATZ names, as the user types them: "sse2, avx, avx2 und avx512".
std::wstring SetList(const std::vector<vectorset::Set>& sets) {
  std::vector<std::wstring> names;
  for (const vectorset::Set set : sets) {
    const std::string_view name = vectorset::ArgumentName(set);
    names.emplace_back(name.begin(), name.end());  // ASCII only
  }
  return utils::Listed(names);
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

// Every form of every option, as the refusals list them: "/minuten:N, /ht,
// …, /bericht:DATEI, /ergebnis:DATEI, /notiz:TEXT und /?".
std::wstring AllOptions();

Refusal Refuse(std::wstring option, std::wstring message) {
  return {std::move(option), std::move(message)};
}

// The refusals, each naming the option as it was written ("-Minuten").
Refusal NoOption(const std::wstring& argument) {
  return Refuse(argument, L"„" + argument + L"“ ist keine Option: jede Option beginnt mit / oder " +
                              L"-.\n\nErlaubt sind " + AllOptions() + L".");
}

Refusal Unknown(const std::wstring& written, const std::wstring& argument) {
  return Refuse(written,
                L"Unbekannte Option „" + argument + L"“.\n\nErlaubt sind " + AllOptions() + L".");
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

Refusal NoResultFile(const std::wstring& written) {
  return Refuse(written, written + L" braucht den Namen der Ergebnisdatei, etwa " + written +
                             L":ergebnis.json.");
}

Refusal NoNote(const std::wstring& written) {
  return Refuse(written, written + L" braucht hinter dem Doppelpunkt den Text der Notiz, etwa \"" +
                             written + L":Kurvenversatz -10 auf Kern 3\".");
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
                   L":4096:avx2; dazu " + written + L":last und " + written +
                   L":erster-fehler, etwa " + written + L":1024:erster-fehler.");
}

// The memory load's value: its words in any order, each at most once:
// megabytes ("4096"), a set ("avx2"), "erster-fehler", "last"; nothing when
// a word is none of these or comes twice.
struct MemoryValue {
  std::optional<std::uint64_t> megabytes;
  std::optional<vectorset::Set> set;
  bool firstErrorEnds = false;
  bool underLoad = false;
};
std::optional<MemoryValue> MemoryValueOf(std::wstring_view value) {
  MemoryValue taken;
  while (true) {
    const auto colon = value.find(L':');
    const std::wstring_view word = value.substr(0, colon);
    const auto set = vectorset::FromArgument(word);
    const std::wstring lowered = utils::AsciiLower(word);
    if (const auto megabytes = MegabytesOf(word); megabytes && !taken.megabytes) {
      taken.megabytes = megabytes;
    } else if (set && vectorset::IsMemorySet(*set) && !taken.set) {
      taken.set = set;
    } else if (lowered == L"erster-fehler" && !taken.firstErrorEnds) {
      taken.firstErrorEnds = true;
    } else if (lowered == L"last" && !taken.underLoad) {
      taken.underLoad = true;
    } else {
      return std::nullopt;
    }
    if (colon == std::wstring_view::npos) return taken;
    value.remove_prefix(colon + 1);
  }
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

Refusal WrongMixSet(const std::wstring& written, const std::wstring& argument) {
  return Refuse(
      written, L"„" + argument +
                   L"“: der breiteste Befehlssatz des Anwendungsmixes ist einer von " +
                   SetList({std::begin(vectorset::kMemorySets), std::end(vectorset::kMemorySets)}) +
                   L", etwa " + written + L":avx2.");
}

Refusal MixWith(const std::wstring& mix, const std::wstring& other) {
  return Refuse(mix, mix + L" und " + other + L" schließen sich aus: Der Anwendungsmix ist eine " +
                         L"Last für sich.");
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

// An option as given: its prefix and name as typed ("-Minuten"), the whole
// argument, and what follows the colon, where one does.
struct Given {
  std::wstring written;
  std::wstring argument;
  std::optional<std::wstring> value;
};

// How each option was written, of those given, by the name of its row.
class Written {
 public:
  void Add(std::wstring_view name, std::wstring written) {
    given_.emplace_back(name, std::move(written));
  }
  [[nodiscard]] bool Has(std::wstring_view name) const { return !Of(name).empty(); }
  [[nodiscard]] std::wstring Of(std::wstring_view name) const {
    const auto found =
        std::ranges::find(given_, name, &std::pair<std::wstring_view, std::wstring>::first);
    return found == given_.end() ? std::wstring() : found->second;
  }

 private:
  std::vector<std::pair<std::wstring_view, std::wstring>> given_;
};

using Outcome = std::optional<Refusal>;

// A form of an option and its line of /?; a form with no line of its own
// is named in the list of every option only.
struct Form {
  std::wstring_view form;
  std::wstring_view help;
};

// One option: its name in lower case, whether it takes a value after a
// colon, its forms, and what it does: `take` sets what it names (a refusal
// for a value it cannot take), `fits` refuses it beside other options once
// all are taken, `onPc` refuses it against this PC.
struct Row {
  std::wstring_view name;
  bool takesValue;
  std::vector<Form> forms;
  Outcome (*take)(Options&, const Given&);
  Outcome (*fits)(const Options&, const Written&) = nullptr;
  Outcome (*onPc)(const Options&, const ThisPc&) = nullptr;
};

Outcome TakeMinutes(Options& options, const Given& given) {
  if (!given.value || given.value->empty()) return NoMinutes(given.written);
  options.minutes = MinutesOf(*given.value);
  if (!options.minutes) return WrongMinutes(given.written, given.argument);
  return std::nullopt;
}

Outcome TakeCores(Options& options, const Given& given) {
  options.coreByCore = true;
  if (!given.value) return std::nullopt;
  if (given.value->empty()) return NoCores(given.written);
  auto cores = CoresOf(*given.value);
  if (!cores) return WrongCores(given.written, given.argument);
  options.cores = std::move(*cores);
  return std::nullopt;
}

Outcome TakeVector(Options& options, const Given& given) {
  run::VectorLoad vector;
  if (given.value) {
    if (given.value->empty()) return NoSet(given.written);
    vector.set = vectorset::FromArgument(std::wstring_view(*given.value));
    if (!vector.set) return WrongSet(given.written, given.argument);
  }
  // A second load is refused once all are taken.
  if (std::holds_alternative<run::SieveLoad>(options.load)) options.load = vector;
  return std::nullopt;
}

Outcome TakeFft(Options& options, const Given& given) {
  run::FftLoad fft;
  if (given.value) {
    if (given.value->empty()) return NoSet(given.written);
    fft.set = vectorset::FromArgument(std::wstring_view(*given.value));
    if (!fft.set || !vectorset::IsFftSet(*fft.set))
      return WrongFftSet(given.written, given.argument);
  }
  if (std::holds_alternative<run::SieveLoad>(options.load)) options.load = fft;
  return std::nullopt;
}

Outcome TakeMix(Options& options, const Given& given) {
  run::MixLoad mix;
  if (given.value) {
    if (given.value->empty()) return NoSet(given.written);
    mix.set = vectorset::FromArgument(std::wstring_view(*given.value));
    if (!mix.set || !vectorset::IsMixSet(*mix.set))
      return WrongMixSet(given.written, given.argument);
  }
  if (std::holds_alternative<run::SieveLoad>(options.load)) options.load = mix;
  return std::nullopt;
}

Outcome TakeMemory(Options& options, const Given& given) {
  run::MemoryLoad memory;
  if (given.value) {
    if (given.value->empty()) return NoMegabytes(given.written);
    const auto value = MemoryValueOf(*given.value);
    if (!value) return WrongMegabytes(given.written, given.argument);
    if (value->megabytes) memory.bytes = *value->megabytes * run::kMegabyte;
    memory.set = value->set;
    memory.firstErrorEnds = value->firstErrorEnds;
    memory.underLoad = value->underLoad;
  }
  if (std::holds_alternative<run::SieveLoad>(options.load)) options.load = memory;
  return std::nullopt;
}

Outcome TakeLog(Options& options, const Given& given) {
  if (!given.value || given.value->empty()) return NoLogFile(given.written);
  options.logFile = *given.value;
  return std::nullopt;
}

Outcome TakeNote(Options& options, const Given& given) {
  if (!given.value || given.value->empty()) return NoNote(given.written);
  options.note = *given.value;
  return std::nullopt;
}

Outcome TakeResult(Options& options, const Given& given) {
  if (!given.value || given.value->empty()) return NoResultFile(given.written);
  options.resultFile = *given.value;
  return std::nullopt;
}

Outcome TakeReport(Options& options, const Given& given) {
  if (!given.value || given.value->empty()) return NoReportFile(given.written);
  options.reportFile = *given.value;
  return std::nullopt;
}

// Sets one flag of the options.
template <bool Options::*Flag>
Outcome Set(Options& options, const Given& /*given*/) {
  options.*Flag = true;
  return std::nullopt;
}

Outcome CoresFit(const Options& /*options*/, const Written& written) {
  if (written.Has(L"kerne") && written.Has(L"alle")) {
    return CoresWithAllCpus(written.Of(L"kerne"), written.Of(L"alle"));
  }
  return std::nullopt;
}

Outcome FftFits(const Options& /*options*/, const Written& written) {
  if (written.Has(L"fft") && written.Has(L"vektor")) {
    return FftWithVector(written.Of(L"fft"), written.Of(L"vektor"));
  }
  return std::nullopt;
}

Outcome MixFits(const Options& /*options*/, const Written& written) {
  if (!written.Has(L"mix")) return std::nullopt;
  for (const std::wstring_view load : {L"vektor", L"fft"}) {
    if (written.Has(load)) return MixWith(written.Of(L"mix"), written.Of(load));
  }
  return std::nullopt;
}

Outcome AroundFits(const Options& /*options*/, const Written& written) {
  if (written.Has(L"ringsum") && !written.Has(L"kerne")) {
    return AroundWithoutCores(written.Of(L"ringsum"));
  }
  return std::nullopt;
}

Outcome MemoryFits(const Options& /*options*/, const Written& written) {
  if (!written.Has(L"speicher")) return std::nullopt;
  const std::wstring memory = written.Of(L"speicher");
  if (written.Has(L"kerne")) return MemoryWith(memory, written.Of(L"kerne"), true);
  for (const std::wstring_view load : {L"vektor", L"fft", L"mix"}) {
    if (written.Has(load)) return MemoryWith(memory, written.Of(load), false);
  }
  return std::nullopt;
}

Outcome CloseFits(const Options& /*options*/, const Written& written) {
  if (written.Has(L"beenden") && !written.Has(L"start")) {
    return CloseWithoutStart(written.Of(L"beenden"));
  }
  return std::nullopt;
}

Outcome CoresOnPc(const Options& options, const ThisPc& pc) {
  return CheckCores(options, pc.cores);
}
Outcome VectorOnPc(const Options& options, const ThisPc& pc) {
  return CheckVector(options, pc.cpu);
}
Outcome FftOnPc(const Options& options, const ThisPc& pc) { return CheckFft(options, pc.cpu); }
Outcome MixOnPc(const Options& options, const ThisPc& pc) { return CheckMix(options, pc.cpu); }
Outcome MemoryOnPc(const Options& options, const ThisPc& pc) {
  if (!std::holds_alternative<run::MemoryLoad>(options.load) || !pc.ramNow) return std::nullopt;
  return CheckMemory(options, pc.ramNow(), pc.logicalCpus, pc.lastLevelCacheBytes, pc.cpu);
}

// Every option, in the order of /?.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {L"minuten", true, {{L"/minuten:N", L"Dauer in Minuten, 1 bis 60"}}, TakeMinutes},
      {L"ht", false, {{L"/ht", L"„Aktiviere Hyper-Threading“ ankreuzen"}}, Set<&Options::dual>},
      {L"alle",
       false,
       {{L"/alle", L"„Alle CPUs“ wählen: jede logische CPU zugleich auslasten"}},
       Set<&Options::allCpus>},
      {L"kerne",
       true,
       {{L"/kerne", L"„Kern für Kern“ wählen: alle Kerne nacheinander, jeden für die Dauer"},
        {L"/kerne:N,N,…", L"nur diese Kerne, in dieser Reihenfolge (Kerne ab 0 gezählt)"}},
       TakeCores,
       CoresFit,
       CoresOnPc},
      {L"vektor",
       true,
       {{L"/vektor", L"mit der Vektorlast (FMA auf den breitesten Vektoreinheiten)"},
        {L"/vektor:SATZ", L"höchstens dieser Befehlssatz: avx512, avx2, avx oder sse2"}},
       TakeVector,
       nullptr,
       VectorOnPc},
      {L"fft",
       true,
       {{L"/fft", L"mit der FFT-Last (Rechenwerke mit Daten von L1 bis RAM)"},
        {L"/fft:SATZ", L"in diesem Befehlssatz: avx512, avx2 oder sse2"}},
       TakeFft,
       FftFits,
       FftOnPc},
      {L"mix",
       true,
       {{L"/mix", L"mit dem Anwendungsmix (AES, CRC, SHA, Dekompression … im Wechsel)"},
        {L"/mix:SATZ", L"höchstens dieser Befehlssatz: avx512, avx2 oder sse2"}},
       TakeMix,
       MixFits,
       MixOnPc},
      {L"ohne-lastwechsel",
       false,
       {{L"/ohne-lastwechsel", L"Kern für Kern ohne Lastwechsel: gleichmäßige Last"}},
       Set<&Options::steadyLoad>},
      {L"ringsum",
       false,
       {{L"/ringsum", L"Kern für Kern mit den übrigen Kernen in Stößen belastet, wie im Spiel"}},
       Set<&Options::around>,
       AroundFits},
      {L"speicher",
       true,
       {{L"/speicher",
         L"„Arbeitsspeicher“ wählen: den freien Arbeitsspeicher mit allen CPUs prüfen"},
        {L"/speicher:MB", L"so viele Megabytes prüfen"},
        {L"/speicher:SATZ", L"im Befehlssatz sse2, avx2 oder avx512 (auch /speicher:MB:SATZ)"},
        {L"/speicher:MB:SATZ", L""},
        {L"/speicher:last",
         L"„Arbeitsspeicher unter Last“ wählen: dazu die Vektorlast auf den CPUs daneben"},
        {L"/speicher:erster-fehler",
         L"beim ersten falschen Wort enden, statt sie bis zum Ende zu zählen (auch mit MB und "
         L"SATZ, in beliebiger Reihenfolge)"}},
       TakeMemory,
       MemoryFits,
       MemoryOnPc},
      {L"weiter",
       false,
       {{L"/weiter", L"einen Lauf Kern für Kern, den der PC abbrach, ohne Frage fortsetzen"}},
       Set<&Options::goOn>},
      {L"start",
       false,
       {{L"/start", L"Start drücken, sobald das Fenster erscheint"}},
       Set<&Options::start>},
      {L"beenden",
       false,
       {{L"/beenden", L"das Fenster nach dem Lauf schließen (nur mit /start)"}},
       Set<&Options::close>,
       CloseFits},
      {L"protokoll",
       true,
       {{L"/protokoll:DATEI", L"je Lauf eine Zeile an DATEI anhängen"}},
       TakeLog},
      {L"bericht",
       true,
       {{L"/bericht:DATEI", L"den Bericht des Laufs als Seite nach DATEI schreiben"}},
       TakeReport},
      {L"ergebnis",
       true,
       {{L"/ergebnis:DATEI", L"das Ergebnis des Laufs als JSON nach DATEI schreiben"}},
       TakeResult},
      {L"notiz",
       true,
       {{L"/notiz:TEXT",
         L"eine Notiz zum Lauf (was geändert wurde) in Protokoll, Bericht und Ergebnis"}},
       TakeNote},
      // Asked for before any other is looked at.
      {L"?", false, {{L"/?", L"diese Hilfe"}}, Set<&Options::help>},
  };
  return rows;
}

std::wstring AllOptions() {
  std::vector<std::wstring> forms;
  for (const Row& row : Rows()) {
    for (const Form& form : row.forms) forms.emplace_back(form.form);
  }
  return utils::Listed(forms);
}

}  // namespace

std::variant<Options, Refusal> Parse(const std::vector<std::wstring>& arguments) {
  Options options;
  if (std::ranges::any_of(arguments, IsHelp)) {
    options.help = true;
    return options;
  }

  Written written;
  for (const std::wstring& argument : arguments) {
    if (argument.size() < 2 || !IsPrefix(argument[0])) return NoOption(argument);
    const auto colon = argument.find(L':');
    Given given{argument.substr(0, colon), argument, std::nullopt};
    if (colon != std::wstring::npos) given.value = argument.substr(colon + 1);
    // Anything but an ASCII letter is left as it is and matches no name.
    const std::wstring name = utils::AsciiLower(std::wstring_view(given.written).substr(1));

    const auto& rows = Rows();
    const auto row = std::ranges::find(rows, name, &Row::name);
    if (row == rows.end()) return Unknown(given.written, argument);
    if (written.Has(row->name)) return Twice(given.written);
    written.Add(row->name, given.written);
    if (!row->takesValue && given.value) return NoValueTaken(given.written, argument);
    if (auto refused = row->take(options, given)) return *refused;
  }
  for (const Row& row : Rows()) {
    if (row.fits == nullptr) continue;
    if (auto refused = row.fits(options, written)) return *refused;
  }
  return options;
}

std::optional<Refusal> Check(const Options& options, const ThisPc& pc) {
  for (const Row& row : Rows()) {
    if (row.onPc == nullptr) continue;
    if (auto refused = row.onPc(options, pc)) return refused;
  }
  return std::nullopt;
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
  if (!std::holds_alternative<run::VectorLoad>(options.load)) return std::nullopt;
  return SetRefused(L"/vektor", run::SetOf(options.load), cpu, vectorset::Runnable(cpu));
}

std::optional<Refusal> CheckFft(const Options& options, const vectorset::CpuReadings& cpu) {
  if (!std::holds_alternative<run::FftLoad>(options.load)) return std::nullopt;
  return SetRefused(L"/fft", run::SetOf(options.load), cpu, vectorset::RunnableFftSets(cpu));
}

std::optional<Refusal> CheckMix(const Options& options, const vectorset::CpuReadings& cpu) {
  if (!std::holds_alternative<run::MixLoad>(options.load)) return std::nullopt;
  return SetRefused(L"/mix", run::SetOf(options.load), cpu, vectorset::RunnableMixSets(cpu));
}

std::optional<Refusal> CheckMemory(const Options& options, const run::MemoryStatus& memory,
                                   std::uint32_t cpus, std::uint64_t lastLevelCacheBytes,
                                   const vectorset::CpuReadings& cpu) {
  const auto* asked = std::get_if<run::MemoryLoad>(&options.load);
  if (asked == nullptr) return std::nullopt;
  if (auto refused =
          SetRefused(L"/speicher", asked->set, cpu, vectorset::RunnableMemorySets(cpu))) {
    return refused;
  }
  if (!asked->bytes || run::MemoryShare(cpus, lastLevelCacheBytes, memory, asked->bytes)) {
    return std::nullopt;
  }
  const std::uint64_t megabytes = *asked->bytes / run::kMegabyte;
  const std::uint64_t least = run::LeastMemoryMegabytes(lastLevelCacheBytes);
  const std::wstring written = L"/speicher:" + std::to_wstring(megabytes);
  if (megabytes < least) {
    return Refuse(L"/speicher",
                  written + L": zu wenig. Der Speichertest braucht mindestens " +
                      std::to_wstring(least) + L" MB, sonst prüfte er den Cache des Prozessors " +
                      (lastLevelCacheBytes > 0
                           ? L"(" + std::to_wstring(lastLevelCacheBytes / run::kMegabyte) +
                                 L" MB in der letzten Stufe) "
                           : L"") +
                      L"statt des Arbeitsspeichers.");
  }
  if (megabytes < cpus) {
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

Refusal ResultFileRefused(const std::wstring& file, const std::wstring& systemMessage) {
  std::wstring message = L"/ergebnis: Die Datei „" + file + L"“ lässt sich nicht schreiben.";
  if (!systemMessage.empty()) message += L"\n\n" + systemMessage;
  return Refuse(L"/ergebnis", message);
}

std::wstring HelpText() {
  std::wstring help = L"calorix3.exe [Optionen]\n\n";
  for (const Row& row : Rows()) {
    for (const Form& form : row.forms) {
      if (!form.help.empty())
        help += std::wstring(form.form) + L"\t" + std::wstring(form.help) + L"\n";
    }
  }
  return help +
         L"\nStatt / geht auch -, Groß- und Kleinschreibung sind gleich.\n\n"
         L"Exitcode: 0 Beendet (oder kein Lauf), 1 Abgebrochen, 2 Aufruf abgelehnt, "
         L"3 Rechenfehler, 4 Fehler.";
}

}  // namespace options
