#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

using Args = std::vector<std::wstring>;

std::string Show(const Args& args) {
  std::string shown;
  for (const auto& arg : args) {
    shown += (shown.empty() ? "" : " ");
    for (const wchar_t c : arg) shown += c < 128 ? static_cast<char>(c) : '?';
  }
  return shown;
}

TEST(LauncherOptions, AcceptedCommandLinesSetWhatTheyName) {
  struct Case {
    Args args;
    std::optional<std::int32_t> minutes;
    bool dual, allCpus, start, close;
    std::optional<std::wstring> logFile;
  };
  const Case cases[] = {
      {{}, {}, false, false, false, false, {}},
      {{L"/minuten:30"}, 30, false, false, false, false, {}},
      {{L"/minuten:1"}, 1, false, false, false, false, {}},
      {{L"/minuten:60"}, 60, false, false, false, false, {}},
      {{L"/minuten:007"}, 7, false, false, false, false, {}},
      {{L"/ht"}, {}, true, false, false, false, {}},
      {{L"/alle"}, {}, false, true, false, false, {}},
      {{L"/start"}, {}, false, false, true, false, {}},
      {{L"/start", L"/beenden"}, {}, false, false, true, true, {}},
      {{L"/beenden", L"/start"}, {}, false, false, true, true, {}},
      {{L"/protokoll:lauf.csv"}, {}, false, false, false, false, L"lauf.csv"},
      // Either prefix, any letter case.
      {{L"-MINUTEN:5", L"-Ht", L"/ALLE", L"-Start", L"/BeEnDeN", L"-PROTOKOLL:x"},
       5,
       true,
       true,
       true,
       true,
       L"x"},
      // A path keeps its own colon, blanks and letters of any script, as
      // the system's splitting of a quoted argument hands it over.
      {{L"/protokoll:C:\\Mein Ordner\\Läufe ŞĞ 日本.csv"},
       {},
       false,
       false,
       false,
       false,
       L"C:\\Mein Ordner\\Läufe ŞĞ 日本.csv"},
      {{L"/minuten:30", L"/alle", L"/start", L"/beenden", L"/protokoll:lauf.csv"},
       30,
       false,
       true,
       true,
       true,
       L"lauf.csv"},
  };
  for (const auto& c : cases) {
    const auto parsed = options::Parse(c.args);
    ASSERT_TRUE(std::holds_alternative<options::Options>(parsed)) << Show(c.args);
    const auto& o = std::get<options::Options>(parsed);
    EXPECT_EQ(o.minutes, c.minutes) << Show(c.args);
    EXPECT_EQ(o.dual, c.dual) << Show(c.args);
    EXPECT_EQ(o.allCpus, c.allCpus) << Show(c.args);
    EXPECT_EQ(o.start, c.start) << Show(c.args);
    EXPECT_EQ(o.close, c.close) << Show(c.args);
    EXPECT_EQ(o.Unattended(), c.close) << Show(c.args);
    EXPECT_EQ(o.logFile, c.logFile) << Show(c.args);
    EXPECT_FALSE(o.help) << Show(c.args);
  }
}

TEST(LauncherOptions, TheReportsFileAndTheLoadAroundAreTakenAsGiven) {
  const auto parsed =
      options::Parse({L"/kerne:3,5", L"-RINGSUM", L"/bericht:C:\\Berichte\\Kern 3.html"});
  ASSERT_TRUE(std::holds_alternative<options::Options>(parsed));
  const auto& o = std::get<options::Options>(parsed);
  EXPECT_TRUE(o.around);
  EXPECT_TRUE(o.coreByCore);
  EXPECT_EQ(o.reportFile, std::optional<std::wstring>(L"C:\\Berichte\\Kern 3.html"));
  const auto plain = std::get<options::Options>(options::Parse({L"/kerne"}));
  EXPECT_FALSE(plain.around);
  EXPECT_FALSE(plain.reportFile);
}

