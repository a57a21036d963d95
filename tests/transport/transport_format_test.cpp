// The init string, device ids and the frame header.
#include <gtest/gtest.h>

#include <cstring>

#include "transport/init_string.h"
#include "transport/wire.h"

namespace {

// The init string of the simulated cloud's P2P server at its usual port.
std::string SimInitString() { return MakeInitString({{"127.0.0.1", 18481}}); }

TEST(InitString, RoundTripsOneToThreeServers) {
  const std::vector<std::vector<P2pServerAddress>> cases = {
      {{"127.0.0.1", 18481}},
      {{"p2p.example.net", 443}, {"10.0.0.1", 1}},
      {{"a.b", 65535}, {"192.168.100.200", 32100}, {"host-3", 8000}},
  };
  for (const auto& servers : cases) {
    std::string init = MakeInitString(servers);
    // Every init string is 132 uppercase letters, whether it holds one, two or three servers.
    ASSERT_EQ(init.size(), 132u);
    for (char c : init) EXPECT_TRUE(c >= 'A' && c <= 'Z') << init;
    std::vector<P2pServerAddress> back;
    ASSERT_TRUE(ParseInitString(init, &back));
    ASSERT_EQ(back.size(), servers.size());
    for (size_t i = 0; i < servers.size(); ++i) {
      EXPECT_EQ(back[i].host, servers[i].host);
      EXPECT_EQ(back[i].port, servers[i].port);
    }
  }
}

TEST(InitString, RefusesWhatDoesNotFit) {
  // An empty list, four servers, two 40-character hosts together, a host with a space, and ports
  // of 0 or above 65535 all yield an empty string.
  EXPECT_EQ(MakeInitString({}), "");
  EXPECT_EQ(MakeInitString({{"h", 1}, {"h", 2}, {"h", 3}, {"h", 4}}), "");
  EXPECT_EQ(MakeInitString({{std::string(40, 'a'), 1}, {std::string(40, 'b'), 2}}), "");
  EXPECT_EQ(MakeInitString({{"bad host", 1}}), "");
  EXPECT_EQ(MakeInitString({{"host", 0}}), "");
  EXPECT_EQ(MakeInitString({{"host", 70000}}), "");
}

TEST(InitString, RejectsDamagedText) {
  std::string good = SimInitString();
  ASSERT_TRUE(ParseInitString(good, nullptr));
  std::string flipped = good;
  flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
  std::string lower = good;
  lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
  std::string out_of_alphabet = good;
  out_of_alphabet[5] = 'Z';
  // A string that is too short or too long, one changed letter, a lowercase letter, a 'Z' at
  // position 5 and a string of only 'A's must all be refused.
  for (const std::string& bad : {std::string(), good.substr(1), good + "A", flipped, lower,
                                 out_of_alphabet, std::string(132, 'A')})
    EXPECT_FALSE(ParseInitString(bad, nullptr)) << bad;
}

TEST(InitString, RoundTripsTheSimulatedCloudsServer) {
  std::vector<P2pServerAddress> servers;
  ASSERT_TRUE(ParseInitString(SimInitString(), &servers));
  ASSERT_EQ(servers.size(), 1u);
  // The init string used by the simulated cloud decodes back to exactly its one host and port.
  EXPECT_EQ(servers[0].host, "127.0.0.1");
  EXPECT_EQ(servers[0].port, 18481);
}

// ParseServerList takes either comma-separated host:port pairs or an init string. Empty text, a
// missing host or port, ports outside 1 to 65535, a trailing comma and more than three entries are
// refused.
TEST(InitString, ServerListTakesInitStringOrHostPorts) {
  std::vector<P2pServerAddress> servers;
  ASSERT_TRUE(ParseServerList("127.0.0.1:1,localhost:2", &servers));
  ASSERT_EQ(servers.size(), 2u);
  EXPECT_EQ(servers[1].host, "localhost");
  EXPECT_EQ(servers[1].port, 2);
  ASSERT_TRUE(ParseServerList(SimInitString(), &servers));
  EXPECT_EQ(servers[0].port, 18481);
  for (const char* bad :
       {"", "host", "host:", ":1", "host:0", "host:65536", "a:1,", "a:1,b:2,c:3,d:4"})
    EXPECT_FALSE(ParseServerList(bad, nullptr)) << bad;
}

TEST(DeviceId, Syntax) {
  struct Case {
    const char* id;
    bool valid;
  };
  // The cases bound each part: a prefix of 1 to 7 uppercase letters, a number of 4 to 9 digits and
  // a suffix of 1 to 5 uppercase letters, joined by single hyphens with nothing before or after.
  const Case cases[] = {
      {"ZRVX-000123-ABCDE", true},
      {"ABCD-123456-XYZ", true},
      {"A-1234-B", true},
      {"ABCDEFG-123456789-ABCDE", true},
      {"ABCDEFGH-123456-XYZ", false},
      {"ABCD-123-XYZ", false},
      {"ABCD-1234567890-XYZ", false},
      {"ABCD-123456-ABCDEF", false},
      {"abcd-123456-XYZ", false},
      {"ABCD-123456-XYZ,extra", false},
      {"ABCD123456XYZ", false},
      {"ABCD-123456-", false},
      {"-123456-XYZ", false},
      {"", false},
      {"ABCD-12a456-XYZ", false},
      {"ABCD-123456-XYZ ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(p2p::IsValidDeviceId(c.id), c.valid) << c.id;
  // The prefix returned is the letters before the first hyphen.
  EXPECT_EQ(p2p::DeviceIdPrefix("ZRVX-000123-ABCDE"), "ZRVX");
}

TEST(Wire, HeaderRoundTripAndReservedBytes) {
  uint8_t raw[p2p::kWireHeaderBytes];
  p2p::EncodeHeader({0x01, 7, 0x01020304}, raw);
  // The header is 8 bytes: type, channel, two bytes that must be zero, then the length with its
  // most significant byte first, as 0x01020304 shows.
  const uint8_t expected[] = {0x01, 7, 0, 0, 0x01, 0x02, 0x03, 0x04};
  EXPECT_EQ(0, memcmp(raw, expected, sizeof raw));
  p2p::WireHeader header;
  ASSERT_TRUE(p2p::DecodeHeader(raw, &header));
  EXPECT_EQ(header.type, 0x01);
  EXPECT_EQ(header.channel, 7);
  EXPECT_EQ(header.length, 0x01020304u);
  // A nonzero reserved byte makes decoding fail.
  raw[3] = 1;
  EXPECT_FALSE(p2p::DecodeHeader(raw, &header));
}

TEST(Wire, ReaderStopsAtTheEnd) {
  p2p::ByteWriter w;
  w.U8(1).U16(2).U32(3).U64(4).Str("id");
  p2p::ByteReader r(w.bytes());
  EXPECT_EQ(r.U8(), 1);
  EXPECT_EQ(r.U16(), 2);
  EXPECT_EQ(r.U32(), 3u);
  EXPECT_EQ(r.U64(), 4u);
  EXPECT_EQ(r.Str(), "id");
  EXPECT_TRUE(r.ok());
  // Reading past the end yields 0 and clears ok. A string whose declared length runs past the data
  // yields an empty string and also clears ok.
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_FALSE(r.ok());
  std::vector<uint8_t> short_string = {5, 'a'};
  p2p::ByteReader r2(short_string);
  EXPECT_EQ(r2.Str(), "");
  EXPECT_FALSE(r2.ok());
}

}  // namespace
