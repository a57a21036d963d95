/*
 * Tests CDataFileReader on hand-built files and on files written by the recorder. Each frame is a
 * 16-byte big-endian header followed by a payload rounded up to a multiple of 8 bytes. ReadFrame
 * copies one payload into the caller's buffer and reports its length and header. It returns
 * DATA_ERR_END at end of file or on a truncated frame. DataLengthOfPlain then finds the real data
 * length of a decrypted payload from its last byte.
 */
#include "cloud/data_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cloud/oss_cacher.h"
#include "sim/store/data_writer.h"

namespace {

class DataFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // testing::TempDir ends with a separator; TearDown removes the whole folder.
    dir_ = testing::TempDir() + "zorvix-datafile";
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& bytes) {
    // n_ gives each file written within a test its own name.
    std::string path = dir_ + "/f" + std::to_string(++n_) + ".data";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Builds the header: the lens byte, the media byte and a two-byte key, then the stored length,
  // the timestamp and a fixed trailing word as four big-endian bytes each, 16 bytes in all.
  static std::string Header(uint8_t lens, uint8_t media, uint16_t key, uint32_t stored,
                            uint32_t ts) {
    std::string h;
    h += static_cast<char>(lens);
    h += static_cast<char>(media);
    h += static_cast<char>(key >> 8);
    h += static_cast<char>(key);
    for (uint32_t v : {stored, ts, 0xDEADBEEFu}) {
      for (int s = 24; s >= 0; s -= 8) h += static_cast<char>(v >> s);
    }
    return h;
  }

  std::string dir_;
  int n_ = 0;
};

TEST_F(DataFileTest, OpenFailsWithMinus1106) {
  std::unique_ptr<CDataFileReader> r;
  // A missing file fails at Open and leaves the out pointer null.
  EXPECT_EQ(CDataFileReader::Open(dir_ + "/absent.data", &r), DATA_ERR_OPEN);
  EXPECT_EQ(r, nullptr);
}

TEST_F(DataFileTest, EmptyFileEndsAtOnce) {
  std::unique_ptr<CDataFileReader> r;
  // An empty file opens fine; the first ReadFrame reports the end.
  ASSERT_EQ(CDataFileReader::Open(Write(""), &r), 0);
  uint8_t buf[64];
  uint32_t len = sizeof buf;
  DataFrameHeader h;
  EXPECT_EQ(r->ReadFrame(buf, &len, &h), DATA_ERR_END);
}

TEST_F(DataFileTest, BigEndianHeaderAndPaddedPayload) {
  // Stored length 13: 16 payload bytes are taken.
  std::string bytes = Header(1, 13, 1, 13, 0x01020304) + std::string(16, 'p') +
                      Header(0, 2, 0, 8, 7) + std::string(8, 'q');
  std::unique_ptr<CDataFileReader> r;
  ASSERT_EQ(CDataFileReader::Open(Write(bytes), &r), 0);
  uint8_t buf[64];
  uint32_t len = sizeof buf;
  DataFrameHeader h;
  ASSERT_EQ(r->ReadFrame(buf, &len, &h), 0);
  // Stored length 13 is rounded up to 16, and all 16 bytes come back, padding included.
  EXPECT_EQ(len, 16u);
  // TypeWord puts the lens above the media byte: lens 1 and media 13 give 0x1000D.
  EXPECT_EQ(h.TypeWord(), 0x1000Du);
  EXPECT_EQ(h.key, 1);
  EXPECT_EQ(h.stored_length, 13u);
  EXPECT_EQ(h.timestamp, 0x01020304u);
  len = sizeof buf;
  ASSERT_EQ(r->ReadFrame(buf, &len, &h), 0);
  EXPECT_EQ(len, 8u);
  EXPECT_EQ(buf[0], 'q');
  len = sizeof buf;
  EXPECT_EQ(r->ReadFrame(buf, &len, &h), DATA_ERR_END);
}