TEST(LauncherOptions, HelpIsAskedForByEitherPrefixWhateverElseIsGiven) {
  for (const Args& args : {Args{L"/?"}, Args{L"-?"}, Args{L"/minuten:99", L"/?"},
                           Args{L"/unbekannt", L"-?", L"/ht"}}) {
    const auto parsed = options::Parse(args);
    ASSERT_TRUE(std::holds_alternative<options::Options>(parsed)) << Show(args);
    EXPECT_TRUE(std::get<options::Options>(parsed).help) << Show(args);
  }
  const std::wstring help = options::HelpText();
  for (const wchar_t* option : {L"/minuten:N", L"/ht", L"/alle", L"/kerne", L"/kerne:N,N",
                                L"/start", L"/beenden", L"/protokoll:DATEI", L"/?"}) {
    EXPECT_NE(help.find(option), std::wstring::npos);
  }
}

TEST(LauncherOptions, RefusalsNameTheOptionAndWhatIsExpected) {
  struct Case {
    Args args;
    std::wstring option;    // the option named
    std::wstring expected;  // a part of the message that says what is expected
  };
  const Case cases[] = {
      {{L"/schnell"}, L"/schnell", L"Unbekannte Option „/schnell“"},
      {{L"/minuten:30", L"-Turbo:1"}, L"-Turbo", L"Unbekannte Option „-Turbo:1“"},
      {{L"minuten:30"}, L"minuten:30", L"jede Option beginnt mit / oder -"},
      {{L"/"}, L"/", L"jede Option beginnt mit / oder -"},
      {{L""}, L"", L"jede Option beginnt mit / oder -"},
      {{L"/minuten"}, L"/minuten", L"eine ganze Zahl von 1 bis 60"},
      {{L"/minuten:"}, L"/minuten", L"eine ganze Zahl von 1 bis 60"},
      {{L"/minuten:0"}, L"/minuten", L"ganze Zahl von 1 bis 60"},
      {{L"/minuten:61"}, L"/minuten", L"ganze Zahl von 1 bis 60"},
      {{L"/minuten:-5"}, L"/minuten", L"ganze Zahl von 1 bis 60"},
      {{L"/minuten:2.5"}, L"/minuten", L"ganze Zahl von 1 bis 60"},
      {{L"/minuten:zehn"}, L"/minuten", L"ganze Zahl von 1 bis 60"},
      {{L"/minuten:$10"}, L"/minuten", L"ganze Zahl von 1 bis 60"},
      {{L"/minuten:99999999999"}, L"/minuten", L"ganze Zahl von 1 bis 60"},
      {{L"-Minuten:5", L"/minuten:6"}, L"/minuten", L"mehrfach angegeben"},
      {{L"/ht", L"-HT"}, L"-HT", L"mehrfach angegeben"},
      {{L"/start", L"/start"}, L"/start", L"mehrfach angegeben"},
      {{L"/ht:1"}, L"/ht", L"steht ohne Wert"},
      {{L"/start:"}, L"/start", L"steht ohne Wert"},
      {{L"/beenden"}, L"/beenden", L"ohne /start"},
      {{L"/minuten:5", L"-Beenden"}, L"-Beenden", L"ohne /start"},
      {{L"/protokoll"}, L"/protokoll", L"Namen der Protokolldatei"},
      {{L"/protokoll:"}, L"/protokoll", L"Namen der Protokolldatei"},
      {{L"/bericht"}, L"/bericht", L"Namen der Berichtsdatei"},
      {{L"/Bericht:"}, L"/Bericht", L"Namen der Berichtsdatei"},
      {{L"/bericht:a.html", L"/bericht:b.html"}, L"/bericht", L"mehrfach angegeben"},
      {{L"/kerne:"}, L"/kerne", L"die Nummern der Kerne, etwa /kerne:0,2,5"},
      {{L"/kerne:3,,5"}, L"/kerne", L"durch Kommas getrennt"},
      {{L"/kerne:3,5,"}, L"/kerne", L"durch Kommas getrennt"},
      {{L"/kerne:,3"}, L"/kerne", L"durch Kommas getrennt"},
      {{L"/kerne:drei"}, L"/kerne", L"ganze Zahlen ab 0"},
      {{L"/kerne:-1"}, L"/kerne", L"ganze Zahlen ab 0"},
      {{L"/kerne:1;2"}, L"/kerne", L"ganze Zahlen ab 0"},
      {{L"/kerne:1 2"}, L"/kerne", L"ohne Leerzeichen"},
      {{L"/kerne:1234567890"}, L"/kerne", L"ganze Zahlen ab 0"},
      {{L"/kerne", L"/kerne:1"}, L"/kerne", L"mehrfach angegeben"},
      {{L"/Kerne:2", L"/alle"}, L"/Kerne", L"/Kerne und /alle schließen sich aus"},
      {{L"-ALLE", L"/kerne"}, L"/kerne", L"/kerne und -ALLE schließen sich aus"},
      {{L"/ringsum"}, L"/ringsum", L"nur zusammen mit /kerne"},
      {{L"/alle", L"-Ringsum"}, L"-Ringsum", L"nur zusammen mit /kerne"},
      {{L"/ringsum", L"/ringsum", L"/kerne"}, L"/ringsum", L"mehrfach angegeben"},
      {{L"/ringsum:1", L"/kerne"}, L"/ringsum", L"steht ohne Wert"},
      // The first fault in the order given is the one named.
      {{L"/minuten:0", L"/schnell"}, L"/minuten", L"ganze Zahl von 1 bis 60"},
  };
  for (const auto& c : cases) {
    const auto parsed = options::Parse(c.args);
    ASSERT_TRUE(std::holds_alternative<options::Refusal>(parsed)) << Show(c.args);
    const auto& refusal = std::get<options::Refusal>(parsed);
    EXPECT_EQ(refusal.option, c.option) << Show(c.args);
    EXPECT_NE(refusal.message.find(c.expected), std::wstring::npos) << Show(c.args);
    if (!c.option.empty()) {
      EXPECT_NE(refusal.message.find(c.option), std::wstring::npos)
          << Show(c.args) << ": the message names the option";
    }
  }
}

