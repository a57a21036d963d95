// The capability answer and the Cap-Zoom grammar, as tables of cases.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "device/device_caps.h"

namespace {

// One row of the Cap-Zoom grammar table. It holds the input text, the expected return of
// ParseZoomDescription (1 accepted, 0 refused) and the fields the parse must leave behind. Those
// fields are compared only when ok is 1, so refused rows carry zeros.
struct ZoomCase {
  const char* text;
  int ok;
  int lens_count;
  int total_steps;
  int step_mode;
  int stage_count;
  float zoom_product;
  float focal_product;
};

// Value-parameterised fixture: gtest runs ParsesAsExpected once for each ZoomCase listed in the
// Cases instantiation below.
class ZoomGrammar : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(ZoomGrammar, ParsesAsExpected) {
  const ZoomCase& c = GetParam();
  ZoomDescription zd;
  // ASSERT rather than EXPECT, so a row whose acceptance is wrong stops before its fields are
  // compared; streaming the text makes a failure name its row.
  ASSERT_EQ(ParseZoomDescription(c.text, &zd), c.ok) << c.text;
  if (!c.ok) return;
  EXPECT_EQ(zd.lens_count, c.lens_count) << c.text;
  EXPECT_EQ(zd.total_steps, c.total_steps) << c.text;
  EXPECT_EQ(zd.step_mode, c.step_mode) << c.text;
  EXPECT_EQ(zd.stage_count, c.stage_count) << c.text;
  // Compared within a few ulps because the products are parsed decimals multiplied together, such
  // as 1.0 × 3.0 for "L1.0,E3.0".
  EXPECT_FLOAT_EQ(zd.zoom_product, c.zoom_product) << c.text;
  EXPECT_FLOAT_EQ(zd.focal_product, c.focal_product) << c.text;
}

// zoom_product multiplies the stage values. focal_product multiplies the F values, and a stage
// without F uses its value, so "L1.0,E3.0F6.0" gives 3 and 1 × 6 = 6. Without steps the total is
// the rounded product: "L1,E2,S2,L2,L5" keeps four stages, product 1×2×2×2 = 8, total 8. With
// steps the total is their sum + 1 - stages, such as 5 + 4 + 1 - 2 = 8. A trailing count is then
// added: 2 + 3 + 1 - 2 + 7 = 11.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZoomGrammar,
    ::testing::Values(
        // The documented example: lens token, then two stages without steps.
        ZoomCase{"2lenses;times:L1.0,E3.0F6.0", 1, 2, 3, 0, 2, 3.0f, 6.0f},
        // Lens token only: the digit is the lens count and the total steps.
        ZoomCase{"2lenses", 1, 2, 2, 0, 0, 1.0f, 1.0f},
        // A second lens token does not override once total steps is set.
        ZoomCase{"1lenses;3lenses", 1, 1, 1, 0, 0, 1.0f, 1.0f},
        // "lenses" must follow exactly one digit.
        ZoomCase{"12lenses", 1, 1, 1, 0, 0, 1.0f, 1.0f},
        ZoomCase{"2lens", 1, 1, 1, 0, 0, 1.0f, 1.0f},
        // "unknown" resets the lens count to 1.
        ZoomCase{"2lenses;times:unknown", 1, 1, 1, 0, 0, 1.0f, 1.0f},
        // Steps on every stage: total = sum + 1 - stages, step mode 3.
        ZoomCase{"times:L1.0/5,E3.0/4", 1, 1, 8, 3, 2, 3.0f, 3.0f},
        // Steps on the only stage.
        ZoomCase{"times:L2.5/10", 1, 1, 10, 3, 1, 2.5f, 2.5f},
        // A trailing number of three or more items is the total steps.
        ZoomCase{"times:1.0,3.0,10", 1, 1, 10, 0, 2, 3.0f, 3.0f},
        // ... and with steps, they add to it.
        ZoomCase{"times:L1.0/2, E2.0/3, 7", 1, 1, 11, 3, 2, 2.0f, 2.0f},
        // Two items: a trailing number is a stage, not the total.
        ZoomCase{"times:1.0,4", 1, 1, 4, 0, 2, 4.0f, 4.0f},
        // Rounding halves up.
        ZoomCase{"times:L2.5", 1, 1, 3, 0, 1, 2.5f, 2.5f},
        ZoomCase{"times:L2.4", 1, 1, 2, 0, 1, 2.4f, 2.4f},
        // Suffixes in any order, "@(...)" ignored.
        ZoomCase{"times:L1.0@(wide)F2.0,E4.0F8.0@(tele)", 1, 1, 4, 0, 2, 4.0f, 16.0f},
        ZoomCase{"times:S2.0/3F5.0,E2.0F1.0/2", 1, 1, 4, 3, 2, 4.0f, 5.0f},
        // An unclosed "@(" ends the item; unknown characters end it too.
        ZoomCase{"times:L3.0@(oops", 1, 1, 3, 0, 1, 3.0f, 3.0f},
        ZoomCase{"times:L3.0xF9", 1, 1, 3, 0, 1, 3.0f, 3.0f},
        // Empty items are skipped; more than four stages keep the first four.
        ZoomCase{"times:L1.0,,E2.0", 1, 1, 2, 0, 2, 2.0f, 2.0f},
        ZoomCase{"times:L1,E2,S2,L2,L5", 1, 1, 8, 0, 4, 8.0f, 8.0f},
        // Only three tokens count.
        ZoomCase{"a;b;c;times:L9.0", 1, 1, 1, 0, 0, 1.0f, 1.0f},
        // Other tokens are ignored; empty text has no stages.
        ZoomCase{"wide;2lenses", 1, 2, 2, 0, 0, 1.0f, 1.0f},
        ZoomCase{"", 1, 1, 1, 0, 0, 1.0f, 1.0f},
        // A huge step count is bounded, not undefined.
        ZoomCase{"times:L1/99999999999999999999", 1, 1, 1000000, 3, 1, 1.0f, 1.0f},
        // Steps on some stages only: inconsistent.
        ZoomCase{"times:L1.0/5,E3.0", 0, 0, 0, 0, 0, 0, 0},
        ZoomCase{"times:L1.0,E3.0/5,S2.0/1", 0, 0, 0, 0, 0, 0, 0}));

