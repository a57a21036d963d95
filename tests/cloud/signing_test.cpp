// Request signing against vectors computed independently with the openssl
// command line (the command that made each vector is next to it).
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "account/json_ref.h"
#include "cloud/cs_accessor.h"
#include "cloud/store_signing.h"

namespace {

constexpr int64_t kMoment = 1735787045;  // Thu, 02 Jan 2025 03:04:05 GMT
constexpr const char* kUrlOss = "http://zorvix-oss.localhost:18482/u1/2025/01/02/03/04-05.data";
constexpr const char* kPath = "/u1/2025/01/02/03/04-05.data";

StoreCredentials Credentials(int type, const char* bucket) {
  StoreCredentials c;
  c.cs_type = type;
  c.secret = "simsecret1";
  c.key_id = "SIMKEYID1";
  c.token = "tok+en/=";
  c.endpoint = "localhost:18482";
  c.bucket = bucket;
  return c;
}

TEST(StoreSigning, OssHeaderSignature) {
  // STS=$(printf 'GET\n\n\nThu, 02 Jan 2025 03:04:05
  // GMT\nx-oss-security-token:tok+en/=\n/zorvix-oss/u1/2025/01/02/03/04-05.data') printf '%s'
  // "$STS" | openssl dgst -sha1 -hmac simsecret1 -binary | base64
  auto lines = RequestHeaderLines(Credentials(CS_TYPE_OSS, "zorvix-oss"), kUrlOss, kMoment);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "x-oss-security-token:tok+en/=");
  EXPECT_EQ(lines[1], "Date: Thu, 02 Jan 2025 03:04:05 GMT");
  EXPECT_EQ(lines[2], "Authorization: OSS SIMKEYID1:PUBAA3Lnytrztf03Ii0qfNOOZNk=");
  // Two empty lines (MD5, content type) after GET.
  EXPECT_EQ(OssStringToSign(CS_TYPE_OSS, "D", "T", "b", "/k"),
            "GET\n\n\nD\nx-oss-security-token:T\n/b/k");
}

TEST(StoreSigning, S3SignatureVersion2WithSessionToken) {
  // STS=$(printf 'GET\n\n\nThu, 02 Jan 2025 03:04:05
  // GMT\nx-amz-security-token:tok+en/=\n/zorvix-s3/u1/2025/01/02/03/04-05.data') printf '%s' "$STS"
  // | openssl dgst -sha1 -hmac simsecret1 -binary | base64
  auto lines =
      RequestHeaderLines(Credentials(CS_TYPE_S3, "zorvix-s3"),
                         "http://zorvix-s3.localhost:18482/u1/2025/01/02/03/04-05.data", kMoment);
  EXPECT_EQ(lines[0], "x-amz-security-token:tok+en/=");
  EXPECT_EQ(lines[2], "Authorization: AWS SIMKEYID1:uFTqOAMHmb8//mNEhkYi0TdV/18=");
}

TEST(StoreSigning, CosQSign) {
  // KT="1735787045;1735797845"
  // SK=$(printf '%s' "$KT" | openssl dgst -sha1 -hmac simsecret1 | awk '{print $2}')
  // HS=$(printf
  // 'get\n/u1/2025/01/02/03/04-05.data\n\ncontent-length=&date=Thu%%2C%%2002%%20Jan%%202025%%2003%%3A04%%3A05%%20GMT&host=zorvix-cos.localhost%%3A18484&x-cos-security-token=tok%%2Ben%%2F%%3D\n'
  // | openssl dgst -sha1 | awk '{print $2}') printf 'sha1\n%s\n%s\n' "$KT" "$HS" | openssl dgst
  // -sha1 -hmac "$SK" | awk '{print $2}'
  StoreCredentials c = Credentials(CS_TYPE_COS, "zorvix-cos");
  c.endpoint = "localhost:18484";
  auto lines = RequestHeaderLines(
      c, "http://zorvix-cos.localhost:18484/u1/2025/01/02/03/04-05.data", kMoment);
  EXPECT_EQ(lines[0], "x-cos-security-token:tok+en/=");  // raw in the header
  EXPECT_EQ(lines[1], "Date: Thu, 02 Jan 2025 03:04:05 GMT");
  EXPECT_EQ(lines[2],
            "Authorization: q-sign-algorithm=sha1&q-ak=SIMKEYID1"
            "&q-sign-time=1735787045;1735797845&q-key-time=1735787045;1735797845"
            "&q-header-list=content-length;date;host;x-cos-security-token"
            "&q-url-param-list=&q-signature=3260eaa2fb9e0e9edb3d45ea65f2cad1be7100d4");
}