TEST(LauncherOptions, KerneChoosesCoreByCoreOnEveryCoreOrOnTheCoresNamedInTheirOrder) {
  struct Case {
    Args args;
    std::vector<std::uint32_t> cores;
  };
  const Case cases[] = {
      {{L"/kerne"}, {}},
      {{L"-KERNE", L"/ht", L"/minuten:10"}, {}},
      {{L"/kerne:3,5,0"}, {3, 5, 0}},
      {{L"/kerne:5,5,5"}, {5, 5, 5}},
      {{L"/kerne:007"}, {7}},
      {{L"/kerne:0"}, {0}},
  };
  for (const auto& c : cases) {
    const auto parsed = options::Parse(c.args);
    ASSERT_TRUE(std::holds_alternative<options::Options>(parsed)) << Show(c.args);
    const auto& o = std::get<options::Options>(parsed);
    EXPECT_TRUE(o.coreByCore) << Show(c.args);
    EXPECT_FALSE(o.allCpus) << Show(c.args);
    EXPECT_EQ(o.cores, c.cores) << Show(c.args);
  }
  EXPECT_FALSE(std::get<options::Options>(options::Parse({L"/alle"})).coreByCore);

  // Checked against the PC's cores once they are known.
  const auto on = [](const wchar_t* argument, std::size_t coreCount) {
    return options::CheckCores(std::get<options::Options>(options::Parse({argument})), coreCount);
  };
  EXPECT_FALSE(on(L"/kerne", 1));
  EXPECT_FALSE(on(L"/kerne:0,7,3", 8));
  const auto eight = on(L"/kerne:3,8,9", 8);
  ASSERT_TRUE(eight);
  EXPECT_EQ(eight->option, L"/kerne");
  EXPECT_EQ(eight->message,
            L"/kerne: Kern 8 gibt es auf diesem PC nicht. Er hat 8 Kerne, 0 bis 7.");
  const auto one = on(L"/kerne:1", 1);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->message, L"/kerne: Kern 1 gibt es auf diesem PC nicht. Er hat 1 Kern, Kern 0.");
}