// Checks the per-stage fields, which the table cannot express, after first showing one more
// refused text.
TEST(ZoomGrammar, StagesCarryKindValueAndF) {
  ZoomDescription zd;
  // Only the S item carries "/4", so steps are not on every stage and the parse returns 0; the
  // trailing 7 does not change that.
  ASSERT_EQ(ParseZoomDescription("times:L1.0,E3.0F6.0,S2/4,7", &zd), 0);  // S has steps, others not
  // zd still holds what the refused parse left, so the checks below only pass if this second call
  // rewrites the stages.
  ASSERT_EQ(ParseZoomDescription("times:1.5,2.0F3.0,X4", &zd), 1);
  ASSERT_EQ(zd.stage_count, 3);
  EXPECT_EQ(zd.stages[0].kind, 0);  // no letter: first item kind 0
  EXPECT_EQ(zd.stages[1].kind, 1);  // second item kind 1
  EXPECT_EQ(zd.stages[2].kind, 0);  // further items 0; "X" is skipped
  EXPECT_FLOAT_EQ(zd.stages[0].value, 1.5f);
  // Without an F suffix the stage's f_value repeats its value, 1.5 here.
  EXPECT_FLOAT_EQ(zd.stages[0].f_value, 1.5f);
  // "2.0F3.0" keeps 2.0 as value and takes 3.0 as f_value.
  EXPECT_FLOAT_EQ(zd.stages[1].f_value, 3.0f);
  EXPECT_FLOAT_EQ(zd.stages[2].value, 4.0f);
}