TEST(StoreSigning, CosHttpStringEncodesTheTokenAndGrows) {
  CosSignInput in;
  in.path = kPath;
  in.token = "a+b/c=";
  in.host = "b.h:1";
  EXPECT_EQ(CosHttpString(in),
            std::string("get\n") + kPath +
                "\n\ncontent-length=&host=b.h%3A1&x-cos-security-token=a%2Bb%2Fc%3D\n");
  // A token far longer than any fixed buffer: cut at its encoding limit, no overflow.
  in.token.assign(5000, 'x');
  std::string http = CosHttpString(in);
  EXPECT_EQ(http.size(),
            std::string("get\n").size() + strlen(kPath) + 2 +
                std::string("content-length=&host=b.h%3A1&x-cos-security-token=").size() + 1023 +
                1);
  in.md5 = "m";
  in.content_type = "t";
  in.content_length = 12;
  EXPECT_NE(CosSign(in).find("q-header-list=content-length;content-md5;content-type;host;"),
            std::string::npos);
}

TEST(StoreSigning, PercentEncodeAndItsLimit) {
  struct Case {
    const char* text;
    size_t limit;
    const char* expected;
  } cases[] = {
      {"+/=", 100, "%2B%2F%3D"},
      {"aZ09-._~", 100, "aZ09-._~"},
      {"a b", 100, "a%20b"},
      {"\xff", 100, "%FF"},
      {"abc", 3, "ab"},  // a copied character needs fewer than limit - 1 used
      {"a+", 4, "a"},    // an escape needs fewer than limit - 3 used: no partial escape
      {"a+", 5, "a%2B"},
      {"+a", 3, ""},  // the first character that does not fit ends the output
  };
  for (const Case& c : cases) EXPECT_EQ(PercentEncode(c.text, c.limit), c.expected) << c.text;
}

TEST(StoreSigning, HttpDateIsEnglishWhateverTheLocale) {
  // A German locale made for this test (the machine may have none installed).
  std::string dir = testing::TempDir() + "zorvix-locale";
  std::filesystem::create_directories(dir);
  std::string cmd = "localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
  if (system(cmd.c_str()) != 0) GTEST_SKIP() << "localedef cannot make de_DE";
  setenv("LOCPATH", dir.c_str(), 1);
  ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  char day[32];
  time_t t = kMoment;
  struct tm tm {};
  gmtime_r(&t, &tm);
  strftime(day, sizeof day, "%a %b", &tm);
  EXPECT_STREQ(day, "Do Jan");  // the locale is really German
  EXPECT_EQ(HttpDate(kMoment), "Thu, 02 Jan 2025 03:04:05 GMT");
  EXPECT_EQ(HttpDate(kMoment + 86400 * 150), "Sun, 01 Jun 2025 03:04:05 GMT");
  EXPECT_EQ(HttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
  setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
}

TEST(StoreSigning, UrlPath) {
  EXPECT_EQ(UrlPath("http://b.h:80/a/b.data?x=1"), "/a/b.data");
  EXPECT_EQ(UrlPath("https://user:pw@h/a"), "/a");
  EXPECT_EQ(UrlPath("ws://h/p@q"), "/p@q");  // an "@" after the first "/" is part of the path
  EXPECT_EQ(UrlPath("wss://h"), "");
  bool valid = true;
  EXPECT_EQ(UrlPath("ftp://h/a", &valid), "ftp://h/a");
  EXPECT_FALSE(valid);
}

TEST(StoreCredentialsTest, TypeEndpointAndReading) {
  EXPECT_EQ(StorageTypeFromName("ctyun"), CS_TYPE_S3);
  EXPECT_EQ(StorageTypeFromName("txyun"), CS_TYPE_COS);
  EXPECT_EQ(StorageTypeFromName("ctyun "), CS_TYPE_OSS);  // whole-text match only
  EXPECT_EQ(StorageTypeFromName(""), CS_TYPE_OSS);
  EXPECT_EQ(EndpointWithoutScheme("https://oss.example:8443"), "oss.example:8443");
  EXPECT_EQ(EndpointWithoutScheme("oss.example"), "oss.example");

  JsonRef data = JsonRef::Parse(R"({"FROM": "txyun", "accesskeysecret": "s", "AccessKeyId": "k",
      "SecurityToken": "t", "endPoint": "http://h:1", "bucket": "b"})");
  StoreCredentials c = ReadStoreCredentials(data);
  EXPECT_EQ(c.cs_type, CS_TYPE_COS);
  EXPECT_EQ(c.secret, "s");
  EXPECT_EQ(c.key_id, "k");
  EXPECT_EQ(c.token, "t");
  EXPECT_EQ(c.endpoint, "h:1");
  EXPECT_EQ(c.bucket, "b");
  EXPECT_EQ(c.root_path, "");
}

TEST(StoreCredentialsTest, ObjectUrlUsesPlainHttpAndTheRootPathForForeignKeys) {
  StoreCredentials c = Credentials(CS_TYPE_OSS, "bk");
  c.root_path = "rp";
  COssAccessor a(nullptr, "u1", 1, c);
  EXPECT_EQ(a.ObjectUrl("/u1/2025/x.data"), "http://bk.localhost:18482/u1/2025/x.data");
  EXPECT_EQ(a.ObjectUrl("/other/x.data"), "http://bk.localhost:18482/rp/other/x.data");
}

}  // namespace
