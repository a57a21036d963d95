/*
 * Tests COssCacher. It builds an object key from a camera uuid and a time, maps keys and URLs to
 * paths under the cache root, reports cached files and .nofile markers, and decrypts media with
 * the record's des_key. Camera builds the minimal device record. Local turns a calendar time into
 * epoch seconds through LocalTimeToSeconds, so the expected keys are written as local times.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <fstream>

#include "base/local_time.h"
#include "cloud/oss_cacher.h"
#include "sim/store/data_writer.h"

namespace {

DeviceRecord Camera(const char* uuid, const char* des_key) {
  DeviceRecord r;
  r.uuid = uuid;
  r.des_key = des_key;
  return r;
}

int64_t Local(int y, int mo, int d, int h, int mi, int s) {
  int64_t t = -1;
  LocalTimeToSeconds(y, mo, d, h, mi, s, &t);
  return t;
}

TEST(OssCacher, ObjectKeysRoundDownToFiveSeconds) {
  COssCacher c(Camera("u1", "k"), "/data");
  std::string key;
  // Seconds are floored to a multiple of five: 03:04:05 stays 04-05, while 12:00:07 and 12:00:09
  // both become 00-05.
  EXPECT_EQ(c.ObjectKey(Local(2024, 1, 2, 3, 4, 5), &key), 0);
  EXPECT_EQ(key, "/u1/2024/01/02/03/04-05.data");
  c.ObjectKey(Local(2024, 1, 2, 12, 0, 7), &key);
  EXPECT_EQ(key, "/u1/2024/01/02/12/00-05.data");
  std::string other;
  c.ObjectKey(Local(2024, 1, 2, 12, 0, 9), &other);
  EXPECT_EQ(other, key);  // the same five seconds, the same file
}

TEST(OssCacher, LocalPathsStayUnderTheCacheRoot) {
  // The root here ends with a slash; the expected paths show it is not doubled.
  COssCacher c(Camera("u1", "k"), "/data/");
  // Accepted inputs are a key starting with /, or an http or https URL whose host, user part and
  // query are dropped. Rejected inputs are other schemes or case variants, relative paths, empty
  // segments, . and .. segments, and a URL with nothing after the host.
  struct Case {
    const char* in;
    bool ok;
    const char* out;
  } cases[] = {
      {"/u1/2024/01/02/03/04-05.data", true, "/data/u1/2024/01/02/03/04-05.data"},
      {"http://host:80/thumb/a.jpg?sig=1", true, "/data/thumb/a.jpg"},
      {"https://user@host/x/y.jpg", true, "/data/x/y.jpg"},
      {"HTTP://host/x/y.jpg", false, ""},  // the scheme itself is compared exactly
      {"httpx://host/a", false, ""},       // not a URL this program reads
      {"/../etc/passwd", false, ""},
      {"/u1/../../x", false, ""},
      {"http://h/a/./b", false, ""},
      {"http://h/", false, ""},
      {"relative/path", false, ""},
      {"/a//b", false, ""},
  };
  for (const Case& k : cases) {
    std::string out;
    EXPECT_EQ(c.LocalPath(k.in, &out), k.ok) << k.in;
    if (k.ok) {
      EXPECT_EQ(out, k.out) << k.in;
    }
  }
  // A uuid from the network that is not a plain name never leads outside.
  COssCacher evil(Camera("..", "k"), "/data");
  std::string key, out;
  evil.ObjectKey(Local(2024, 1, 2, 3, 4, 5), &key);
  EXPECT_FALSE(evil.LocalPath(key, &out));
}

TEST(OssCacher, CheckCachedWithNofileMarkers) {
  // testing::TempDir ends with a separator, so the folder name is appended directly.
  std::string dir = testing::TempDir() + "zorvix-cacher";
  std::filesystem::create_directories(dir);
  COssCacher c(Camera("u1", "k"), dir);
  std::string present = dir + "/present.data", missing = dir + "/missing.data",
              unknown = dir + "/unknown.data";
  std::ofstream(present) << "x";
  // A .nofile marker next to a path records that the object is known to be absent.
  std::ofstream(missing + ".nofile") << "";
  // 0 means present, 404 means a recorded absence, and -1 means neither is known.
  EXPECT_EQ(c.CheckCached(present), 0);
  EXPECT_EQ(c.CheckCached(missing), 404);
  EXPECT_EQ(c.CheckCached(unknown), -1);
  std::filesystem::remove_all(dir);
}

TEST(OssCacher, DecryptWithAShortKey) {
  // printf 'cloud frame!\x04\x04\x04\x04' | openssl enc -des-cbc -nopad -K 6b31000000000000
  //   -iv 1234567890ABCDEF -provider legacy -provider default | xxd -p   (one line)
  const uint8_t cipher[16] = {0x6d, 0x03, 0x1d, 0xf7, 0x35, 0x4a, 0xce, 0x88,
                              0xfa, 0xae, 0x3c, 0x1a, 0x81, 0x80, 0x17, 0xb6};
  COssCacher c(Camera("u1", "k1"), "/data");  // "k1": zero-padded to 8 bytes
  uint8_t plain[16];
  // Decrypt returns the byte count written; the four padding bytes of value 4 stay in the output
  // and are not stripped.
  ASSERT_EQ(c.Decrypt(cipher, 16, plain), 16);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(plain), 12), "cloud frame!");
  EXPECT_EQ(plain[15], 4);

  COssCacher no_key(Camera("u1", ""), "/data");
  // An empty key, a null input or a zero length each return -1.
  EXPECT_EQ(no_key.Decrypt(cipher, 16, plain), -1);
  EXPECT_EQ(c.Decrypt(nullptr, 16, plain), -1);
  EXPECT_EQ(c.Decrypt(cipher, 0, plain), -1);
}

TEST(OssCacher, TheRecordingSideUsesTheSameIv) {
  // Both sides must share the IV, or media written by the recorder would not decrypt here.
  EXPECT_EQ(0, memcmp(kCloudMediaIv, simstore::kRecordingIv, sizeof kCloudMediaIv));
  const std::string text = "twenty-one bytes long";
  std::string enc = simstore::EncryptPayload(
      "longer-than-8", reinterpret_cast<const uint8_t*>(text.data()), text.size());
  // 21 bytes are padded up to the next multiple of 8, which is 24, with three padding bytes of
  // value 3; plain[23] checks the last of them.
  ASSERT_EQ(enc.size(), 24u);
  COssCacher c(Camera("u", "longer-than-8"), "/d");
  uint8_t plain[24];
  c.Decrypt(reinterpret_cast<const uint8_t*>(enc.data()), 24, plain);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(plain), 21), text);
  EXPECT_EQ(plain[23], 3);
}

}  // namespace