// Random texts from the grammar's alphabet: never a crash, always bounded results.
TEST(ZoomGrammar, RandomTextsStayBounded) {
  // Every character the grammar reacts to, plus some it must stop on ('x', 'X', '-'); sizeof minus
  // one leaves out the terminating NUL so it is never drawn.
  const char kAlphabet[] = "0123456789.,;:/@()FLESlensestim:unknown xX-";
  // A fixed seed draws the same 20000 texts on every run, so a failure reproduces from the printed
  // text.
  std::mt19937 rng(12345);
  for (int i = 0; i < 20000; ++i) {
    // Odd iterations start with "times:" so the stage parser is reached often; even ones mostly
    // exercise the token level.
    std::string text = i % 2 ? "times:" : "";
    int len = static_cast<int>(rng() % 40);
    for (int k = 0; k < len; ++k) text += kAlphabet[rng() % (sizeof kAlphabet - 1)];
    ZoomDescription zd;
    if (ParseZoomDescription(text.c_str(), &zd)) {
      ASSERT_GE(zd.stage_count, 0) << text;
      ASSERT_LE(zd.stage_count, kZoomStagesMax) << text;
      // Steps that add up to less than the stage count make sum + 1 - stages negative, so the
      // bound allows negatives down to -kZoomStagesMax rather than 0.
      ASSERT_GE(zd.total_steps, -kZoomStagesMax) << text;
    }
    DeviceCaps caps;
    // The alphabet has no quote or backslash, so the random text never leaves the JSON string it
    // is pasted into.
    std::string json =
        "{\"feature\":{\"Cap-Zoom\":\"" + text + "\",\"MultiChannels\":\"" + text + "\"}}";
    ParseDeviceCaps(json.c_str(), &caps);
    // Whatever MultiChannels holds, the lens count stays within 1..2, as ThreeLensesBecomeTwo and
    // ZeroLensesBecomeOne show.
    ASSERT_GE(caps.lens_count, 1);
    ASSERT_LE(caps.lens_count, 2);
  }
}

// A named capability case: the JSON given to ParseDeviceCaps, plus a function holding the
// expectations for the filled record; CaseName turns name into the test name.
struct CapsCase {
  const char* name;
  const char* json;
  // Each row's captureless lambda converts to this plain function pointer.
  void (*check)(const DeviceCaps&);
};

class CapsParse : public ::testing::TestWithParam<CapsCase> {};

TEST_P(CapsParse, FillsTheRecord) {
  DeviceCaps caps;
  // 7 lies outside the 1..2 range the parse produces, so a row expecting 1 or 2 proves the field
  // was overwritten.
  caps.lens_count = 7;  // the parse starts from the defaults
  ParseDeviceCaps(GetParam().json, &caps);
  GetParam().check(caps);
}

// gtest accepts only letters, digits and underscores in parameter names, which is why every name
// below is a single CamelCase word.
std::string CaseName(const ::testing::TestParamInfo<CapsCase>& info) { return info.param.name; }