TEST(LauncherOptions, ALogFileThatCannotBeOpenedIsRefusedWithTheSystemsReason) {
  const auto refusal =
      options::LogFileRefused(L"Z:\\kein Ordner\\lauf.csv", L"Pfad nicht gefunden.");
  EXPECT_EQ(refusal.option, L"/protokoll");
  EXPECT_NE(refusal.message.find(L"„Z:\\kein Ordner\\lauf.csv“"), std::wstring::npos);
  EXPECT_NE(refusal.message.find(L"zum Anhängen"), std::wstring::npos);
  EXPECT_NE(refusal.message.find(L"Pfad nicht gefunden."), std::wstring::npos);
  const auto report =
      options::ReportFileRefused(L"Z:\\kein Ordner\\bericht.html", L"Pfad nicht gefunden.");
  EXPECT_EQ(report.option, L"/bericht");
  EXPECT_EQ(report.message,
            L"/bericht: Die Datei „Z:\\kein Ordner\\bericht.html“ lässt sich nicht schreiben.\n\n"
            L"Pfad nicht gefunden.");
}

TEST(LauncherOptions, VektorChoosesTheVectorLoadForTheWayTheOtherOptionsChooseAndMayCapItsSet) {
  using vectorset::Set;
  struct Case {
    Args args;
    bool allCpus;
    bool coreByCore;
    std::optional<Set> cap;
  };
  const Case cases[] = {
      {{L"/vektor"}, false, false, std::nullopt},
      {{L"/alle", L"/VEKTOR"}, true, false, std::nullopt},
      {{L"-vektor", L"/kerne:3,5"}, false, true, std::nullopt},
      {{L"/vektor:avx2"}, false, false, Set::Avx2},
      {{L"/vektor:AVX512", L"/alle"}, true, false, Set::Avx512},
      {{L"/vektor:avx"}, false, false, Set::Avx},
      {{L"/vektor:sse2", L"/kerne"}, false, true, Set::Sse2},
  };
  for (const auto& c : cases) {
    const auto parsed = options::Parse(c.args);
    ASSERT_TRUE(std::holds_alternative<options::Options>(parsed)) << Show(c.args);
    const auto& o = std::get<options::Options>(parsed);
    EXPECT_TRUE(std::holds_alternative<run::VectorLoad>(o.load)) << Show(c.args);
    EXPECT_EQ(o.allCpus, c.allCpus) << Show(c.args);
    EXPECT_EQ(o.coreByCore, c.coreByCore) << Show(c.args);
    EXPECT_EQ(run::SetOf(o.load), c.cap) << Show(c.args);
  }
  EXPECT_TRUE(std::holds_alternative<run::SieveLoad>(
      std::get<options::Options>(options::Parse({L"/alle"})).load));

  for (const auto& [args, expected] : std::vector<std::pair<Args, std::wstring>>{
           {{L"/vektor:"}, L"braucht hinter dem Doppelpunkt den Befehlssatz"},
           {{L"/vektor:avx-512"}, L"einer von sse2, avx, avx2 und avx512"},
           {{L"/vektor:fma"}, L"einer von sse2, avx, avx2 und avx512"},
           {{L"/vektor", L"/vektor:avx2"}, L"mehrfach angegeben"}}) {
    const auto parsed = options::Parse(args);
    ASSERT_TRUE(std::holds_alternative<options::Refusal>(parsed)) << Show(args);
    EXPECT_EQ(std::get<options::Refusal>(parsed).option, L"/vektor") << Show(args);
    EXPECT_NE(std::get<options::Refusal>(parsed).message.find(expected), std::wstring::npos)
        << Show(args);
  }

  // A cap this PC cannot run is refused once its CPU is known, naming the
  // sets it can.
  vectorset::CpuReadings avx2{};
  avx2.sse2 = avx2.osxsave = avx2.avx = avx2.fma = avx2.avx2 = true;
  avx2.xcr0 = 0x07;
  const auto check = [&](const wchar_t* argument) {
    return options::CheckVector(std::get<options::Options>(options::Parse({argument})), avx2);
  };
  EXPECT_FALSE(check(L"/vektor"));
  EXPECT_FALSE(check(L"/vektor:avx2"));
  EXPECT_FALSE(check(L"/vektor:sse2"));
  const auto refused = check(L"/vektor:avx512");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->option, L"/vektor");
  EXPECT_EQ(refused->message,
            L"/vektor:avx512: Diesen Befehlssatz kann dieser PC nicht ausführen (der Prozessor "
            L"oder Windows). Er kann sse2, avx und avx2.");
}

