// Skin images: the lookup order through locale and language folders, and
// the bitmap reader.
#include "ui/core/skin_loader.h"

#include <gtest/gtest.h>

#include "tests/ui/skin_files.h"

namespace {

// Default images a, b and c, plus three folders: zh-CN with a and an unreadable c, zh-TW with a
// and b, and fr with a. Their distinct colours tell the copies apart.
class SkinLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteSolidBmp(dir_, "a.bmp", 0x000001);
    WriteSolidBmp(dir_, "b.bmp", 0x000002);
    WriteSolidBmp(dir_, "c.bmp", 0x000003);
    WriteSolidBmp(dir_, "zh-CN/a.bmp", 0x000010);
    WriteSolidBmp(dir_, "zh-TW/a.bmp", 0x000020);
    WriteSolidBmp(dir_, "zh-TW/b.bmp", 0x000021);
    WriteSolidBmp(dir_, "fr/a.bmp", 0x000030);
    WriteFile(dir_.file("zh-CN/c.bmp"), "not a bitmap");
  }
  // Resolves a name with a fresh loader and returns the path relative to the temporary folder,
  // dropping the folder and its slash, or an empty string when nothing is found.
  std::string Find(const std::string& locale, const std::string& name) {
    SkinBitmapLoader loader(dir_.path(), locale);
    const std::string path = loader.Resolve(name);
    return path.empty() ? "" : path.substr(dir_.path().size() + 1);
  }
  TempDir dir_;
};

TEST_F(SkinLookup, LocaleFolderFirst) {
  EXPECT_EQ(Find("zh-CN", "a"), "zh-CN/a.bmp");
  // Names are accepted with or without the .bmp extension.
  EXPECT_EQ(Find("zh-TW", "a.bmp"), "zh-TW/a.bmp");
}

TEST_F(SkinLookup, ThenTheFirstFolderOfTheLanguage) {
  // No zh-SG folder: the first folder beginning with "zh" in name order.
  EXPECT_EQ(Find("zh-SG", "a"), "zh-CN/a.bmp");
  // That folder lacks b: the other zh folder is not searched, the default is used.
  EXPECT_EQ(Find("zh-SG", "b"), "b.bmp");
  // A locale with a region falls back to the folder named by its language alone.
  EXPECT_EQ(Find("fr-CA", "a"), "fr/a.bmp");
}

// The last resort is the image in the skin folder itself, which is also where an empty locale
// looks.
TEST_F(SkinLookup, ThenBesideTheDescription) {
  EXPECT_EQ(Find("zh-CN", "b"), "b.bmp");
  EXPECT_EQ(Find("en-US", "a"), "a.bmp");
  EXPECT_EQ(Find("", "a"), "a.bmp");
  EXPECT_EQ(Find("de", "a"), "a.bmp");  // no "-": no language step
}

// A candidate that exists but does not decode is skipped like a missing one, and Load returns null
// when every candidate fails.
TEST_F(SkinLookup, AFileThatDoesNotLoadIsPassedOver) {
  EXPECT_EQ(Find("zh-CN", "c"), "c.bmp");
  EXPECT_EQ(Find("zh-CN", "nothere"), "");
  SkinBitmapLoader loader(dir_.path(), "zh-CN");
  EXPECT_EQ(loader.Load("nothere"), nullptr);
  auto a = loader.Load("a");
  ASSERT_NE(a, nullptr);
  // SolidBitmap sets full alpha, so colour 0x000010 reads back as 0xFF000010.
  EXPECT_EQ(a->At(1, 1), 0xFF000010u);
  // The same shared pointer comes back for both spellings of the name.
  EXPECT_EQ(loader.Load("a.bmp"), a);  // decoded once
}

struct LocaleCase {
  const char* env;
  const char* name;
};

// Environment strings become hyphenated names: the part after '.', a modifier after '@' and any
// further entries after ':' are dropped, and C or POSIX yield an empty name.
TEST(SkinLocaleNames, FromEnvironmentValues) {
  const LocaleCase cases[] = {
      {"zh_CN.UTF-8", "zh-CN"},
      {"en_US", "en-US"},
      {"C", ""},
      {"POSIX", ""},
      {"C.UTF-8", ""},
      {"zh_CN:en_US", "zh-CN"},
      {"de_DE@euro", "de-DE"},
      {"ja", "ja"},
  };
  for (const auto& c : cases) EXPECT_EQ(LocaleNameFromEnv(c.env), c.name) << c.env;
}

// With the first argument true, zh-TW is kept and other names become zh-CN; with it false, zh-CN
// becomes en-US and other names, even an empty one, pass through.
TEST(SkinLocaleNames, FollowTheInterfaceLanguage) {
  EXPECT_EQ(SkinLocale(true, "zh-TW"), "zh-TW");
  EXPECT_EQ(SkinLocale(true, "en-GB"), "zh-CN");
  EXPECT_EQ(SkinLocale(false, "en-GB"), "en-GB");
  EXPECT_EQ(SkinLocale(false, "zh-CN"), "en-US");
  EXPECT_EQ(SkinLocale(false, ""), "");
}

// Bitmap files.