// The PTZ rows imply a two-bit field per lens, with lens i at bits 2i: "relative" or "yes" is 1,
// "absolute" 2, "hybrid" 3. ["relative","hybrid"] gives 1 + (3 << 2) = 13. A string "Absolute" on
// two counted lenses gives 2 + (2 << 2) = 0x0A. Eighteen "yes" fill sixteen fields to 0x55555555
// and the extras are dropped. A non-string entry still takes its slot: [1,"YES","no"] puts
// relative at lens 1, giving 0x04.
INSTANTIATE_TEST_SUITE_P(
    Cases, CapsParse,
    ::testing::Values(
        CapsCase{"NotJsonKeepsDefaults", "{feature:",
                 [](const DeviceCaps& c) {
                   // Unparsable JSON still leaves the defaults: lens counts of 1 and an empty
                   // keyword, replacing the 7 set in the fixture.
                   EXPECT_EQ(c.lens_count, 1);
                   EXPECT_EQ(c.linked_lenses, 1);
                   EXPECT_EQ(c.zoom.lens_count, 1);
                   EXPECT_STREQ(c.type_keyword, "");
                 }},
        CapsCase{"EmptyFeatureIsWifi", R"({"feature":{}})",
                 [](const DeviceCaps& c) {
                   EXPECT_EQ(c.lens_count, 1);
                   // A feature object with no type information gives the keyword "wifi", unlike
                   // the empty keyword of unparsable input.
                   EXPECT_STREQ(c.type_keyword, "wifi");
                 }},
        CapsCase{"TwoIndependentLenses", R"({"feature":{"MultiChannels":"2,independ"}})",
                 [](const DeviceCaps& c) {
                   EXPECT_EQ(c.lens_count, 2);
                   // "independ" after the count clears linked_lenses; without it, as in the "3"
                   // row, the lenses stay linked.
                   EXPECT_EQ(c.linked_lenses, 0);
                 }},
        CapsCase{"IndependIgnoresCase", R"({"feature":{"MultiChannels":"2,INDEPEND"}})",
                 [](const DeviceCaps& c) { EXPECT_EQ(c.linked_lenses, 0); }},
        CapsCase{"ThreeLensesBecomeTwo", R"({"feature":{"MultiChannels":"3"}})",
                 [](const DeviceCaps& c) {
                   // Counts above two become 2 and zero becomes 1; MultiChannels must be a string,
                   // since a number leaves the default.
                   EXPECT_EQ(c.lens_count, 2);
                   EXPECT_EQ(c.linked_lenses, 1);
                 }},
        CapsCase{"ZeroLensesBecomeOne", R"({"feature":{"MultiChannels":"0"}})",
                 [](const DeviceCaps& c) { EXPECT_EQ(c.lens_count, 1); }},
        CapsCase{"NumberLensCountIgnored", R"({"feature":{"MultiChannels":2}})",
                 [](const DeviceCaps& c) { EXPECT_EQ(c.lens_count, 1); }},
        CapsCase{"MemberNamesIgnoreCase", R"({"FEATURE":{"multichannels":"2"}})",
                 [](const DeviceCaps& c) { EXPECT_EQ(c.lens_count, 2); }},
        CapsCase{"PtzArrayPerLens", R"({"feature":{"SupportPTZ":["relative","hybrid"]}})",
                 [](const DeviceCaps& c) { EXPECT_EQ(c.ptz_modes, 13u); }},
        CapsCase{"PtzStringCoversCountedLenses",
                 R"({"feature":{"SupportPTZ":"Absolute","MultiChannels":"2"}})",
                 [](const DeviceCaps& c) { EXPECT_EQ(c.ptz_modes, 0x0Au); }},
        CapsCase{"PtzYesIsRelativeNonStringsSkipped",
                 R"({"feature":{"SupportPTZ":[1,"YES","no"]}})",
                 [](const DeviceCaps& c) { EXPECT_EQ(c.ptz_modes, 0x04u); }},
        CapsCase{"PtzLongArrayBounded",
                 R"({"feature":{"SupportPTZ":["yes","yes","yes","yes","yes","yes","yes","yes",
                   "yes","yes","yes","yes","yes","yes","yes","yes","yes","yes"]}})",
                 [](const DeviceCaps& c) { EXPECT_EQ(c.ptz_modes, 0x55555555u); }},
        CapsCase{"MasksFromArraysAndStrings",
                 R"({"feature":{"MultiChannels":"2","AutoTracking":["no","yes"],
                   "DoubleLight":"Yes","Microphone":["YES"]}})",
                 [](const DeviceCaps& c) {
                   // One bit per lens. An array sets bit i for a "yes" at index i, so index 1
                   // gives 2. A plain "Yes" string sets the bits of every counted lens, so two
                   // lenses give 3. "YES" shows the match ignores case.
                   EXPECT_EQ(c.auto_tracking, 2u);
                   EXPECT_EQ(c.double_light, 3u);
                   EXPECT_EQ(c.microphone, 1u);
                 }},
        CapsCase{"ExtInstructionsString", R"({"feature":{"ExtInstructions":"pbrate,ipconfig"}})",
                 [](const DeviceCaps& c) { EXPECT_EQ(c.ext_instructions, 0x82u); }},
        CapsCase{"ExtInstructionsArrayIsCaseSensitive",
                 R"({"feature":{"ExtInstructions":["PBRATE"]}})",
                 [](const DeviceCaps& c) { EXPECT_EQ(c.ext_instructions, 0u); }},
        CapsCase{"ExtInstructionsArrayExact",
                 R"({"feature":{"ExtInstructions":["close-device","alarm-bell","x","ai-switch"]}})",
                 [](const DeviceCaps& c) { EXPECT_EQ(c.ext_instructions, 0x45u); }},
        CapsCase{"FourGBatteryIsLpsim", R"({"feature":{"4G":"yes","BatteryCam":"Dormant"}})",
                 [](const DeviceCaps& c) {
                   // In the preceding ExtInstructions rows, array entries must match exactly:
                   // "PBRATE" sets nothing, and the unknown "x" is skipped without stopping the
                   // rest. In this row and the next, a non-empty 4G string or an object marks
                   // is_4g. A "Dormant" battery gives battery_kind 1, while "yes" gives 2.
                   EXPECT_EQ(c.is_4g, 1);
                   EXPECT_EQ(c.battery_kind, 1);
                   // 4G together with a battery gives the keyword "lpsim".
                   EXPECT_STREQ(c.type_keyword, "lpsim");
                 }},
        CapsCase{"DTextReplacesKeyword", R"({"feature":{"4G":{},"BatteryCam":"yes","D":"custom"}})",
                 [](const DeviceCaps& c) {
                   EXPECT_EQ(c.is_4g, 1);
                   EXPECT_EQ(c.battery_kind, 2);
                   // A "D" text replaces the derived keyword; the next row shows longer texts cut
                   // to their first 15 characters.
                   EXPECT_STREQ(c.type_keyword, "custom");
                 }},
        CapsCase{"LongDTextIsCut", R"({"feature":{"D":"abcdefghijklmnopqrstuvwxyz"}})",
                 [](const DeviceCaps& c) { EXPECT_STREQ(c.type_keyword, "abcdefghijklmno"); }},
        CapsCase{"EmptyFourGIsNotFourG", R"({"feature":{"4G":"","DeviceType":"DriveRec"}})",
                 [](const DeviceCaps& c) {
                   EXPECT_EQ(c.is_4g, 0);
                   EXPECT_EQ(c.device_kind, 1);
                   // Device type matching ignores case ("DriveRec", "driverec"). A drive recorder
                   // gives "drwifi" without 4G and "drsim" with it, and an empty 4G string counts
                   // as no 4G.
                   EXPECT_STREQ(c.type_keyword, "drwifi");
                 }},
        CapsCase{"FourGDriveRecIsDrsim", R"({"feature":{"4G":"1","DeviceType":"driverec"}})",
                 [](const DeviceCaps& c) { EXPECT_STREQ(c.type_keyword, "drsim"); }},
        CapsCase{"DoorBellBatteryIsLpwifi",
                 R"({"feature":{"DeviceType":"DoorBell","BatteryCam":"Yes"}})",
                 [](const DeviceCaps& c) {
                   EXPECT_EQ(c.device_kind, 2);
                   // DoorBell is device_kind 2, and with a battery the keyword becomes "lpwifi".
                   EXPECT_STREQ(c.type_keyword, "lpwifi");
                 }},
        CapsCase{"CapZoomParsed", R"({"feature":{"Cap-Zoom":"2lenses;times:L1.0,E3.0F6.0"}})",
                 [](const DeviceCaps& c) {
                   EXPECT_EQ(c.zoom.lens_count, 2);
                   // The Cap-Zoom text goes through the same grammar as the table above: two
                   // lenses, total 3.
                   EXPECT_EQ(c.zoom.total_steps, 3);
                 }},
        CapsCase{"InconsistentCapZoomZeroed", R"({"feature":{"Cap-Zoom":"times:L1.0/5,E3.0"}})",
                 [](const DeviceCaps& c) {
                   // An inconsistent Cap-Zoom leaves the whole zoom record as zero bytes, so even
                   // lens_count is 0 instead of the default 1. zero{} plus the explicit lens_count
                   // = 0 builds that all-zero image for memcmp.
                   ZoomDescription zero{};
                   zero.lens_count = 0;
                   EXPECT_EQ(memcmp(&c.zoom, &zero, sizeof zero), 0);
                   EXPECT_EQ(c.zoom.lens_count, 0);
                 }},
        CapsCase{"SdTotalNumber", R"({"setting":{"SDTotal":32000}})",
                 [](const DeviceCaps& c) { EXPECT_EQ(c.sd_present, 1); }},
        CapsCase{"SdTotalNumericString", R"({"setting":{"SDTotal":"15"}})",
                 [](const DeviceCaps& c) { EXPECT_EQ(c.sd_present, 1); }},
        CapsCase{"SdTotalZero", R"({"setting":{"SDTotal":"0"}})",
                 [](const DeviceCaps& c) { EXPECT_EQ(c.sd_present, 0); }},
        CapsCase{"SdTotalWrongType", R"({"setting":{"SDTotal":[5]}})",
                 [](const DeviceCaps& c) { EXPECT_EQ(c.sd_present, 0); }},
        CapsCase{"WrongTypesKeepDefaults",
                 R"({"feature":{"MultiChannels":["2"],"SupportPTZ":{},"4G":1,"BatteryCam":""},
                   "setting":"x"})",
                 [](const DeviceCaps& c) {
                   // Every member here has the wrong JSON type and is skipped. A "setting" that is
                   // not an object yields no SD flag. The SDTotal rows above set sd_present for a
                   // positive number or numeric string, but not for "0" or an array.
                   EXPECT_EQ(c.lens_count, 1);
                   EXPECT_EQ(c.ptz_modes, 0u);
                   EXPECT_EQ(c.is_4g, 0);
                   EXPECT_EQ(c.battery_kind, 0);
                   EXPECT_EQ(c.sd_present, 0);
                 }}),
    CaseName);

}  // namespace