TEST(LauncherOptions, SpeicherTakesMegabytesASetOrBothAndChecksThemAgainstThisPc) {
  using vectorset::Set;
  struct Case {
    Args args;
    std::optional<std::uint64_t> megabytes;
    std::optional<Set> set;
    bool firstErrorEnds = false;
    bool underLoad = false;
  };
  // Its words in any order.
  const Case cases[] = {
      {{L"/speicher"}, std::nullopt, std::nullopt},
      {{L"/speicher:4096"}, 4096, std::nullopt},
      {{L"/speicher:avx2"}, std::nullopt, Set::Avx2},
      {{L"-SPEICHER:SSE2"}, std::nullopt, Set::Sse2},
      {{L"/speicher:4096:avx512"}, 4096, Set::Avx512},
      {{L"/speicher:avx2:4096"}, 4096, Set::Avx2},
      {{L"/speicher:erster-fehler"}, std::nullopt, std::nullopt, true},
      {{L"/speicher:1024:Erster-Fehler"}, 1024, std::nullopt, true},
      {{L"/speicher:erster-fehler:sse2:2048"}, 2048, Set::Sse2, true},
      {{L"/speicher:last"}, std::nullopt, std::nullopt, false, true},
      {{L"/speicher:2048:LAST:avx2"}, 2048, Set::Avx2, false, true},
  };
  for (const auto& c : cases) {
    const auto parsed = options::Parse(c.args);
    ASSERT_TRUE(std::holds_alternative<options::Options>(parsed)) << Show(c.args);
    const auto& o = std::get<options::Options>(parsed);
    ASSERT_TRUE(std::holds_alternative<run::MemoryLoad>(o.load)) << Show(c.args);
    const auto& memory = std::get<run::MemoryLoad>(o.load);
    EXPECT_EQ(memory.bytes,
              c.megabytes ? std::optional(*c.megabytes * run::kMegabyte) : std::nullopt)
        << Show(c.args);
    EXPECT_EQ(memory.set, c.set) << Show(c.args);
    EXPECT_EQ(memory.firstErrorEnds, c.firstErrorEnds) << Show(c.args);
    EXPECT_EQ(memory.underLoad, c.underLoad) << Show(c.args);
  }
  // AVX alone is no set of the memory load; a set it does not know, a
  // size that is no number, two sizes, two sets or a word twice are refused.
  for (const wchar_t* argument :
       {L"/speicher:avx", L"/speicher:avx3", L"/speicher:4096:avx", L"/speicher:4096:",
        L"/speicher::avx2", L"/speicher:sse2:avx2", L"/speicher:4096:2048", L"/speicher:0:sse2",
        L"/speicher:erster-fehler:erster-fehler", L"/speicher:erster", L"/speicher:last:last"}) {
    const auto parsed = options::Parse({argument});
    ASSERT_TRUE(std::holds_alternative<options::Refusal>(parsed)) << Show({argument});
    EXPECT_NE(std::get<options::Refusal>(parsed).message.find(L"sse2, avx2 und avx512"),
              std::wstring::npos)
        << Show({argument});
  }

  // Against this PC: 32 MB of last-level cache, 10 GB free of 16, 4 CPUs
  // with AVX2 but not AVX-512.
  vectorset::CpuReadings avx2{};
  avx2.sse2 = avx2.osxsave = avx2.avx = avx2.fma = avx2.avx2 = true;
  avx2.xcr0 = 0x07;
  const run::MemoryStatus memory{10ULL << 30, 16ULL << 30};
  const auto check = [&](const wchar_t* argument) {
    return options::CheckMemory(std::get<options::Options>(options::Parse({argument})), memory, 4,
                                32ULL << 20, avx2);
  };
  EXPECT_FALSE(check(L"/speicher"));
  EXPECT_FALSE(check(L"/speicher:avx2"));
  EXPECT_FALSE(check(L"/speicher:128:sse2"));
  const std::pair<const wchar_t*, std::wstring> refused[] = {
      {L"/speicher:avx512",
       L"/speicher:avx512: Diesen Befehlssatz kann dieser PC nicht ausführen (der Prozessor oder "
       L"Windows). Er kann sse2 und avx2."},
      {L"/speicher:127",
       L"/speicher:127: zu wenig. Der Speichertest braucht mindestens 128 MB, sonst prüfte er den "
       L"Cache des Prozessors (32 MB in der letzten Stufe) statt des Arbeitsspeichers."},
      {L"/speicher:2:sse2", L"/speicher:2: zu wenig. Der Speichertest braucht mindestens 128 MB"},
      {L"/speicher:10241",
       L"/speicher:10241: So viel Arbeitsspeicher ist nicht frei. Frei sind "
       L"10,0 GB (10240 MB)."},
  };
  for (const auto& [argument, message] : refused) {
    const auto refusal = check(argument);
    ASSERT_TRUE(refusal) << Show({argument});
    EXPECT_EQ(refusal->option, L"/speicher");
    EXPECT_EQ(refusal->message.rfind(message, 0), 0U) << Show({argument});
  }
}

