// The German read-me that goes into the zip says what the program does:
// every option its own help shows, every state, every exit code.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "load_run.h"
#include "options.h"
#include "run_record.h"
#include "texts.h"
#include "utf8.h"

namespace {

class Readme : public ::testing::Test {
 protected:
  // Binary mode keeps the file's CR LF pairs; text mode on Windows would turn each into a single
  // LF, and the searches for "\r\n" below would find nothing. A file that cannot be opened leaves
  // the text empty too, and a fatal failure here keeps the test's body from running.
  void SetUp() override {
    std::ifstream in(CALORIX_README, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty()) << CALORIX_README;
  }
  // Compares UTF-8 bytes, so an umlaut must stand in the file in that encoding. A hit inside a
  // longer word counts too.
  [[nodiscard]] bool Says(std::wstring_view words) const {
    return text.find(Utf8(words)) != std::string::npos;
  }
  std::string text;
};

TEST_F(Readme, NamesEveryOptionThatTheProgramsHelpShows) {
  // The help's lines of options: the option, a tab, what it does.
  const std::wstring help = options::HelpText();
  int options = 0;
  for (std::size_t at = 0; at < help.size();) {
    // A last line without a line break ends at the help's size; the next start is then one past
    // it, which ends the loop.
    const std::size_t end = std::min(help.find(L'\n', at), help.size());
    const std::wstring_view line = std::wstring_view(help).substr(at, end - at);
    if (line.starts_with(L'/') && line.find(L'\t') != std::wstring_view::npos) {
      const std::wstring_view option = line.substr(0, line.find(L'\t'));
      EXPECT_TRUE(Says(option)) << Utf8(option);
      ++options;
    }
    at = end + 1;
  }
  // Without a least count, a help text whose lines no longer matched would pass with nothing
  // checked.
  EXPECT_GE(options, 9) << "the help's options were not found";
}

TEST_F(Readme, ExplainsEveryStateAndEveryExitCode) {
  for (const std::wstring_view state :
       {std::wstring_view(texts::kReady), std::wstring_view(run::kFinished),
        std::wstring_view(run::kAborted), std::wstring_view(run::kComputeError),
        std::wstring_view(run::kFailed), std::wstring_view(runrecord::kInterrupted)}) {
    // Explained under a heading of its own.
    EXPECT_NE(text.find("\r\n" + Utf8(state)), std::string::npos) << Utf8(state);
  }
  for (const auto verdict : {run::Verdict::Finished, run::Verdict::Aborted, run::Verdict::Refused,
                             run::Verdict::ComputeError, run::Verdict::Failed}) {
    // The enum's value is the exit code. It must open a line, two spaces in, with two spaces and a
    // capital letter after it, so a digit elsewhere does not count.
    const std::string code = std::to_string(static_cast<int>(verdict));
    EXPECT_TRUE(std::regex_search(text, std::regex("\r\n  " + code + "  [A-Z]")))
        << "exit code " << code;
  }
  for (const std::wstring_view choice :
       {L"Eine CPU", L"Zwei CPUs", L"Alle CPUs", L"Kern für Kern", L"Aktiviere Hyper-Threading"}) {
    EXPECT_TRUE(Says(choice)) << Utf8(choice);
  }
}

}  // namespace
