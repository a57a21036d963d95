// The skin shipped in res/gui: it loads without a rejected line and covers
// everything the main window needs.
#include <gtest/gtest.h>

#include <set>

#include "ui/core/button_words.h"
#include "ui/core/skin_desc.h"
#include "ui/core/skin_layout.h"
#include "ui/core/skin_loader.h"

namespace {

using namespace skin;

// ZORVIX_SOURCE_DIR comes from the build, so these tests read the real skin files in the source
// tree.
const std::string kDesc = std::string(ZORVIX_SOURCE_DIR) + "/res/gui/gui.desc";

// The main window's buttons.
const int kButtonIds[] = {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008,
                          1009, 1010, 1011, 1012, 1100, 1101, 1103, 1104, 1105,
                          1106, 1107, 1108, 1109, 1110, 1111, 1112, 1113};

TEST(ShippedSkin, LoadsCompletely) {
  // The empty locale and both named locales must each load, and every problem line reported
  // becomes a failure of its own.
  for (const char* locale : {"", "en-US", "zh-CN"}) {
    SkinModel m;
    std::vector<std::string> problems;
    EXPECT_TRUE(LoadDesc(m, kDesc, locale, &problems)) << locale;
    for (const auto& p : problems) ADD_FAILURE() << p;
    EXPECT_EQ(m.prev_width, 1280);
    EXPECT_EQ(m.prev_height, 800);
  }
}

TEST(ShippedSkin, EveryButtonWithFourLooks) {
  SkinModel m;
  ASSERT_TRUE(LoadDesc(m, kDesc, ""));
  // The count equals the list's length and every id is found below, so the skin holds exactly
  // these buttons.
  EXPECT_EQ(m.buttons.size(), std::size(kButtonIds));
  for (int id : kButtonIds) {
    const int i = m.IndexFromId(id);
    ASSERT_GE(i, 0) << id;
    const ButtonItem& b = m.buttons[i];
    // Every look has an image whose width and height equal the button rectangle's.
    for (int look = 0; look < vbutton::kLookCount; ++look) {
      ASSERT_TRUE(b.images[look]) << id << " look " << look;
      EXPECT_EQ(b.images[look]->width, b.rect.Width()) << id;
      EXPECT_EQ(b.images[look]->height, b.rect.Height()) << id;
    }
  }
  // Styles the window relies on.
  auto style = [&](int id) { return m.buttons[m.IndexFromId(id)].style; };
  auto state = [&](int id) { return m.buttons[m.IndexFromId(id)].state; };
  EXPECT_EQ(style(1002), vbutton::kCheck);
  EXPECT_EQ(style(1101), vbutton::kTrack);
  // 1007 and 1009 must share one radio group, and 1107 must carry the radio bit.
  EXPECT_EQ(vbutton::RadioGroup(style(1007)), vbutton::RadioGroup(style(1009)));
  EXPECT_NE(style(1107) & vbutton::kRadio, 0);
  EXPECT_EQ(state(1007), vbutton::kEnabled | vbutton::kChecked);  // live mode at start
  EXPECT_NE(state(1100) & vbutton::kHidden, 0);
  // 1100 starts hidden on exactly the same rectangle as 1101.
  EXPECT_EQ(m.buttons[m.IndexFromId(1100)].rect, m.buttons[m.IndexFromId(1101)].rect);
  for (int id : {1010, 1107, 1108, 1109, 1110, 1111, 1113})
    EXPECT_NE(state(id) & vbutton::kHidden, 0) << id;
}

TEST(ShippedSkin, PlaceholdersAndAccountName) {
  SkinModel m;
  ASSERT_TRUE(LoadDesc(m, kDesc, ""));
  // Each of these statics must be a control placeholder.
  for (int id : {3001, 3002, 3004, 3005, 3006}) {
    const int i = m.FindStatic(id);
    ASSERT_GE(i, 0) << id;
    EXPECT_EQ(m.statics[i].kind, kControl) << id;
  }
  EXPECT_EQ(m.statics[m.FindStatic(3001)].rect, m.statics[m.FindStatic(3006)].rect);
  // The window repaints static 4 after a new sign-in: the account's name.
  ASSERT_GT(m.statics.size(), 4u);
  EXPECT_EQ(m.statics[4].kind, kText);
  EXPECT_EQ(m.statics[4].text.font, -1);
}

TEST(ShippedSkin, ChineseImagesForButtonsWithText) {
  // Each loader resolves image names under res/gui for its locale. zh-CN picks a path inside a
  // zh-CN folder for these four images, but bar_snapshot_0 resolves outside it.
  SkinBitmapLoader en(std::string(ZORVIX_SOURCE_DIR) + "/res/gui", "en-US");
  SkinBitmapLoader zh(std::string(ZORVIX_SOURCE_DIR) + "/res/gui", "zh-CN");
  for (const char* name : {"mode_live_0", "mode_sd_1", "mode_cloud_2", "label_devices"}) {
    EXPECT_EQ(en.Resolve(name).find("/zh-CN/"), std::string::npos) << name;
    EXPECT_NE(zh.Resolve(name).find("/zh-CN/"), std::string::npos) << name;
  }
  EXPECT_EQ(zh.Resolve("bar_snapshot_0").find("/zh-CN/"), std::string::npos);
}

// At the smallest window size the visible buttons of either mode do not
// overlap one another (1100 lies under 1101 on purpose and is never shown).
TEST(ShippedSkin, NoOverlapDownTo800x600) {
  SkinModel m;
  ASSERT_TRUE(LoadDesc(m, kDesc, ""));
  // Lays the model out for an 800 x 600 window before bounds and overlaps are checked.
  ApplyAnchors(m, 800, 600);
  const std::set<int> live_only = {1101, 1110, 1111, 1113};
  const std::set<int> playback_only = {1010, 1107, 1108, 1109};
  for (bool playback : {false, true}) {
    std::vector<const ButtonItem*> shown;
    for (const auto& b : m.buttons) {
      if (b.id == 1100) continue;
      // Buttons that belong only to the other mode are left out, as is 1100.
      if (playback ? live_only.count(b.id) : playback_only.count(b.id)) continue;
      shown.push_back(&b);
      EXPECT_GE(b.rect.left, 0) << b.id;
      EXPECT_LE(b.rect.right, 800) << b.id;
      EXPECT_LE(b.rect.bottom, 600) << b.id;
    }
    // Every pair of shown buttons is compared once, giving n(n-1)/2 checks for n buttons.
    for (size_t i = 0; i < shown.size(); ++i)
      for (size_t j = i + 1; j < shown.size(); ++j)
        EXPECT_FALSE(shown[i]->rect.Intersects(shown[j]->rect))
            << shown[i]->id << " and " << shown[j]->id << (playback ? " in playback" : " in live");
  }
  // Even at the smallest size, placeholder 3002 must keep more than 400 pixels each way.
  const SkinRect grid = m.statics[m.FindStatic(3002)].rect;
  EXPECT_GT(grid.Width(), 400);
  EXPECT_GT(grid.Height(), 400);
}

}  // namespace
