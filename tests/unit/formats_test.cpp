// The JSON text of a run's result: texts from outside escaped so that no
// note, CPU name or path can break the file or a page it sits in, numbers
// in the C locale's form whatever the user's, nothing given as null; JSON
// read back strictly, as the history reads results it did not write; and
// the PC's identity from SMBIOS tables as firmware writes them, with
// strings missing, blank or out of range, and tables cut short.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "json_read.h"
#include "json_text.h"
#include "processor_key.h"
#include "smbios.h"

namespace {

TEST(JsonText, EveryTextFromOutsideIsEscapedAndEveryNumberReadsBack) {
  struct Case {
    std::wstring text;
    std::string json;
  };
  const Case cases[] = {
      {L"", "\"\""},
      {L"Kurvenversatz −10 auf Kern 3",
       "\"Kurvenversatz \xE2\x88\x92"
       "10 auf Kern 3\""},
      {L"a \"b\" \\c", "\"a \\\"b\\\" \\\\c\""},
      {L"Zeile 1\nZeile 2\r\tEnde", "\"Zeile 1\\nZeile 2\\r\\tEnde\""},
      {std::wstring(L"\x01\x1F") + L"x", "\"\\u0001\\u001Fx\""},
      {L"</script><b>", "\"<\\/script><b>\""},
      {L"a/b", "\"a/b\""},
      {L"\x2028\x2029", "\"\\u2028\\u2029\""},
      {L"C:\\Calorix III\\Berichte", "\"C:\\\\Calorix III\\\\Berichte\""},
      {L"Straße, Größe",
       "\"Stra\xC3\x9F"
       "e, Gr\xC3\xB6\xC3\x9F"
       "e\""},
      {std::wstring(1, static_cast<wchar_t>(0xD800)) + L"x", "\"\xEF\xBF\xBDx\""},
  };
  for (const Case& c : cases) EXPECT_EQ(json::Quoted(c.text), c.json);
  if constexpr (sizeof(wchar_t) == 2) {
    // A pair of surrogates is one character, four bytes in UTF-8.
    const std::wstring pair = {static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};
    EXPECT_EQ(json::Quoted(pair), "\"\xF0\x9F\x98\x80\"");
  }

  EXPECT_EQ(json::Number(4.12), "4.12");
  EXPECT_EQ(json::Number(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(json::Number(-3), "-3");
  EXPECT_EQ(json::Number(std::numeric_limits<double>::quiet_NaN()), "null");
  EXPECT_EQ(json::Number(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(json::Unsigned(18'446'744'073'709'551'615ULL), "18446744073709551615");
  EXPECT_EQ(json::Integer(-7), "-7");

  json::Object inner;
  inner.Integer("core", 3).Text("verdict", L"passed");
  json::Object outer;
  outer.Text("format", L"calorix3-ergebnis")
      .Integer("version", 1)
      .TextOrNull("note", std::nullopt)
      .Number("clockMedianGHz", 4.7)
      .Number("clockLowestGHz", std::nullopt)
      .Bool("around", false)
      .Raw("cores", json::Array({inner.Text(), json::Object().Text()}));
  EXPECT_EQ(outer.Text(),
            "{\"format\":\"calorix3-ergebnis\",\"version\":1,\"note\":null,\"clockMedianGHz\":4.7,"
            "\"clockLowestGHz\":null,\"around\":false,\"cores\":[{\"core\":3,\"verdict\":"
            "\"passed\"},{}]}");
  EXPECT_EQ(inner.Text(2), "{\n  \"core\": 3,\n  \"verdict\": \"passed\"\n}");
}

TEST(JsonRead, WhatIsWrittenReadsBackAndWhatIsNotJsonIsRefused) {
  // Every text the writer escapes reads back as it was.
  for (const std::wstring& text :
       {std::wstring(L"Kurve \"−10\" auf Kern 3\n\t</b>\x2028"), std::wstring(L"\x01"),
        std::wstring(L"C:\\Berichte\\a.json"), std::wstring()}) {
    const auto read = json::Parse(json::Quoted(text));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Text(), text);
  }
  const auto read = json::Parse(
      " {\"a\": [1, -2.5e3, true, null, {\"b\": \"\\u00e4\\ud83d\\ude00\\udc00\"}], \"c\": 0}\r\n");
  ASSERT_TRUE(read);
  const json::Items* items = read->Find("a")->Array();
  ASSERT_TRUE(items != nullptr && items->size() == 5);
  EXPECT_EQ((*items)[1].Number(), -2500.0);
  EXPECT_EQ((*items)[2].Bool(), true);
  EXPECT_TRUE(std::holds_alternative<std::nullptr_t>((*items)[3].data));
  const std::wstring b = (*items)[4].Find("b")->Text().value();
  EXPECT_EQ(b.front(), L'\xE4');
  EXPECT_EQ(b.back(), static_cast<wchar_t>(0xFFFD));  // a lone low surrogate
  EXPECT_EQ(b.size(), sizeof(wchar_t) == 2 ? 4U : 3U);
  EXPECT_EQ(read->Find("c")->Number(), 0.0);
  EXPECT_EQ(read->Find("d"), nullptr);
  EXPECT_EQ(read->Find("c")->Text(), std::nullopt);
  // Malformed UTF-8 in a string is U+FFFD, not a refusal.
  EXPECT_EQ(json::Parse("\"a\xC3(\"")->Text(), std::wstring(L"a\xFFFD("));

  std::string deep(json::kDeepest + 1, '[');
  deep += std::string(json::kDeepest + 1, ']');
  for (const std::string& broken :
       {std::string(), std::string("{"), std::string("{\"a\":1,}"), std::string("[1 2]"),
        std::string("01"), std::string("1."), std::string("-"), std::string("nul"),
        std::string("\"a\nb\""), std::string("\"\\x\""), std::string("\"\\u12\""),
        std::string("{\"a\" 1}"), std::string("[1] [2]"), std::string("// x\n1"), deep,
        std::string("{\"format\": \"calorix3-ergebnis\", \"version\": 1")}) {
    EXPECT_FALSE(json::Parse(broken)) << broken;
  }
  EXPECT_TRUE(json::Parse(std::string(json::kDeepest, '[') + std::string(json::kDeepest, ']')));
}

// A structure: its type, its formatted bytes after the four of the head,
// and its strings.
std::vector<std::uint8_t> Structure(std::uint8_t type, std::vector<std::uint8_t> fields,
                                    const std::vector<std::string>& strings) {
  std::vector<std::uint8_t> bytes = {type, static_cast<std::uint8_t>(4 + fields.size()), 0x34,
                                     0x12};
  bytes.insert(bytes.end(), fields.begin(), fields.end());
  for (const auto& text : strings) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
  }
  if (strings.empty()) bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

// The head GetSystemFirmwareTable puts before the table, and the table.
std::vector<std::uint8_t> Raw(const std::vector<std::vector<std::uint8_t>>& structures,
                              std::size_t claimed = 0) {
  std::vector<std::uint8_t> table;
  for (const auto& s : structures) table.insert(table.end(), s.begin(), s.end());
  const auto length = static_cast<std::uint32_t>(claimed > 0 ? claimed : table.size());
  std::vector<std::uint8_t> raw = {0,
                                   3,
                                   4,
                                   0,
                                   static_cast<std::uint8_t>(length),
                                   static_cast<std::uint8_t>(length >> 8),
                                   static_cast<std::uint8_t>(length >> 16),
                                   static_cast<std::uint8_t>(length >> 24)};
  raw.insert(raw.end(), table.begin(), table.end());
  return raw;
}

// BIOS: vendor 1, version 2, segment, release date 3, ROM size, ...
std::vector<std::uint8_t> Bios() {
  return Structure(0, {1, 2, 0x00, 0xF0, 3, 0x7F}, {"American Firmware", "F12 ", "07/14/2026"});
}
// System: maker 1, product 2, version 3, serial 4.
std::vector<std::uint8_t> System() {
  return Structure(1, {1, 2, 3, 4}, {"Quintarel", "Tower 7", "1.0", "QX-0042"});
}
// Board: maker 1, product 2, version 0 (none), serial 3 blank.
std::vector<std::uint8_t> Board() {
  return Structure(2, {1, 2, 0, 3}, {"Borealis Boards", "X870-E \xC4gir", "   "});
}
std::vector<std::uint8_t> End() { return Structure(127, {}, {}); }

TEST(Smbios, TheBiosSystemAndBoardAreReadAsTheFirmwareGivesThemNothingGuessed) {
  const auto read = smbios::Parse(Raw({Bios(), System(), Board(), End()}));
  EXPECT_EQ(read.biosVendor, L"American Firmware");
  EXPECT_EQ(read.biosVersion, L"F12") << "blanks around a string dropped";
  EXPECT_EQ(read.biosDate, L"07/14/2026");
  EXPECT_EQ(read.systemMaker, L"Quintarel");
  EXPECT_EQ(read.systemProduct, L"Tower 7");
  EXPECT_EQ(read.systemSerial, L"QX-0042");
  EXPECT_EQ(read.boardMaker, L"Borealis Boards");
  EXPECT_EQ(read.boardProduct, L"X870-E \x00C4gir") << "bytes above 127 read as Latin-1";
  EXPECT_EQ(read.boardSerial, std::nullopt) << "blanks alone are no serial";

  // A string number past the strings, or a field the structure is too
  // short to have, is none; a second board does not replace the first.
  const auto odd =
      smbios::Parse(Raw({Structure(0, {1, 9}, {"Only vendor"}), Structure(1, {1}, {"Maker alone"}),
                         Board(), Structure(2, {1, 1, 0, 1}, {"Riser"}), End()}));
  EXPECT_EQ(odd.biosVendor, L"Only vendor");
  EXPECT_EQ(odd.biosVersion, std::nullopt);
  EXPECT_EQ(odd.biosDate, std::nullopt);
  EXPECT_EQ(odd.systemMaker, L"Maker alone");
  EXPECT_EQ(odd.systemSerial, std::nullopt);
  EXPECT_EQ(odd.boardMaker, L"Borealis Boards");
}

TEST(Smbios, ATableCutShortKeepsWhatCameBeforeTheCutAndNothingReadsPastIt) {
  const auto whole = Raw({Bios(), System(), Board(), End()});
  const std::size_t biosBytes = Bios().size();
  // Cut anywhere: the BIOS is whole once its bytes are, the rest nothing.
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    const std::vector<std::uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(cut));
    const auto read = smbios::Parse(part);
    if (cut >= 8 + biosBytes) {
      EXPECT_EQ(read.biosVendor, L"American Firmware") << cut;
    } else {
      EXPECT_EQ(read, smbios::Identity{}) << cut;
    }
  }
  // A head that claims more than is there, or a structure whose length is
  // less than its head's four bytes.
  EXPECT_EQ(smbios::Parse(Raw({Bios()}, 1 << 20)).biosVendor, L"American Firmware");
  auto broken = Raw({Bios(), System()});
  broken[8 + Bios().size() + 1] = 2;
  const auto read = smbios::Parse(broken);
  EXPECT_EQ(read.biosVendor, L"American Firmware");
  EXPECT_EQ(read.systemMaker, std::nullopt);
  EXPECT_EQ(smbios::Parse({}), smbios::Identity{});
}

TEST(ProcessorKey, TheSignatureAndTheMicrocodeAsWindowsWritesThem) {
  EXPECT_EQ(processorkey::ParseIdentifier(L"Intel64 Family 6 Model 183 Stepping 1"),
            (processorkey::Signature{6, 183, 1}));
  EXPECT_EQ(processorkey::ParseIdentifier(L"AMD64 Family 25 Model 97 Stepping 2"),
            (processorkey::Signature{25, 97, 2}));
  for (const wchar_t* broken : {L"", L"Intel64 Family 6 Model 183", L"Family x Model 1 Stepping 1",
                                L"Family 6 Model 18a Stepping 1", L"Model 1 Family 6 Stepping 1"}) {
    EXPECT_EQ(processorkey::ParseIdentifier(broken), std::nullopt) << broken;
  }
  const std::uint8_t intel[] = {0, 0, 0, 0, 0x2B, 0x01, 0, 0};
  const std::uint8_t amd[] = {0x15, 0x10, 0x20, 0x0A, 0, 0, 0, 0};
  const std::uint8_t none[] = {0, 0, 0, 0, 0, 0, 0, 0};
  const std::uint8_t odd[] = {1, 2, 3};
  EXPECT_EQ(processorkey::MicrocodeRevision(intel), 0x12BU);
  EXPECT_EQ(processorkey::MicrocodeRevision(amd), 0x0A201015U);
  EXPECT_EQ(processorkey::MicrocodeRevision(none), std::nullopt);
  EXPECT_EQ(processorkey::MicrocodeRevision(odd), std::nullopt);
}

}  // namespace