TEST_F(DataFileTest, SmallBufferGivesMinus1104AndTheSameFrameAgain) {
  std::string payload(40, '\0');
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i);
  std::unique_ptr<CDataFileReader> r;
  ASSERT_EQ(CDataFileReader::Open(Write(Header(0, 1, 1, 40, 99) + payload), &r), 0);
  uint8_t small[16], big[64];
  uint32_t len = sizeof small;
  DataFrameHeader h;
  // The 40-byte frame does not fit in 16 bytes. len is set to the size needed and the reader stays
  // on that frame, so the next call with a larger buffer returns it whole.
  ASSERT_EQ(r->ReadFrame(small, &len, &h), DATA_ERR_TOO_SMALL);
  EXPECT_EQ(len, 40u);
  len = sizeof big;
  ASSERT_EQ(r->ReadFrame(big, &len, &h), 0);
  EXPECT_EQ(len, 40u);
  EXPECT_EQ(h.timestamp, 99u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(big), 40), payload);
}

TEST_F(DataFileTest, TruncatedFrameIsTheEnd) {
  std::unique_ptr<CDataFileReader> r;
  ASSERT_EQ(CDataFileReader::Open(Write(Header(0, 1, 1, 32, 0) + std::string(20, 'x')), &r), 0);
  uint8_t buf[64];
  uint32_t len = sizeof buf;
  DataFrameHeader h;
  // A header promising 32 bytes followed by only 20 is treated as the end, not as an error.
  EXPECT_EQ(r->ReadFrame(buf, &len, &h), DATA_ERR_END);
  // A header cut short too.
  ASSERT_EQ(CDataFileReader::Open(Write(Header(0, 1, 1, 8, 0).substr(0, 10)), &r), 0);
  len = sizeof buf;
  EXPECT_EQ(r->ReadFrame(buf, &len, &h), DATA_ERR_END);
}

TEST_F(DataFileTest, PaddingAndSyncRecords) {
  // A frame whose stored length is 8 and whose last byte is 8 has no data.
  uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The last plain byte counts the padding bytes: a value of 8 in an 8-byte frame leaves 0 data
  // bytes, while 9 exceeds the frame and gives -1.
  EXPECT_EQ(DataLengthOfPlain(eight, 8), 0);
  uint8_t bad[8] = {0, 0, 0, 0, 0, 0, 0, 9};
  EXPECT_EQ(DataLengthOfPlain(bad, 8), -1);  // dropped, never negative

  // Written by the recording side, read and decrypted here: the header is
  // big-endian, the sync time inside little-endian.
  std::string file;
  const uint8_t sync[4] = {0x78, 0x56, 0x34, 0x12};
  // Byte 8 of the file is the first byte of the big-endian timestamp, 0x0A.
  simstore::AppendDataFrame(&file, "key", 0, 0, 1, 0x0A0B0C0D, sync, 4);
  EXPECT_EQ(static_cast<uint8_t>(file[8]), 0x0A);
  std::unique_ptr<CDataFileReader> r;
  ASSERT_EQ(CDataFileReader::Open(Write(file), &r), 0);
  uint8_t buf[64], plain[64];
  uint32_t len = sizeof buf;
  DataFrameHeader h;
  ASSERT_EQ(r->ReadFrame(buf, &len, &h), 0);
  DeviceRecord rec;
  rec.des_key = "key";
  COssCacher c(rec, "/d");
  c.Decrypt(buf, static_cast<int>(len), plain);
  // len includes the padding added by the writer; DataLengthOfPlain strips it back to the 4 sync
  // bytes.
  ASSERT_EQ(DataLengthOfPlain(plain, len), 4);
  // The bytes are reassembled little-endian: 0x78 0x56 0x34 0x12 gives 0x12345678.
  EXPECT_EQ(plain[0] | plain[1] << 8 | plain[2] << 16 | uint32_t(plain[3]) << 24, 0x12345678u);
  // A type word of 0 marks the sync record.
  EXPECT_EQ(h.TypeWord(), 0u);
}

}  // namespace
