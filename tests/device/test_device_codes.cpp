// Result codes, transport texts, the init text, connect flags and the time token.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "device/connect_params.h"
#include "device/ppcs_init.h"
#include "device/result_codes.h"

namespace {

// Base64 MAC expected by the time-token test, produced independently with the openssl command
// quoted there.
constexpr const char* kExpectedMac = "bI1kWNgv/UJS18cFwdOmzg==";

// 0 and positive codes give 0, and several transport codes share -10017. Codes outside the table
// (-23, -30, or an own code such as -10002) pass through unchanged.
TEST(OwnCodes, MapFromTransportCodes) {
  const struct {
    int transport;
    int own;
  } kCases[] = {
      {0, 0},        {5, 0},        {-12, -10004}, {-3, -10005},  {-4, -10006},     {-8, -10006},
      {-5, -10007},  {-6, -10008},  {-7, -10009},  {-10, -10010}, {-13, -10011},    {-17, -10014},
      {-22, -10016}, {-1, -10017},  {-2, -10017},  {-9, -10017},  {-16, -10017},    {-19, -10017},
      {-20, -10017}, {-21, -10017}, {-23, -23},    {-30, -30},    {-10002, -10002},
  };
  for (const auto& c : kCases) EXPECT_EQ(OwnCodeFromP2p(c.transport), c.own) << c.transport;
}

// Device results 1 to 7 map to -10099 - result, so 4 gives -10103. 0 stays 0, and anything else,
// negatives included, becomes -1.
TEST(OwnCodes, MapFromDeviceResults) {
  const struct {
    int result;
    int own;
  } kCases[] = {{0, 0}, {1, -10100}, {4, -10103}, {7, -10106}, {8, -1}, {-1, -1}, {100, -1}};
  for (const auto& c : kCases) EXPECT_EQ(OwnCodeFromDeviceResult(c.result), c.own) << c.result;
}

// Codes with a text get it with a trailing newline. Others, even -9, which OwnCodeFromP2p does
// map, come out as "Error: n" with no newline.
TEST(TransportTexts, KnownAndUnknownCodes) {
  EXPECT_STREQ(P2pErrorText(0), "Success\n");
  EXPECT_STREQ(P2pErrorText(-2), "API alread initialized\n");
  EXPECT_STREQ(P2pErrorText(-6), "Device is not on line now, nor login in the past 5 minutes\n");
  EXPECT_STREQ(P2pErrorText(-13), "Session close timeout.\n");
  EXPECT_STREQ(P2pErrorText(-19), "connect break is called\n");
  EXPECT_STREQ(P2pErrorText(-9), "Error: -9");
  EXPECT_STREQ(P2pErrorText(-10005), "Error: -10005");
}

TEST(PpcsInit, InitTextCarriesKeepAliveSeconds) {
  // Unset first so the default of 8 seconds is checked; it is removed again at the end so later
  // tests start without it.
  unsetenv("PPCS_SESS_ALIVE_SEC");
  EXPECT_EQ(SessionAliveSec(), 8);
  setenv("PPCS_SESS_ALIVE_SEC", "20", 1);
  EXPECT_EQ(SessionAliveSec(), 20);
  EXPECT_EQ(MakeP2pInitJson("ABC", SessionAliveSec()),
            "{\"InitString\":\"ABC\", \"SessAliveSec\":20}");
  unsetenv("PPCS_SESS_ALIVE_SEC");
}

// Type matching is case-sensitive ("LPSIM" falls back to 0x08). The way changes the result only
// for some types: "mysim" differs between "sim" and "wifi", while "lpsim" does not.
TEST(ConnectParams, FlagsFromTypeAndWay) {
  const struct {
    const char* type;
    const char* way;
    int flags;
  } kCases[] = {
      {"lpsim", "wifi", 0x7D}, {"lpwifi", "", 0x7E},    {"drsim", "x", 0x1E},
      {"mysim", "sim", 0x1E},  {"mysim", "wifi", 0x08}, {"wifi", "sim", 0x08},
      {"LPSIM", "sim", 0x08},  {"", "", 0x08},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ConnectFlagsFor(c.type, c.way), c.flags) << c.type << "/" << c.way;
  }
}

TEST(ConnectParams, TimeTokenForLowPowerTypes) {
  // HMAC-MD5("1700000000", key "uuid-1") in Base64, computed independently with
  // `printf 1700000000 | openssl dgst -md5 -hmac uuid-1 -binary | base64`.
  EXPECT_EQ(MakeTimeToken(1700000000, "uuid-1"), "1700000000 " + std::string(kExpectedMac));
  // Low-power types authenticate with the time token in place of the password; plain "wifi" sends
  // the password as given.
  EXPECT_EQ(AuthPasswordFor("lpwifi", "uuid-1", "pw", 1700000000),
            MakeTimeToken(1700000000, "uuid-1"));
  EXPECT_EQ(AuthPasswordFor("wifi", "uuid-1", "pw", 1700000000), "pw");
}

// The token is "<seconds> <Base64 MAC>". A gap of 299 s either way is accepted in a 300 s window
// and 301 s is refused. A wrong key, a bad MAC, empty text, and overflowing or negative seconds
// are all refused.
TEST(ConnectParams, TimeTokenCheck) {
  std::string token = MakeTimeToken(1700000000, "uuid-1");
  EXPECT_TRUE(CheckTimeToken(token, "uuid-1", 1700000000, 300));
  EXPECT_TRUE(CheckTimeToken(token, "uuid-1", 1700000299, 300));
  EXPECT_TRUE(CheckTimeToken(token, "uuid-1", 1699999701, 300));
  EXPECT_FALSE(CheckTimeToken(token, "uuid-1", 1700000301, 300));  // too old
  EXPECT_FALSE(CheckTimeToken(token, "uuid-2", 1700000000, 300));  // other key
  EXPECT_FALSE(CheckTimeToken("1700000000 AAAA", "uuid-1", 1700000000, 300));
  EXPECT_FALSE(CheckTimeToken("", "uuid-1", 1700000000, 300));
  EXPECT_FALSE(CheckTimeToken("99999999999999999999999 x", "uuid-1", 1700000000, 300));
  EXPECT_FALSE(CheckTimeToken("-5 x", "uuid-1", 1700000000, 300));
}

}  // namespace