std::vector<uint8_t> Header(int w, int h, int bits, uint32_t pixel_offset, uint32_t file_size) {
  // Builds the 14-byte BMP file header and 40-byte info header, little-endian. Offset 26 is the
  // plane count and 28 the bit depth; compression (30) and colours used (46) stay zero unless a
  // test sets them.
  std::vector<uint8_t> d(54, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  d[0] = 'B';
  d[1] = 'M';
  put32(2, file_size);
  put32(10, pixel_offset);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  d[26] = 1;
  d[28] = static_cast<uint8_t>(bits);
  return d;
}

TEST(SkinBitmapFile, RoundTrip24Bit) {
  TempDir dir;
  // Three 3-byte pixels make 9-byte rows, padded to 12 in the file, so the round trip also covers
  // row padding.
  SkinBitmap b = SolidBitmap(3, 2, 0x102030);
  b.pixels[0] = 0xFFFF0000;  // top-left red
  ASSERT_TRUE(WriteBmpFile(dir.file("x.bmp"), b));
  auto r = ReadBmpFile(dir.file("x.bmp"));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->width, 3);
  EXPECT_EQ(r->height, 2);
  EXPECT_EQ(r->pixels, b.pixels);
}

TEST(SkinBitmapFile, TopDown32BitAndPalette8Bit) {
  // 2 x 2, 32 bits, top-down (negative height): first row in the file is the top.
  auto d = Header(2, -2, 32, 54, 54 + 16);
  // Each pixel is stored as blue, green, red and an unused byte, and the reader sets alpha to
  // 0xFF, so bytes 1, 2, 3 read back as 0xFF030201.
  const uint8_t px[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
  d.insert(d.end(), px, px + 16);
  auto b = DecodeBmp(d);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->At(0, 0), 0xFF030201u);
  EXPECT_EQ(b->At(1, 1), 0xFF0C0B0Au);

  // 2 x 1, 8 bits with a two-colour palette; rows padded to 4 bytes.
  auto p = Header(2, 1, 8, 54 + 8, 54 + 8 + 4);
  p[46] = 2;  // colours used
  // Palette entries are blue, green, red, 0, so index 0 is red and index 1 green; the row holds
  // indexes 1 and 0 plus two padding bytes.
  const uint8_t pal_and_px[12] = {0, 0, 255, 0, 0, 255, 0, 0, 1, 0, 0, 0};
  p.insert(p.end(), pal_and_px, pal_and_px + 12);
  auto q = DecodeBmp(p);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->At(0, 0), 0xFF00FF00u);
  EXPECT_EQ(q->At(1, 0), 0xFFFF0000u);
}

TEST(SkinBitmapFile, FourAndOneBitPixels) {
  // 3 x 1 with the palette {red, green}; indexes 1, 0, 1, packed from the high bits.
  const uint8_t palette[8] = {0, 0, 255, 0, 0, 255, 0, 0};
  for (int bits : {4, 1}) {
    auto d = Header(3, 1, bits, 54 + 8, 54 + 8 + 4);
    d[46] = 2;
    d.insert(d.end(), palette, palette + 8);
    // 0x10 0x10 holds the nibbles 1, 0, 1, 0, and 0xA0 is binary 1010 0000, so both rows give
    // indexes 1, 0, 1.
    const uint8_t row4[4] = {0x10, 0x10, 0, 0};
    const uint8_t row1[4] = {0xA0, 0, 0, 0};
    d.insert(d.end(), bits == 4 ? row4 : row1, (bits == 4 ? row4 : row1) + 4);
    auto b = DecodeBmp(d);
    ASSERT_NE(b, nullptr) << bits;
    EXPECT_EQ(b->At(0, 0), 0xFF00FF00u) << bits;
    EXPECT_EQ(b->At(1, 0), 0xFFFF0000u) << bits;
    EXPECT_EQ(b->At(2, 0), 0xFF00FF00u) << bits;
  }
}

TEST(SkinBitmapFile, BrokenFilesAreRefused) {
  std::string why;
  EXPECT_EQ(DecodeBmp({'B', 'M'}, &why), nullptr);
  EXPECT_FALSE(why.empty());
  // A 100 x 100 24-bit header whose pixel offset equals the buffer's end, so no pixel bytes
  // follow.
  auto truncated = Header(100, 100, 24, 54, 54);
  EXPECT_EQ(DecodeBmp(truncated, &why), nullptr);
  EXPECT_EQ(why, "truncated pixel data");
  // 100000 x 100000 is refused on its dimensions alone, with the same empty pixel area.
  auto huge = Header(100000, 100000, 24, 54, 54);
  EXPECT_EQ(DecodeBmp(huge, &why), nullptr);
  EXPECT_EQ(why, "bitmap size out of range");
  // A 1 x 1 16-bit file with its one 4-byte row present is still refused.
  auto odd_depth = Header(1, 1, 16, 54, 58);
  odd_depth.resize(58);
  EXPECT_EQ(DecodeBmp(odd_depth, &why), nullptr);
  auto compressed = Header(1, 1, 8, 54, 58);
  compressed[30] = 1;  // run-length coded
  // The buffer is enlarged by 1024 bytes so that it holds far more than the header and one row.
  compressed.resize(58 + 1024);
  EXPECT_EQ(DecodeBmp(compressed, &why), nullptr);
  // A pixel offset near 2^32, far past the 58-byte buffer.
  auto bad_offset = Header(1, 1, 24, 0xFFFFFFF0, 58);
  bad_offset.resize(58);
  EXPECT_EQ(DecodeBmp(bad_offset, &why), nullptr);
  EXPECT_EQ(ReadBmpFile("/nonexistent/x.bmp", &why), nullptr);
}

}  // namespace
