// Secrets stay out of reach: masked in whatever goes to the log, and the two
// files that may hold them (the log and config.ini) are the owner's alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "app/config.h"
#include "base/log.h"
#include "base/secret_mask.h"
#include "tests/app/temp_dir.h"

namespace {

TEST(SecretsTest, SecretsAreMaskedInWhatIsLogged) {
  struct Case {
    const char* what;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"sign-in body", R"({"user":"demo@x","password":"demo1234"})",
       R"({"user":"demo@x","password":"***"})"},
      {"camera record", R"([{"id":7,"password" : "pw0001","des_key":"k0000001","name":"Door"}])",
       R"([{"id":7,"password" : "***","des_key":"***","name":"Door"}])"},
      {"store credentials",
       R"({"AccessKeyId":"ID1","AccessKeySecret":"s3cr3t","SecurityToken":"tok"})",
       R"({"AccessKeyId":"ID1","AccessKeySecret":"***","SecurityToken":"***"})"},
      {"a number and an escaped quote", R"({"token":12345,"pwd":"a\"b","n":1})",
       R"({"token":***,"pwd":"***","n":1})"},
      {"form text", "user=demo&password=demo1234&x=1", "user=demo&password=***&x=1"},
      {"nothing secret", R"({"name":"Token Cam","uuid":"U1"})",
       R"({"name":"Token Cam","uuid":"U1"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskSecrets(c.text), c.want) << c.what;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

TEST(SecretsTest, TheLogAndTheSavedSignInAreTheOwnersAlone) {
  TempDir dir;
  InitConfigDir("Zorvix", dir.file("cfg"));
  // Both files exist already, readable by everyone, as an older run left them.
  const std::string log = dir.file("cfg/zorvix.log");
  for (const std::string& path : {log, ConfigPath()}) {
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    fputs("[env]\n", f);
    fclose(f);
    chmod(path.c_str(), 0644);
  }
  LogInit(LOG_TO_FILE, log.c_str(), 0);
  LogPrint(LOG_MILESTONE, stdout, "SecretsTest", "hello\n");
  EXPECT_EQ(ModeOf(log), 0600u);
  LogInit(0, nullptr, 0);
  ASSERT_TRUE(WriteSavedLogin("demo@x", "demo1234", true));
  EXPECT_EQ(ModeOf(ConfigPath()), 0600u);
  EXPECT_EQ(ReadSavedLogin().password, "demo1234");
}

}  // namespace
