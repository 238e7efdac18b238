// A run's report page: escaping, the cores' table, the clock picture's
// scale and marks, the bits of a wrong word.

#include "report_book.h"
#include "report_page.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

report::Page TwoCores() {
  report::Page page;
  page.way = L"Kern für Kern, AVX2";
  page.minutes = 1;
  page.cpus = 1;
  page.start = L"17.12.2026 20:03:05";
  page.end = L"17.12.2026 20:05:06";
  page.state = L"Rechenfehler";
  page.message = L"Kern für Kern: 1 Kern ohne Fehler, 1 Kern mit Fehler.\n\nKern 1: falsch";
  page.cpuName = L"Quintarel Q9 5000";
  page.logicalCpus = 2;
  page.cores = 2;
  page.ramBytes = 16ULL << 30;
  page.windows = L"Windows 10 (Build 19045)";
  page.outcome = report::Outcome::Failed;
  page.rows = {
      {0, {0}, 60'000, L"Beendet", 4.71, 4.52, L"14,3 GFLOP/s je CPU"},
      {1, {1}, 21'000, L"Rechenfehler", 4.6, 4.58, L"", 21'000, 2, report::Outcome::Failed}};
  page.clocks = {{0, {{1'000, 4.7}, {2'000, 4.71}, {9'500, std::nullopt}, {10'500, 4.52}}},
                 {1, {{61'000, 4.6}, {62'000, 4.58}}, 81'000}};
  return page;
}

TEST(ReportEscaping, NoTextFromOutsideCanBreakThePageOrAddToIt) {
  report::Page page = TwoCores();
  const std::wstring evil = L"Evil <b>CPU</b> & \"Co\" 'x' </svg><script>alert(1)</script>";
  page.cpuName = evil;
  page.windows = evil;
  page.message = evil;
  page.wrongWord = report::WrongWord{0, 1, evil};
  page.events = {{L"00:10", evil, evil}};
  page.memory = {{1'000, 0.5, 10}};
  const std::string html = report::Html(page);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_EQ(Count(html, "<svg"), Count(html, "</svg>"));
  EXPECT_EQ(Count(html, "</svg>"), 4U) << "clock, coverage, GB/s, bits";
  EXPECT_GE(Count(html,
                  "Evil &lt;b&gt;CPU&lt;/b&gt; &amp; &quot;Co&quot; &#39;x&#39; "
                  "&lt;/svg&gt;&lt;script&gt;alert(1)&lt;/script&gt;"),
            5U);
}

TEST(ReportEscaping, KeepsEveryCharacterAsUtf8AndDropsWhatNoPageCanHold) {
  EXPECT_EQ(report::Escaped(L"Stößen ÄÖÜ €"), "Stößen ÄÖÜ €");
  // A pair of surrogates is one character.
  EXPECT_EQ(
      report::Escaped(std::wstring{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDD25)}),
      "\xF0\x9F\x94\xA5");
  EXPECT_EQ(report::Escaped(std::wstring{L'a', static_cast<wchar_t>(0xDC00), L'b'}),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(report::Escaped(std::wstring{L'a', L'\0', L'\x1B', L'\t', L'b'}), "a  \tb");
}

TEST(ReportPage, TheCoresTableHasARowPerCoreWithTheLogsClockAndItsState) {
  const std::string html = report::Html(TwoCores());
  const std::regex row(
      "<tr class=\"kern\"><td>(\\d+)</td><td>([\\d, ]+)</td><td>([\\d:]+)</td><td "
      "class=\"(\\w+)\">([^<]+)</td><td>([^<]*)</td><td>([^<]*)</td><td>([^<]*)</td><td>([^<]*)"
      "</td><td>(\\d+)</td></tr>");
  std::vector<std::smatch> rows;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), row); it != std::sregex_iterator();
       ++it) {
    rows.push_back(*it);
  }
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0][1], "0");
  EXPECT_EQ(rows[0][3], "01:00");
  EXPECT_EQ(rows[0][4], "ok");
  EXPECT_EQ(rows[0][5], "Beendet");
  EXPECT_EQ(rows[0][6], "4,71 GHz");
  EXPECT_EQ(rows[0][7], "4,52 GHz");
  EXPECT_EQ(rows[0][8], "14,3 GFLOP/s je CPU");
  EXPECT_EQ(rows[0][9], "");
  EXPECT_EQ(rows[1][4], "bad");
  EXPECT_EQ(rows[1][5], "Rechenfehler");
  EXPECT_EQ(rows[1][6], "4,60 GHz");
  EXPECT_EQ(rows[1][9], "00:21");
  EXPECT_EQ(rows[1][10], "2");
  // The run's verdict first, as a banner in its colour, before every
  // table; and its message, line by line.
  const auto banner = html.find(
      "<div class=\"urteil bad\" id=\"urteil\"><span class=\"bad\" "
      "id=\"ergebnis\">Rechenfehler</span><div class=\"zeile\">");
  EXPECT_NE(banner, std::string::npos);
  EXPECT_LT(banner, html.find("<table>"));
  EXPECT_NE(html.find("<span class=\"bad\">Rechenfehler</span>"), std::string::npos);
  EXPECT_NE(html.find("1 Kern mit Fehler.<br><br>Kern 1: falsch"), std::string::npos);
  EXPECT_NE(html.find("16,0 GB"), std::string::npos);
}

