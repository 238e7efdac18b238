/*
 * Checks two conversions: a count of seconds to minutes and seconds, and a text to a 32-bit
 * integer or to nothing. Each test walks a table and prints the input that failed.
 */
#include "Utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

namespace {

struct MinSecCase {
  std::int32_t seconds;
  const char* text;
};

TEST(FormatMinSec, FormatsMinutesAndSecondsWithTwoDigitsEach) {
  // Minutes never carry into hours and may outgrow two digits: 6000 s are 100:00, and INT32_MAX is
  // 35'791'394 minutes and 7 seconds.
  const MinSecCase cases[] = {
      {0, "00:00"},
      {9, "00:09"},
      {59, "00:59"},
      {60, "01:00"},
      {61, "01:01"},
      {599, "09:59"},
      {600, "10:00"},
      {3599, "59:59"},
      {3600, "60:00"},
      {6000, "100:00"},
      {INT32_MAX, "35791394:07"},
  };
  for (const auto& c : cases) EXPECT_EQ(utils::FormatMinSec(c.seconds), c.text) << c.seconds;
}

// -65 splits into -1 and -5, hence "0-1:0-5". The minutes of -600 are -10, which is also below 10,
// hence "0-10".
TEST(FormatMinSec, NegativeCountsFollowTheSameDigitRules) {
  // Remainder and quotient keep the sign; each part below 10 gets a "0".
  const MinSecCase cases[] = {
      {-1, "00:0-1"},   {-59, "00:0-59"},  {-60, "0-1:00"},
      {-65, "0-1:0-5"}, {-600, "0-10:00"}, {INT32_MIN, "0-35791394:0-8"},
  };
  for (const auto& c : cases) EXPECT_EQ(utils::FormatMinSec(c.seconds), c.text) << c.seconds;
}

struct IntegerCase {
  const char* text;
  std::optional<std::int32_t> value;
};

TEST(ParseInteger, AcceptsExactlyTheRuntimeLibrarysWholeNumbers) {
  // Hexadecimal digits fill the 32 bits as a pattern, so $FFFFFFFF is -1, while a decimal number
  // must fit the signed range, so 2147483648 is refused. Blanks are accepted only in front, and a
  // tab does not count as one.
  const IntegerCase cases[] = {
      // decimal, signs and leading blanks
      {"15", 15},
      {"+15", 15},
      {"-15", -15},
      {"   15", 15},
      {"  -15", -15},
      {"0", 0},
      {"000015", 15},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"00000000002147483647", INT32_MAX},
      // hexadecimal markers, either case of digits
      {"$A", 10},
      {"0x0a", 10},
      {"0X0A", 10},
      {"xa", 10},
      {"XA", 10},
      {"$7FFFFFFF", INT32_MAX},
      {"$80000000", INT32_MIN},
      {"$FFFFFFFF", -1},
      {"-$1", -1},
      {" +$10", 16},
      {"$000000001", 1},  // leading zeros are not significant
      // refused
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"15 ", std::nullopt},
      {"1.5", std::nullopt},
      {"abc", std::nullopt},
      {"1a", std::nullopt},
      {"\t15", std::nullopt},
      {"+-15", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"$G", std::nullopt},
      {"$100000000", std::nullopt},  // nine significant digits
      {"0x 1", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utils::ParseInteger(c.text), c.value) << '"' << c.text << '"';
    // IsInteger has to agree with ParseInteger on every entry.
    EXPECT_EQ(utils::IsInteger(c.text), c.value.has_value()) << '"' << c.text << '"';
  }
}

}  // namespace
