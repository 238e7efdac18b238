// The user's note on a run (/notiz): taken from the command line, written
// into the log's line as a quoted field that no spreadsheet runs as a
// formula, kept in the record of a run in progress and read back from it
// (so a run the PC cut off keeps it), and shown escaped on the report page.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"
#include "report_book.h"
#include "report_page.h"
#include "run_log.h"
#include "run_record.h"
#include "utf8.h"

namespace {

TEST(NoteOption, TheNoteIsTakenAsGivenAndAnEmptyOrSecondOneRefused) {
  const auto taken = options::Parse({L"/notiz:Kurvenversatz -10 auf Kern 3", L"/kerne"});
  ASSERT_TRUE(std::holds_alternative<options::Options>(taken));
  EXPECT_EQ(std::get<options::Options>(taken).note, L"Kurvenversatz -10 auf Kern 3");
  EXPECT_EQ(std::get<options::Options>(options::Parse({L"/kerne"})).note, std::nullopt);
  for (const auto& [args, expected] :
       std::vector<std::pair<std::vector<std::wstring>, std::wstring>>{
           {{L"/notiz:"}, L"/notiz braucht hinter dem Doppelpunkt den Text der Notiz"},
           {{L"/notiz"}, L"/notiz braucht hinter dem Doppelpunkt den Text der Notiz"},
           {{L"/notiz:a", L"-NOTIZ:b"}, L"mehrfach angegeben"}}) {
    const auto refused = options::Parse(args);
    ASSERT_TRUE(std::holds_alternative<options::Refusal>(refused)) << Utf8(args[0]);
    EXPECT_NE(std::get<options::Refusal>(refused).message.find(expected), std::wstring::npos)
        << Utf8(std::get<options::Refusal>(refused).message);
  }
}

TEST(NoteLog, TheNoteIsTheLinesQuotedSixthFieldAndNeverAFormula) {
  const runlog::LocalTime start{2026, 12, 17, 9, 5, 7, 60};
  runlog::Entry entry{start, 10, 2, false, L"Beendet", L"", {}};
  const std::wstring without = runlog::Line(entry);
  EXPECT_EQ(without, L"2026-12-17T09:05:07+01:00;10;2;Beendet;\r\n") << "no note, no field";
  struct Case {
    std::wstring note;
    std::wstring field;
  };
  const Case cases[] = {
      {L"Kurve -10 auf Kern 3", L"\"Kurve -10 auf Kern 3\""},
      {L"=HYPERLINK(\"x\")", L"\"'=HYPERLINK(\"\"x\"\")\""},
      {L"+1", L"\"'+1\""},
      {L"-10 mV", L"\"'-10 mV\""},
      {L"@SUM(A1)", L"\"'@SUM(A1)\""},
      {L"a; b", L"\"a; b\""},
      {L"Zeile 1\r\nZeile 2", L"\"Zeile 1 Zeile 2\""},
  };
  for (const Case& c : cases) {
    entry.note = c.note;
    EXPECT_EQ(runlog::Line(entry), without.substr(0, without.size() - 2) + L";" + c.field + L"\r\n")
        << Utf8(c.note);
  }
}

TEST(NoteRecord, ARunsRecordKeepsItsNoteAndARunCutOffTellsItInItsLineAndPage) {
  runrecord::Record record;
  record.start = {2026, 12, 17, 9, 5, 7, 60};
  record.mode = run::LoadMode::CoreByCore;
  record.minutes = 10;
  record.cpus = 1;
  record.cores = {0, 1};
  record.note = L"VCore −10 mV\nLLC 3, Pfad C:\\x";
  record.resultFile = L"\\\\server\\Ergebnisse\\PC 7\nneu.json";
  const auto read = runrecord::Parse(runrecord::Text(record));
  EXPECT_EQ(read.note, record.note);
  EXPECT_EQ(read.resultFile, record.resultFile) << "where its result goes after a crash";
  EXPECT_EQ(runrecord::LogEntry(read).note, record.note);
  const auto line = runlog::Line(runrecord::LogEntry(read));
  EXPECT_NE(line.find(L";\"VCore −10 mV LLC 3, Pfad C:\\x\"\r\n"), std::wstring::npos)
      << Utf8(line);
  const auto page = report::InterruptedPage(read, L"Der Lauf endete nicht.", report::Page{});
  EXPECT_EQ(page.note, record.note);
  EXPECT_EQ(runrecord::Parse(runrecord::Text(runrecord::Record{})).note, L"");
  EXPECT_EQ(runrecord::Parse(runrecord::Text(runrecord::Record{})).resultFile, L"");
}

TEST(NotePage, ThePageShowsTheNoteEscapedWithItsLineBreaks) {
  report::Book book;
  runlog::Entry entry{{2026, 12, 17, 9, 5, 7, 60}, 1, 1, false, L"", L"", {}};
  entry.note = L"<b>Kurve</b> & \"Takt\"\nzweite Zeile";
  book.Started(entry, L"17.12.2026 09:05:07");
  const std::string html = report::Html(book.page);
  EXPECT_NE(html.find("<tr><th>Notiz</th><td>&lt;b&gt;Kurve&lt;/b&gt; &amp; &quot;Takt&quot;<br>"
                      "zweite Zeile</td></tr>"),
            std::string::npos);
  // And in the verdict's banner, at the top.
  EXPECT_NE(html.find("<div class=\"zeile\">Notiz: &lt;b&gt;Kurve&lt;/b&gt; &amp; "
                      "&quot;Takt&quot;<br>zweite Zeile</div></div>"),
            std::string::npos);
  entry.note.clear();
  book.Started(entry, L"17.12.2026 09:05:07");
  EXPECT_EQ(report::Html(book.page).find("Notiz"), std::string::npos);
}

}  // namespace