TEST(LauncherOptions, EachOptionIsCheckedAgainstThisPcInTheOrderOfTheHelp) {
  vectorset::CpuReadings avx2{};
  avx2.sse2 = avx2.osxsave = avx2.avx = avx2.fma = avx2.avx2 = true;
  avx2.xcr0 = 0x07;
  int ramReads = 0;
  const options::ThisPc pc{8, 16, 32ULL << 20, avx2, [&] {
                             ++ramReads;
                             return run::MemoryStatus{10ULL << 30, 16ULL << 30};
                           }};
  const auto check = [&](const Args& args) {
    return options::Check(std::get<options::Options>(options::Parse(args)), pc);
  };
  EXPECT_FALSE(check({L"/kerne:7", L"/fft:avx2", L"/minuten:5"}));
  EXPECT_FALSE(check({L"/alle", L"/vektor:avx2"}));
  EXPECT_EQ(ramReads, 0) << "the RAM is read only for the memory load";
  const std::pair<Args, std::wstring> refused[] = {
      {{L"/kerne:8", L"/fft:avx512"}, L"/kerne"},
      {{L"/fft:avx512", L"/kerne:8"}, L"/kerne"},
      {{L"/alle", L"/fft:avx512"}, L"/fft"},
      {{L"/speicher:127"}, L"/speicher"},
  };
  for (const auto& [args, option] : refused) {
    const auto refusal = check(args);
    ASSERT_TRUE(refusal) << Show(args);
    EXPECT_EQ(refusal->option, option) << Show(args);
  }
  EXPECT_EQ(ramReads, 1);
}

}  // namespace