TEST(ReportClockPicture, ScalesToWholeHalfGigahertzAndTheRunsTime) {
  struct Case {
    std::vector<report::CoreClocks> clocks;
    std::optional<report::ClockScale> scale;
  };
  const Case cases[] = {
      {{{0, {{1'000, 4.12}, {2'000, 4.71}}}}, report::ClockScale{4.0, 5.0, 60'000}},
      {{{0, {{1'000, 4.5}}}, {1, {{125'000, 4.5}}}}, report::ClockScale{4.5, 5.0, 125'000}},
      {{{0, {{1'000, 3.0}, {2'000, 3.25}}, 200'000}}, report::ClockScale{3.0, 3.5, 200'000}},
      {{{0, {{1'000, std::nullopt}}}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto scale = report::ScaleOf(c.clocks);
    ASSERT_EQ(scale.has_value(), c.scale.has_value());
    if (!scale) continue;
    EXPECT_DOUBLE_EQ(scale->lowGhz, c.scale->lowGhz);
    EXPECT_DOUBLE_EQ(scale->highGhz, c.scale->highGhz);
    EXPECT_EQ(scale->runMs, c.scale->runMs);
  }
}

TEST(ReportClockPicture, DrawsEachCoreBrokenAtItsRestsAndMarksAFailureWhereItCame) {
  // 680 by 240: the plot runs from x 48 to 666 and y 10 (5 GHz) to 214
  // (4 GHz); the run lasts 120 s.
  const std::vector<report::CoreClocks> clocks = {
      {0, {{0, 5.0}, {60'000, 4.5}, {61'000, std::nullopt}, {90'000, 4.0}, {120'000, 4.0}}},
      {1, {{30'000, 4.25}}, 60'000}};
  const std::string svg = report::ClockPicture(clocks, 680, 240);
  const std::string core0 = svg.substr(svg.find("data-kern=\"0\""));
  EXPECT_EQ(
      core0.find("<polyline fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"1.5\" "
                 "points=\"48.0,10.0 357.0,112.0\"/><polyline fill=\"none\" stroke=\"#1f5fbf\" "
                 "stroke-width=\"1.5\" points=\"511.5,214.0 666.0,214.0\"/></g>"),
      1U + core0.find('>'))
      << core0.substr(0, 400);
  // Core 1's one reading a dot; its failure at 60 s, at that reading's height.
  EXPECT_NE(svg.find("<circle cx=\"202.5\" cy=\"163.0\" r=\"1.5\""), std::string::npos);
  EXPECT_NE(svg.find("<g class=\"fehler\" data-kern=\"1\"><line x1=\"357.0\" y1=\"10\" "
                     "x2=\"357.0\" y2=\"214.0\""),
            std::string::npos);
  EXPECT_NE(svg.find("<circle cx=\"357.0\" cy=\"163.0\" r=\"5\""), std::string::npos);
  // The grid at each half GHz, labelled German style; the minutes across.
  for (const char* label : {">4,0<", ">4,5<", ">5,0<", ">00:00<", ">01:00<", ">02:00<"}) {
    EXPECT_NE(svg.find(label), std::string::npos) << label;
  }
  EXPECT_TRUE(report::ClockPicture({{0, {{1'000, std::nullopt}}}}).empty());
}

TEST(ReportClockPicture, AnHourSecondBySecondKeepsItsDipButNotEveryReading) {
  // 3600 readings across 618 pixels: at most a first, two extremes and a
  // last in each, and the one second at 4 GHz still drawn.
  report::CoreClocks core{0, {}};
  for (std::uint32_t s = 1; s <= 3600; ++s) {
    core.points.push_back({s * 1000, s == 1800 ? 4.0 : 4.5});
  }
  const std::string svg = report::ClockPicture({core}, 680, 240);
  const auto begin = svg.find("points=\"");
  ASSERT_NE(begin, std::string::npos);
  const std::string points = svg.substr(begin + 8, svg.find('"', begin + 8) - begin - 8);
  EXPECT_LE(Count(points, " ") + 1, 4U * 619U);
  EXPECT_GE(Count(points, " ") + 1, 619U) << "a point in every column";
  EXPECT_EQ(Count(points, ",214.0"), 1U) << "the dip";
  EXPECT_EQ(points.substr(0, points.find(' ')), "48.2,10.0") << "the first reading";
  EXPECT_EQ(points.substr(points.rfind(' ') + 1), "666.0,10.0") << "the last";
}

TEST(ReportBitsPicture, MarksExactlyTheBitsThatDiffer) {
  const report::WrongWord word{0xFFFF'0000'0000'0000ULL,
                               0xFFFF'0000'0000'0000ULL ^ (1ULL << 12U) ^ (1ULL << 63U), L"CPU 5"};
  const std::string svg = report::BitsPicture(word);
  EXPECT_EQ(Count(svg, "class=\"anders\""), 4U) << "two bits in both rows";
  EXPECT_EQ(Count(svg, "class=\"gleich\""), 124U);
  // Bit 63 first: its cell at the left, bit 12's 51 cells on.
  EXPECT_NE(svg.find("class=\"anders\" x=\"64\" y=\"16\""), std::string::npos);
  EXPECT_NE(svg.find("class=\"anders\" x=\"523\" y=\"16\""), std::string::npos);
  report::Page page = TwoCores();
  page.wrongWord = word;
  EXPECT_NE(report::Html(page).find("CPU 5: 2 Bits anders (Bit 63, 12)"), std::string::npos);
}

}  // namespace

namespace {

TEST(ReportBook, PutsTheRunTogetherCoreByCoreAsItGoes) {
  report::Book book;
  book.page.cpuName = L"Quintarel Q9";
  runlog::Entry entry{{2026, 12, 17, 20, 3, 5, 60},         1, 1, false, L"", L"", {0, 1},
                      run::VectorLoad{vectorset::Set::Avx2}};
  book.Started(entry, report::ShownTime(entry.start));
  book.CoreBegan(0, {0}, 0);
  book.ClocksSeen(1'000, 4.7, std::nullopt);
  book.ClocksSeen(2'000, 4.71, std::nullopt);
  book.ClocksSeen(9'500, std::nullopt, std::nullopt);
  run::CoreEnd first{0, {0}, 0, L"Beendet", L"Takt 4,71 GHz (Median), niedrigster 4,52 GHz"};
  first.outcome = {0, std::nullopt, run::ClockSummary{4.71, 4.52}};
  first.figures = L"14,3 GFLOP/s je CPU";
  book.CoreEnded(first, 60'000);
  book.CoreBegan(1, {1}, 60'001);
  book.ClocksSeen(61'000, 4.6, std::nullopt);
  run::CoreEnd second{1, {1}, 60'001, L"Rechenfehler", L"falsch"};
  second.outcome = {1, run::RunFailure{L"Rechenfehler", L"falsch"}, std::nullopt};
  book.CoreEnded(second, 81'000);
  book.Ended({run::Verdict::ComputeError, L"Rechenfehler", L"Kern für Kern: …"},
             L"17.12.2026 20:04:26", 81'000);

  const report::Page& page = book.page;
  EXPECT_EQ(page.cpuName, L"Quintarel Q9") << "the PC's facts stay";
  EXPECT_EQ(page.way, L"Kern für Kern, AVX2: 0, 1");
  EXPECT_EQ(page.start, L"17.12.2026 20:03:05");
  EXPECT_EQ(page.state, L"Rechenfehler");
  ASSERT_EQ(page.rows.size(), 2U);
  EXPECT_EQ(page.rows[0].underLoadMs, 60'000U);
  EXPECT_EQ(page.rows[0].medianGhz, 4.71);
  EXPECT_FALSE(page.rows[0].firstErrorMs);
  EXPECT_EQ(page.rows[0].figures, L"14,3 GFLOP/s je CPU");
  EXPECT_EQ(page.rows[1].underLoadMs, 20'999U);
  EXPECT_EQ(page.rows[1].firstErrorMs, 81'000U);
  ASSERT_EQ(page.clocks.size(), 2U);
  EXPECT_EQ(page.clocks[0].points.size(), 3U);
  EXPECT_FALSE(page.clocks[0].points[2].ghz) << "the rest, a gap";
  EXPECT_EQ(page.clocks[1].points.size(), 1U);
  EXPECT_EQ(page.clocks[1].failedAtMs, 81'000U);

  // A new run starts a new page; on every CPU with a line and a row per
  // core, their mean not drawn.
  runlog::Entry every{{2026, 12, 17, 21, 0, 0, 60}, 1, 4, true, L"", L""};
  book.Started(every, L"17.12.2026 21:00:00");
  book.ClocksSeen(1'000, 4.5, std::vector<run::CoreClockNow>{{0, 4.5}, {1, std::nullopt}});
  book.ClocksSeen(2'000, std::nullopt, std::vector<run::CoreClockNow>{{0, 4.4}, {1, 4.6}});
  run::CoreEnd held{0, {0, 1}, 0, L"ohne Fehler", {}};
  held.outcome = {0, std::nullopt, run::ClockSummary{4.45, 4.4}};
  held.figures = L"14,3 GFLOP/s je CPU";
  run::CoreEnd failing{1, {2, 3}, 0, L"Fehler", {}};
  failing.outcome = {1, run::RunFailure{L"Fehler", L"gehalten"}, run::ClockSummary{4.6, 4.6}};
  const std::vector<run::CoreEnd> cores{held, failing};
  book.Ended({run::Verdict::Failed, L"Fehler", L"gehalten"}, L"17.12.2026 21:00:30", 30'000, true,
             cores);
  // Told again, as a late look does: the rows stay one per core.
  book.Ended({run::Verdict::Failed, L"Fehler", L"gehalten"}, L"17.12.2026 21:00:30", 30'000, true,
             cores);
  EXPECT_EQ(book.page.way, L"Alle CPUs (4)");
  ASSERT_EQ(book.page.rows.size(), 2U);
  EXPECT_EQ(book.page.rows[0].state, L"ohne Fehler");
  EXPECT_EQ(book.page.rows[0].cpus, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(book.page.rows[0].underLoadMs, 30'000U);
  EXPECT_EQ(book.page.rows[0].medianGhz, 4.45);
  EXPECT_EQ(book.page.rows[0].figures, L"14,3 GFLOP/s je CPU");
  EXPECT_FALSE(book.page.rows[0].firstErrorMs);
  EXPECT_EQ(book.page.rows[1].state, L"Fehler");
  EXPECT_EQ(book.page.rows[1].firstErrorMs, 30'000U);
  ASSERT_EQ(book.page.clocks.size(), 2U);
  EXPECT_EQ(book.page.clocks[0].core, 0U);
  EXPECT_EQ(book.page.clocks[0].points.size(), 2U);
  EXPECT_FALSE(book.page.clocks[0].failedAtMs) << "only the failing core's line is marked";
  EXPECT_EQ(book.page.clocks[1].core, 1U);
  EXPECT_FALSE(book.page.clocks[1].points[0].ghz);
  EXPECT_EQ(book.page.clocks[1].failedAtMs, 30'000U);

  // One or two CPUs: one line, marked where the run failed.
  runlog::Entry two{{2026, 12, 17, 22, 0, 0, 60}, 1, 2, false, L"", L""};
  book.Started(two, L"17.12.2026 22:00:00");
  book.ClocksSeen(1'000, 4.5, std::vector<run::CoreClockNow>{{0, 4.5}});
  book.Ended({run::Verdict::Failed, L"Fehler", L"gehalten"}, L"17.12.2026 22:00:30", 30'000);
  EXPECT_TRUE(book.page.rows.empty());
  ASSERT_EQ(book.page.clocks.size(), 1U);
  EXPECT_EQ(book.page.clocks[0].name, L"Takt");
  EXPECT_EQ(book.page.clocks[0].points.size(), 1U);
  EXPECT_EQ(book.page.clocks[0].failedAtMs, 30'000U);
}

TEST(ReportBook, KeepsTheMemorysSeriesItsWrongWordAndEachCoresHardwareEvents) {
  report::Book book;
  const runlog::Entry entry{{2026, 12, 17, 20, 3, 5, 60}, 1, 1, false, L"", L"", {0, 1}};
  book.Started(entry, L"17.12.2026 20:03:05");
  book.LoadTold(1'000, run::MemorySecond{12.5, 4.5});
  book.LoadTold(2'000, run::MemorySecond{25.0, 4.6});
  book.LoadTold(2'500, run::WrongWordFound{0xFF, 0xFB, L"vorlakm.exe auf CPU 2"});
  book.LoadTold(3'000, run::WrongWordFound{0x1, 0x0, L"a later one"});
  // On core 1 while core 0 is under test, and on core 1 after its own turn.
  book.CoreBegan(0, {0}, 0);
  book.HardwareEventSeen(5'000,
                         {L"WHEA 19 (korrigiert) auf CPU 1 (Kern 1)", 19, 1U, 1U, L"gezählt"});
  book.CoreEnded({0, {0}, 0, L"Beendet", L""}, 60'000);
  book.CoreBegan(1, {1}, 60'001);
  book.CoreEnded({1, {1}, 60'001, L"Beendet", L""}, 120'000);
  book.HardwareEventSeen(125'000, {L"WHEA 19 (korrigiert) auf CPU 1 (Kern 1)", 19, 1U, 1U,
                                   L"Kern 1 fehlerhaft", true});
  book.HardwareEventSeen(126'000, {L"WHEA 17", 17, std::nullopt, std::nullopt, L"gezählt"});
  book.Ended({run::Verdict::Failed, L"Fehler", L""}, L"17.12.2026 20:05:10", 126'000, false);

  const report::Page& page = book.page;
  ASSERT_EQ(page.memory.size(), 2U);
  EXPECT_EQ(page.memory[1].coverage, 25.0);
  EXPECT_EQ(page.memory[1].gigabytesPerSecond, 4.6);
  ASSERT_TRUE(page.wrongWord.has_value());
  EXPECT_EQ(page.wrongWord->where, L"vorlakm.exe auf CPU 2") << "the first, which failed the run";
  ASSERT_EQ(page.rows.size(), 2U);
  EXPECT_EQ(page.rows[0].hardwareErrors, 0U);
  EXPECT_EQ(page.rows[1].hardwareErrors, 2U) << "one before its turn, one read after it";
  ASSERT_EQ(page.events.size(), 3U);
  EXPECT_EQ(page.events[1].when, L"02:05");
  EXPECT_EQ(page.events[1].effect, L"Kern 1 fehlerhaft");
  EXPECT_FALSE(page.eventsWatched);
}

TEST(ReportBook, NamesTheFileAfterTheRunsStartAndWritesTimesGermanStyle) {
  const runlog::LocalTime start{2026, 1, 7, 9, 3, 5, 60};
  EXPECT_EQ(report::FileName(start), L"2026-01-07 09-03-05.html");
  EXPECT_EQ(report::ShownTime(start), L"07.01.2026 09:03:05");
  EXPECT_EQ(report::WayOf({start, 5, 1, false, L"", L""}), L"Eine CPU");
  EXPECT_EQ(report::WayOf({start, 5, 2, false, L"", L""}), L"Zwei CPUs");
  // Only a page is opened from the window, whatever /bericht named.
  for (const auto& [name, page] : {std::pair{L"C:\\B\\2026-01-07 09-03-05.html", true},
                                   {L"bericht.HTM", true},
                                   {L"bericht.html.exe", false},
                                   {L"C:\\x.html\\bericht", false},
                                   {L"bericht", false},
                                   {L"bericht.cmd", false}}) {
    EXPECT_EQ(report::IsPageName(name), page);
  }
}

TEST(ReportBook, ARunThatNeverEndedGetsItsPageFromItsRecord) {
  // Core by core, cut off in core 5's turn after cores 0 to 4, core 3 failed.
  runrecord::Read read;
  read.recognized = true;
  read.start = runlog::LocalTime{2026, 12, 17, 20, 3, 5, 0};
  read.mode = run::LoadMode::CoreByCore;
  read.minutes = 2;
  read.cpus = 1;
  read.cores = {0, 1, 2, 3, 4, 5, 6, 7};
  read.core = 5;
  read.seenMs = 10 * 60'000 + 20'000;
  for (std::uint32_t core = 0; core < 5; ++core) {
    run::CoreOutcome outcome{core, std::nullopt, run::ClockSummary{4.1, 3.9}};
    if (core == 3) outcome.failure = run::RunFailure{L"Rechenfehler", L"falsch"};
    read.done.push_back(outcome);
  }
  report::Page pc;
  pc.cpuName = L"Prozessor X";
  pc.cores = 8;

  const report::Page page = report::InterruptedPage(read, L"Der Lauf endete nicht.", pc);
  EXPECT_EQ(page.way, L"Kern für Kern: 0-7");
  EXPECT_EQ(page.start, L"17.12.2026 20:03:05");
  EXPECT_EQ(page.end, L"nicht erlebt, zuletzt gesehen nach 10:20");
  EXPECT_EQ(page.state, L"Unterbrochen");
  EXPECT_EQ(page.message, L"Der Lauf endete nicht.");
  EXPECT_EQ(page.cpuName, L"Prozessor X");
  ASSERT_EQ(page.rows.size(), 5U);
  EXPECT_EQ(page.rows[3].state, L"Rechenfehler");
  EXPECT_EQ(page.rows[4].state, L"Beendet");
  EXPECT_EQ(page.rows[4].medianGhz, 4.1);
  EXPECT_TRUE(page.clocks.empty()) << "its record keeps no clock to draw";

  const std::string html = report::Html(page);
  EXPECT_NE(html.find("Unterbrochen"), std::string::npos);
  EXPECT_EQ(Count(html, "<tr class=\"kern\">"), 5U);
  EXPECT_EQ(html.find("<svg"), std::string::npos);
  EXPECT_EQ(html.find("Keine."), std::string::npos) << "its events were never read";
}

}  // namespace

namespace {

TEST(ReportPage, EveryLoadHasItsFigureInTheLoadColumnTheLightLoadItsCheckedPasses) {
  report::Page page = TwoCores();
  page.rows[0].values = {{"passesPerSecond", 15.0}, {"gflopsPerCpu", 14.3}};
  page.rows[1].values = {{"passesPerSecond", 7'155'513.3}};
  page.machine.firmware.boardMaker = L"Borealis <Boards>";
  page.machine.firmware.boardProduct = L"X870";
  page.history = L"Verlauf.html";
  const std::string html = report::Html(page);
  EXPECT_NE(html.find("<td>14,3 GFLOP/s je CPU</td>"), std::string::npos) << "its own text stays";
  EXPECT_NE(html.find("<td>7,16 Mio. geprüfte Durchgänge/s je CPU</td>"), std::string::npos);
  EXPECT_NE(html.find("<tr><th>Mainboard</th><td>Borealis &lt;Boards&gt; X870</td></tr>"),
            std::string::npos);
  EXPECT_EQ(html.find("<th>BIOS</th>"), std::string::npos) << "none named, no row";
  EXPECT_NE(html.find("<a id=\"verlauf\" href=\"Verlauf.html\">"), std::string::npos);
  page.history.clear();
  EXPECT_EQ(report::Html(page).find("id=\"verlauf\""), std::string::npos);
}

}  // namespace

namespace {

TEST(ReportPage, WrongWordsCountedDrawTheirBitsByLaneAndListTheFirstInFull) {
  report::Book book;
  runlog::Entry entry{{2026, 12, 17, 20, 3, 5, 60},
                      1,
                      4,
                      true,
                      L"",
                      L"",
                      {},
                      run::MemoryLoad{vectorset::Set::Avx2, 8ULL << 30}};
  book.Started(entry, L"17.12.2026 20:03:05");
  run::WrongWordsCounted counted;
  counted.errors.Add(0, std::uint64_t{1} << 17, std::uint64_t{1} << 17,
                     memorypattern::Pattern::Random);
  counted.errors.Add(0, (std::uint64_t{1} << 17) | (std::uint64_t{1} << 63), 0,
                     memorypattern::Pattern::Hold);
  counted.first.push_back({{3'446'711'296ULL, 0, std::uint64_t{1} << 17, std::uint64_t{1} << 17,
                            memorypattern::Pattern::Random, 6, 65'000},
                           L"vorlakm.exe <AVX2> auf CPU 2",
                           2});
  book.LoadTold(66'000, counted);
  const std::string html = report::Html(book.page);
  EXPECT_NE(html.find("<p id=\"anzahl\">2 falsche Wörter: 1 erneut gelesen richtig (falsch "
                      "gelesen), 1 falsch gespeichert.</p>"),
            std::string::npos);
  EXPECT_NE(html.find("data-bit=\"17\" data-anzahl=\"2\""), std::string::npos);
  EXPECT_NE(html.find("data-bit=\"63\" data-anzahl=\"1\""), std::string::npos);
  EXPECT_EQ(html.find("data-bit=\"16\""), std::string::npos) << "no bar where none was wrong";
  EXPECT_NE(html.find(">Spur 2: 2</text>"), std::string::npos);
  EXPECT_NE(html.find(">Spur 7: 1</text>"), std::string::npos);
  EXPECT_NE(html.find(">Spur 0: 0</text>"), std::string::npos);
  EXPECT_NE(html.find("<tr class=\"wort\"><td>01:05</td><td>vorlakm.exe &lt;AVX2&gt; auf CPU "
                      "2</td><td>3,21 GB</td><td>0x0000000000000000</td><td>0x0000000000020000"),
            std::string::npos);
  // The first of them is the page's wrong word, with its 64 bits.
  ASSERT_TRUE(book.page.wrongWord.has_value());
  EXPECT_EQ(book.page.wrongWord->read, std::uint64_t{1} << 17);
}

}  // namespace
