/*
 * Exercises the logging module through its file sink. Each test starts with the threshold at
 * LOG_MILESTONE and a log file in a fresh temporary folder. The test writes with LogPrint, reads
 * the whole file back, and matches it against a regex for the stamp prefix and the bracketed
 * routine name. TearDown points logging back at the console and resets the threshold, so the next
 * test's SetUp starts from a known state.
 */
#include "base/log.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "temp_dir.h"

namespace {

// Each test logs to its own file with the file sink only.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogSetLevel(LOG_MILESTONE);
    // 0x7FFFFFFF is passed in the size-cap position, which the trim test sets to 4000; it is large
    // enough that no other test comes near it.
    LogInit(LOG_TO_FILE, path_.c_str(), 0x7FFFFFFF);
  }
  void TearDown() override {
    LogInit(LOG_TO_CONSOLE, nullptr, 0);
    LogSetLevel(LOG_MILESTONE);
  }
  std::string Text() { return ReadFile(path_); }

  TempDir dir_;
  // Members initialize in declaration order, so dir_ must stay above path_ for dir_.file to build
  // the path inside an existing folder.
  std::string path_ = dir_.file("zorvix.log");
};

// Matches a stamp such as [01-02 03:04:05.1230]: two-digit pairs, then three fraction digits
// followed by a literal 0.
const std::string kStamp = R"(\[\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}0\])";

TEST_F(LogTest, LineHasStampAndRoutineName) {
  LogPrint(LOG_MILESTONE, stdout, "CZorvixApp::InitInstance", "Logged in\n");
  EXPECT_TRUE(
      std::regex_match(Text(), std::regex(kStamp + R"( \[CZorvixApp::InitInstance\] Logged in\n)")))
      << Text();
}

TEST_F(LogTest, LevelsAboveThresholdAreDropped) {
  // At the LOG_MILESTONE threshold both LOG_DETAIL and LOG_TRACE are filtered out, so the file
  // stays empty. After the threshold is raised to LOG_DETAIL, detail gets through but trace still
  // does not.
  LogPrint(LOG_DETAIL, stdout, "f", "detail\n");
  LogPrint(LOG_TRACE, stdout, "f", "trace\n");
  EXPECT_EQ(Text(), "");
  LogSetLevel(LOG_DETAIL);
  LogPrint(LOG_DETAIL, stdout, "f", "detail\n");
  LogPrint(LOG_TRACE, stdout, "f", "trace\n");
  EXPECT_NE(Text().find("detail"), std::string::npos);
  EXPECT_EQ(Text().find("trace"), std::string::npos);
}

TEST_F(LogTest, LineBreakInsertedAfterUnfinishedLineButNotBeforeRaw) {
  // This message has no trailing newline, so the LOG_RAW call after it continues the same line
  // without a stamp. The non-raw call for b first gets a line break inserted, then its own stamp.
  // A LOG_RAW call made after a complete line gets neither a break nor a stamp.
  LogPrint(LOG_ERROR, stderr, "a", "request to %s: %s", "http://x", "<html>");
  LogPrint(LOG_ERROR | LOG_RAW, stderr, "a", " more");
  LogPrint(LOG_ERROR, stderr, "b", "next\n");
  LogPrint(LOG_ERROR | LOG_RAW, stderr, "c", "raw line\n");
  std::regex want(kStamp + R"( \[a\] request to http://x: <html> more\n)" + kStamp +
                  R"( \[b\] next\nraw line\n)");
  EXPECT_TRUE(std::regex_match(Text(), want)) << Text();
}

TEST_F(LogTest, DroppedMessageLeavesLineStateUnchanged) {
  LogPrint(LOG_ERROR, stderr, "a", "complete\n");
  // The dropped LOG_DETAIL text must not mark the line as unfinished; otherwise the next message
  // would get an extra break, and the file would contain a blank line.
  LogPrint(LOG_DETAIL, stdout, "a", "unfinished, but dropped");
  LogPrint(LOG_ERROR, stderr, "b", "next\n");
  EXPECT_EQ(Text().find("\n\n"), std::string::npos) << Text();
}

TEST_F(LogTest, ReopeningEmptiesTheFile) {
  LogPrint(LOG_ERROR, stderr, "a", "old\n");
  // Reopening the same path truncates it, so the earlier entry is gone.
  LogInit(LOG_TO_FILE, path_.c_str(), 0);
  EXPECT_EQ(Text(), "");
}

TEST_F(LogTest, ConsoleSinkWritesToTheGivenStream) {
  FILE* console = tmpfile();
  LogInit(LOG_TO_CONSOLE, nullptr, 0);
  LogPrint(LOG_ERROR, console, "f", "to console %d\n", 7);
  // tmpfile opens an update stream, so rewinding lets the test read back what the console sink
  // wrote.
  rewind(console);
  char line[256] = "";
  ASSERT_NE(fgets(line, sizeof line, console), nullptr);
  fclose(console);
  EXPECT_TRUE(std::regex_match(std::string(line), std::regex(kStamp + R"( \[f\] to console 7\n)")));
}

TEST_F(LogTest, TrimKeepsTheTailAndLeavesAWellFormedFile) {
  constexpr int kCap = 4000;
  LogInit(LOG_TO_FILE, path_.c_str(), kCap);
  for (int i = 0; i < 300; ++i) LogPrint(LOG_ERROR | LOG_RAW, stderr, "f", "line %04d\n", i);
  std::string text = Text();
  // The file stays under the cap, ends with the last line, and holds only
  // whole lines from some point on (the cut may fall inside the first one).
  EXPECT_LE(text.size(), static_cast<size_t>(kCap));
  ASSERT_GE(text.size(), 10u);
  EXPECT_EQ(text.substr(text.size() - 10), "line 0299\n");
  // Only the first line may be cut, so only the text after the first break is required to consist
  // of whole lines.
  size_t first_break = text.find('\n');
  std::string whole = text.substr(first_break + 1);
  EXPECT_TRUE(std::regex_match(whole, std::regex(R"((line \d{4}\n)+)")));
  // Consecutive numbers: nothing stale between the moved tail and the new lines.
  int prev = -1;
  for (size_t pos = 0; pos < whole.size(); pos += 10) {
    int n = std::stoi(whole.substr(pos + 5, 4));
    if (prev >= 0) {
      EXPECT_EQ(n, prev + 1);
    }
    prev = n;
  }
}

}  // namespace
