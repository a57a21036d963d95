/*
 * Tests for JsonRef, an owning wrapper around a parsed cJSON tree, and for the cloud tag name and
 * code tables. Parse builds the tree, and operator[] and index lookups return references that stay
 * usable when absent, so chains never need null checks. Integer, String and Kind read values with
 * fixed fallbacks, and member names match regardless of case. A JsonRef gives up its tree on move
 * or Release, and after Release the caller must free it with cJSON_Delete. Parse also refuses
 * inputs made of very many values, and ForEach keeps element order, as ReadCloudRecords shows.
 */
#include "account/json_ref.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/cloud_record.h"

namespace {

// Integer truncates doubles (3.9 gives 3) and reads strings after leading spaces and a sign,
// stopping at the first non-digit ("  -12abc" gives -12). Booleans, null, arrays, non-numeric text
// and absent members give 0. 1e30 clamps to INT64_MAX, and 4294967296 shows values are not cut to
// 32 bits.
TEST(JsonRefTest, IntegerOfEveryKind) {
  struct Case {
    const char* json;
    int64_t expected;
  } cases[] = {
      {R"({"v": 42})", 42},
      {R"({"v": 3.9})", 3},
      {R"({"v": -7})", -7},
      {R"({"v": "123"})", 123},
      {R"({"v": "  -12abc"})", -12},
      {R"({"v": "+5"})", 5},
      {R"({"v": ""})", 0},
      {R"({"v": "abc"})", 0},
      {R"({"v": true})", 0},
      {R"({"v": null})", 0},
      {R"({"v": [1]})", 0},
      {R"({"v": 1e30})", INT64_MAX},
      {R"({"v": 4294967296})", 4294967296LL},
      {R"({})", 0},
  };
  for (const auto& c : cases) {
    JsonRef root = JsonRef::Parse(c.json);
    ASSERT_TRUE(root.Valid()) << c.json;
    // For the {} case, "v" is absent and still reads as 0.
    EXPECT_EQ(root["v"].Integer(), c.expected) << c.json;
  }
}

TEST(JsonRefTest, KindsAndStrings) {
  JsonRef root =
      JsonRef::Parse(R"({"b": false, "n": null, "i": 1, "s": "x", "a": [1, 2, 3], "o": {"k": 1}})");
  EXPECT_EQ(root["b"].Kind(), JsonRef::kBool);
  EXPECT_EQ(root["n"].Kind(), JsonRef::kNull);
  EXPECT_EQ(root["i"].Kind(), JsonRef::kNumber);
  EXPECT_EQ(root["s"].Kind(), JsonRef::kString);
  EXPECT_EQ(root["a"].Kind(), JsonRef::kArray);
  EXPECT_EQ(root["o"].Kind(), JsonRef::kObject);
  EXPECT_EQ(root["missing"].Kind(), JsonRef::kNone);

  EXPECT_EQ(root["s"].String(), "x");
  // String gives "" for a non-string, while StringOrNull gives nullptr, so a caller can tell
  // missing text from empty text.
  EXPECT_EQ(root["i"].String(), "");
  EXPECT_EQ(root["i"].StringOrNull(), nullptr);
  EXPECT_EQ(root["a"].Size(), 3);
  EXPECT_EQ(root["a"][2].Integer(), 3);
  // An index past the end gives an invalid reference rather than failing.
  EXPECT_FALSE(root["a"][7].Valid());
  // Absent members chain safely into more absent members.
  EXPECT_EQ(root["missing"]["deeper"][0].String(), "");
}

// Both operator[] and HasKey ignore case. A default-constructed JsonRef has no keys at all.
TEST(JsonRefTest, MemberKeysIgnoreCase) {
  JsonRef root = JsonRef::Parse(R"({"Code": 5})");
  EXPECT_EQ(root["code"].Integer(), 5);
  EXPECT_EQ(root["CODE"].Integer(), 5);
  EXPECT_TRUE(root.HasKey("cOdE"));
  EXPECT_FALSE(root.HasKey("msg"));
  EXPECT_FALSE(JsonRef().HasKey("code"));
}

TEST(JsonRefTest, OwnershipMovesAndReleases) {
  JsonRef a = JsonRef::Parse(R"({"k": 1})");
  JsonRef b = std::move(a);
  // After the move, the source is empty and b alone owns the tree.
  EXPECT_FALSE(a.Valid());
  EXPECT_EQ(b["k"].Integer(), 1);
  // After Release, b is invalid, and freeing raw is up to the caller.
  cJSON* raw = b.Release();
  EXPECT_FALSE(b.Valid());
  cJSON_Delete(raw);
  EXPECT_FALSE(JsonRef::Parse("not json").Valid());
}

// Only exact lower-case names map to codes. "Motion" and "templ" fall back to 0, like "", null and
// unknown names. In the other direction, an unknown code 99 gives the name "none".
TEST(CloudTagTest, ExactNamesOnly) {
  struct Case {
    const char* tag;
    int32_t code;
  } cases[] = {{"none", 0},   {"motion", 1}, {"body", 2},     {"sound", 3},
               {"pir", 4},    {"smoke", 5},  {"tempL", 6},    {"tempH", 7},
               {"humidL", 8}, {"humidH", 9}, {"generic", 10}, {"fire", 11},
               {"Motion", 0}, {"templ", 0},  {"", 0},         {nullptr, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(CloudTagCode(c.tag), c.code) << (c.tag ? c.tag : "(null)");
  }
  EXPECT_STREQ(CloudTagName(11), "fire");
  EXPECT_STREQ(CloudTagName(99), "none");
}

}  // namespace

namespace {

// A record list of `n` items as the service writes them.
std::string RecordItems(int n) {
  // Each item starts 100 s after the previous one and lasts 60 s. For i = 2 that is 1700000200 to
  // 1700000260.
  std::string text = "[";
  for (int i = 0; i < n; ++i) {
    if (i) text += ",";
    // int64_t{i} keeps the multiplication in 64 bits.
    const int64_t start = 1700000000 + 100 * int64_t{i};
    text += "{\"start_time\":" + std::to_string(start) +
            ",\"end_time\":" + std::to_string(start + 60) +
            ",\"tag\":\"motion\",\"ossid\":\"1\",\"image_path\":\"\",\"is_body\":0}";
  }
  return text + "]";
}

// Text with over a million zeros, or 200000 empty arrays, is refused. 5000 six-member records
// parse, which bounds the limit between these sizes. A string holding 200000 commas parses, so
// commas inside strings are not counted as values.
TEST(JsonRefTest, AFloodOfTinyValuesIsRefusedBeforeATreeIsBuilt) {
  struct Case {
    const char* what;
    std::string text;
    bool parsed;
  };
  std::string zeros = "[0";
  // 1 << 20 is 1048576 extra zeros, which with the leading one makes 1048577 values.
  for (int i = 0; i < (1 << 20); ++i) zeros += ",0";
  zeros += "]";
  std::string nested = "[";
  for (int i = 0; i < 200000; ++i) nested += i ? ",[]" : "[]";
  nested += "]";
  const Case cases[] = {
      {"a megabyte of zeros", zeros, false},
      {"empty arrays by the hundred thousand", nested, false},
      {"a short list of small values", "[0,1,2,3]", true},
      {"commas inside strings do not count", "[\"" + std::string(200000, ',') + "\"]", true},
      {"a day's records, as the service writes them", RecordItems(5000), true},
  };
  // Only Valid is compared, because a refused input leaves no tree to inspect.
  for (const Case& c : cases) EXPECT_EQ(JsonRef::Parse(c.text).Valid(), c.parsed) << c.what;
}

TEST(JsonRefTest, ForEachVisitsEveryElementInOrder) {
  // ReadCloudRecords keeps list order, so record i starts at 1700000000 + 100 * i.
  JsonRef list = JsonRef::Parse(RecordItems(3000));
  std::vector<CloudRecord> records = ReadCloudRecords(list);
  ASSERT_EQ(records.size(), 3000u);
  for (size_t i = 0; i < records.size(); ++i)
    EXPECT_EQ(records[i].start, 1700000000 + 100 * int64_t(i));
  int members = 0;
  // On an object, ForEach visits each member, here 2.
  JsonRef::Parse("{\"a\":1,\"b\":2}").ForEach([&](const JsonRef&) { ++members; });
  EXPECT_EQ(members, 2);
  // An empty JsonRef calls the callback zero times, so the count stays at 2.
  JsonRef().ForEach([&](const JsonRef&) { ++members; });
  EXPECT_EQ(members, 2);
}

}  // namespace
