#include "run_log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RunLog, IsoTimeCarriesTheOffsetFromUtc) {
  struct Case {
    runlog::LocalTime time;
    std::wstring iso;
  };
  const Case cases[] = {
      {{2026, 12, 15, 22, 41, 5, 60}, L"2026-12-15T22:41:05+01:00"},
      {{2026, 7, 1, 8, 0, 0, 120}, L"2026-07-01T08:00:00+02:00"},
      {{2027, 1, 2, 3, 4, 5, 0}, L"2027-01-02T03:04:05+00:00"},
      {{2026, 3, 9, 23, 59, 59, -300}, L"2026-03-09T23:59:59-05:00"},
      {{2026, 4, 1, 12, 30, 0, 330}, L"2026-04-01T12:30:00+05:30"},   // India
      {{2026, 4, 1, 12, 30, 0, -210}, L"2026-04-01T12:30:00-03:30"},  // Newfoundland
  };
  for (const auto& c : cases) EXPECT_EQ(runlog::IsoTime(c.time), c.iso);
}

TEST(RunLog, ALineHoldsTheRunsFieldsInOrder) {
  const runlog::LocalTime start{2026, 12, 15, 9, 5, 7, 60};
  struct Case {
    runlog::Entry entry;
    std::wstring line;
  };
  const Case cases[] = {
      {{start, 30, 1, false, L"Beendet", L""}, L"2026-12-15T09:05:07+01:00;30;1;Beendet;\r\n"},
      {{start, 5, 2, false, L"Abgebrochen", L""},
       L"2026-12-15T09:05:07+01:00;5;2;Abgebrochen;\r\n"},
      {{start, 60, 16, true, L"Beendet", L""},
       L"2026-12-15T09:05:07+01:00;60;16 (alle);Beendet;\r\n"},
      // A message's paragraphs become one line.
      {{start, 1, 1, false, L"Rechenfehler",
        L"vorlak1.exe hat falsch gerechnet.\n\nDer Prozessor…"},
       L"2026-12-15T09:05:07+01:00;1;1;Rechenfehler;vorlak1.exe hat falsch gerechnet. Der "
       L"Prozessor…\r\n"},
      {{start, 1, 1, false, L"Fehler", L"Zeile eins\r\nZeile zwei\r\n"},
       L"2026-12-15T09:05:07+01:00;1;1;Fehler;Zeile eins Zeile zwei\r\n"},
      // Core by core: the cores in the order tested, runs in a row shortened.
      {{start, 10, 1, false, L"Beendet", L"", {0, 1, 2, 3, 4, 5, 6, 7}},
       L"2026-12-15T09:05:07+01:00;10;Kern für Kern: 0-7;Beendet;\r\n"},
      {{start, 10, 2, false, L"Beendet", L"", {3, 5, 0, 1, 2, 4}},
       L"2026-12-15T09:05:07+01:00;10;Kern für Kern mit Hyper-Threading: 3, 5, 0-2, 4;Beendet;"
       L"\r\n"},
      {{start, 1, 1, false, L"Beendet", L"", {5, 5, 5, 0, 1}},
       L"2026-12-15T09:05:07+01:00;1;Kern für Kern: 5, 5, 5, 0, 1;Beendet;\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(runlog::Line(c.entry), c.line);
  EXPECT_EQ(runlog::Header(), L"Start;Minuten;CPUs;Ergebnis;Meldung\r\n");
}

// Read back as a spreadsheet reads it: semicolons split fields, except
// inside quotes, where a doubled quote is one.
std::vector<std::wstring> SplitFields(std::wstring_view line) {
  std::vector<std::wstring> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const wchar_t c = line[i];
    if (quoted && c == L'"' && i + 1 < line.size() && line[i + 1] == L'"') {
      fields.back() += L'"';
      ++i;
    } else if (c == L'"') {
      quoted = !quoted;
    } else if (c == L';' && !quoted) {
      fields.emplace_back();
    } else if (c != L'\r' && c != L'\n') {
      fields.back() += c;
    }
  }
  return fields;
}

TEST(RunLog, AMessageWithSemicolonsOrQuotesStaysOneField) {
  for (const std::wstring message :
       {L"a; b; c", L"Die Datei \"x.exe\" fehlt", L"\"", L";", L"\"; \"\";", L"ohne beides"}) {
    const runlog::Entry entry{{2026, 1, 1, 0, 0, 0, 0}, 1, 1, false, L"Fehler", message};
    const std::wstring line = runlog::Line(entry);
    const auto fields = SplitFields(line);
    ASSERT_EQ(fields.size(), 5U) << line.size();
    EXPECT_EQ(fields[4], message);
    EXPECT_EQ(fields[3], L"Fehler");
    EXPECT_EQ(line.find(L'\n'), line.size() - 1) << "one line";
  }
}

TEST(RunLog, AVectorRunsCpusFieldNamesTheWayAndTheSet) {
  const runlog::LocalTime start{2026, 12, 15, 9, 5, 7, 60};
  const run::Load avx512 = run::VectorLoad{vectorset::Set::Avx512};
  const run::Load avx2 = run::VectorLoad{vectorset::Set::Avx2};
  const run::Load fftAvx2 = run::FftLoad{vectorset::Set::Avx2};
  struct Case {
    runlog::Entry entry;
    std::wstring cpus;
  };
  const Case cases[] = {
      {{start, 30, 16, true, L"Beendet", L"", {}, avx512}, L"Alle CPUs, AVX-512: 0-15"},
      {{start, 30, 2, true, L"Beendet", L"", {}, avx512}, L"Alle CPUs, AVX-512: 0, 1"},
      {{start, 30, 16, true, L"Beendet", L"", {}, run::MemoryLoad{{}, 19'968ULL << 20}},
       L"Arbeitsspeicher 19,5 GB: 0-15"},
      {{start,
        30,
        16,
        true,
        L"Beendet",
        L"",
        {},
        run::MemoryLoad{vectorset::Set::Avx2, 19'968ULL << 20}},
       L"Arbeitsspeicher 19,5 GB, AVX2: 0-15"},
      {{start, 10, 1, false, L"Beendet", L"", {0, 1, 2, 3, 4, 5, 6, 7}, avx2},
       L"Kern für Kern, AVX2: 0-7"},
      {{start, 10, 2, false, L"Beendet", L"", {3, 5, 0}, avx2},
       L"Kern für Kern mit Hyper-Threading, AVX2: 3, 5, 0"},
      {{start, 10, 1, false, L"Beendet", L"", {0, 1, 2, 3}, {}, {}, {}, true},
       L"Kern für Kern, Last ringsum: 0-3"},
      {{start, 10, 2, false, L"Beendet", L"", {3, 5}, fftAvx2, {}, {}, true},
       L"Kern für Kern mit Hyper-Threading, FFT (AVX2), Last ringsum: 3, 5"},
      {{start, 10, 1, false, L"Beendet", L"", {}, avx2, 3, {6}, true},
       L"Kern 3 (CPU 6), AVX2, Last ringsum"},
      {{start, 10, 1, false, L"Beendet", L"", {}, {}, 3, {6, 7}, true},
       L"Kern 3 (CPU 6, 7), Last ringsum"},
      {{start, 5, 1, false, L"Beendet", L"", {}, run::VectorLoad{vectorset::Set::Sse2}},
       L"Eine CPU, SSE2"},
      {{start, 5, 2, false, L"Beendet", L"", {}, run::VectorLoad{vectorset::Set::Avx}},
       L"Zwei CPUs, AVX"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runlog::Line(c.entry), L"2026-12-15T09:05:07+01:00;" +
                                         std::to_wstring(c.entry.minutes) + L";" + c.cpus +
                                         L";Beendet;\r\n");
  }
}

}  // namespace
