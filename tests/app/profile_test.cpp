/*
 * Tests the profile INI reader and writer against files in a fresh temporary folder. The reads
 * cover integers and strings, with section and key names matched regardless of case. The writes
 * keep unrelated lines, replace whole sections or append new ones, set the file mode, and replace
 * the file by rename. Each test writes its own config.ini text first, so no test depends on
 * another.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "temp_dir.h"

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  TempDir dir_;
  // Declared after dir_ so the folder already exists when file() builds this path.
  std::string ini_ = dir_.file("config.ini");
};

TEST_F(ProfileTest, IntegerReads) {
  WriteFile(ini_,
            "[env]\n"
            "plain=300\n"
            "signed=-42\n"
            "plus=+7\n"
            "spaced =  12  \n"
            "trailing=12abc\n"
            "letters=abc\n"
            "empty=\n"
            "huge=99999999999\n");
  // The cases fix the integer parsing: a leading sign is allowed and surrounding blanks are
  // ignored. Digits are read up to the first non-digit, so 12abc gives 12. A value with no digits,
  // or an empty one, gives 0 rather than the default. A value beyond int range saturates at
  // 2147483647.
  struct Case {
    const char* key;
    int want;
  } cases[] = {
      {"plain", 300}, {"signed", -42}, {"plus", 7},          {"spaced", 12}, {"trailing", 12},
      {"letters", 0}, {"empty", 0},    {"huge", 2147483647}, {"absent", 55},  // the default only
                                                                              // when the key is
                                                                              // absent
  };
  for (const auto& c : cases) EXPECT_EQ(profile::GetInt(ini_, "env", c.key, 55), c.want) << c.key;
  // A file that does not exist returns the default, just like an absent key.
  EXPECT_EQ(profile::GetInt(dir_.file("missing.ini"), "env", "plain", 9), 9);
}

TEST_F(ProfileTest, NamesCompareWithoutCase) {
  WriteFile(ini_, "; comment\n[Env]\nMax_Idle_Time=480\n[login]\nuser=alice\n");
  EXPECT_EQ(profile::GetInt(ini_, "ENV", "max_idle_time", 300), 480);
  EXPECT_EQ(profile::GetString(ini_, "LOGIN", "USER", ""), "alice");
  // user exists only under [login], so looking it up under env falls back to the default.
  EXPECT_EQ(profile::GetString(ini_, "env", "user", "none"), "none");  // other section
}

TEST_F(ProfileTest, StringValuesAreTrimmedAndUnquoted) {
  // CRLF line ends must not end up in the values, surrounding blanks and quotes are stripped, and
  // only the first = separates key from value, so name reads as a=b.
  WriteFile(ini_, "\xEF\xBB\xBF[ui]\r\nlogo =  \"Lumivale\" \r\nname=a=b\r\n");
  EXPECT_EQ(profile::GetString(ini_, "ui", "logo", ""), "Lumivale");
  EXPECT_EQ(profile::GetString(ini_, "ui", "name", ""), "a=b");
}

TEST_F(ProfileTest, WritesKeepOtherLinesAndReplaceSections) {
  WriteFile(ini_,
            "; keep me\n[env]\ndbg=1\n\n[login]\nuser=old\npassword=secret\n\n[config]\nview=4\n");
  ASSERT_TRUE(profile::WriteString(ini_, "ENV", "max_idle_time", "480"));
  ASSERT_TRUE(profile::WriteString(ini_, "env", "DBG", "0"));
  ASSERT_TRUE(profile::WriteSection(ini_, "login", {{"user", "new"}}));
  ASSERT_TRUE(profile::WriteString(ini_, "groups", "g1", "x"));
  // The expected text shows the write rules. An existing key keeps its place but takes the
  // spelling used in the write (dbg becomes DBG). A new key follows the section's last entry.
  // WriteSection drops keys it is not given (password disappears). A missing section is appended
  // at the end after a blank line. Comments and blank lines survive.
  EXPECT_EQ(ReadFile(ini_),
            "; keep me\n[env]\nDBG=0\nmax_idle_time=480\n\n[login]\nuser=new\n\n[config]\nview=4\n"
            "\n[groups]\ng1=x\n");
  auto login = profile::GetSection(ini_, "Login");
  ASSERT_EQ(login.size(), 1u);
  EXPECT_EQ(login[0], (profile::Entry{"user", "new"}));
  // Reading with default -1 after the delete proves the key is gone, not merely emptied, since an
  // empty value would read as 0.
  ASSERT_TRUE(profile::DeleteKey(ini_, "env", "dbg"));
  EXPECT_EQ(profile::GetInt(ini_, "env", "dbg", -1), -1);
}

TEST_F(ProfileTest, WritesAreAtomicAndPrivate) {
  ASSERT_TRUE(profile::WriteString(ini_, "login", "password", "p"));
  struct stat st;
  ASSERT_EQ(stat(ini_.c_str(), &st), 0);
  // A file created by the write is readable and writable by the owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A reader that opened the old file keeps reading the old content whole: the
  // new file replaces it by rename, never by rewriting it in place.
  FILE* old = fopen(ini_.c_str(), "rb");
  ASSERT_NE(old, nullptr);
  // Rewriting in place would let the still-open handle see the longer password; after a rename,
  // the handle keeps reading the old file.
  ASSERT_TRUE(profile::WriteString(ini_, "login", "password", "a much longer new password"));
  char buf[256] = "";
  size_t n = fread(buf, 1, sizeof buf - 1, old);
  fclose(old);
  EXPECT_EQ(std::string(buf, n), "[login]\npassword=p\n");
  EXPECT_EQ(profile::GetString(ini_, "login", "password", ""), "a much longer new password");

  // No temporary file is left behind.
  int entries = 0;
  // Only config.ini should remain; a temporary file left over by the writes would raise the count.
  for (auto& e : std::filesystem::directory_iterator(dir_.path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);

  // An existing file keeps its mode.
  chmod(ini_.c_str(), 0644);
  // The existing 0644 mode survives the replace, so 0600 applies only to newly created files.
  ASSERT_TRUE(profile::WriteString(ini_, "env", "dbg", "1"));
  ASSERT_EQ(stat(ini_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(ProfileTest, WriteToUnwritableFolderFails) {
  // Writing into a folder path that does not exist reports failure.
  EXPECT_FALSE(profile::WriteString(dir_.file("no/such/dir/config.ini"), "env", "dbg", "1"));
}

}  // namespace
