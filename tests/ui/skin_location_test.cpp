/*
 * Checks where the skin description file is looked for. Candidate paths are built from a skin
 * folder, the program's folder and the source folder, the first readable one is picked, and the
 * test program must find the shipped skin.
 */
#include "ui/core/skin_location.h"

#include <gtest/gtest.h>

#include "tests/app/temp_dir.h"
#include "ui/bmpbtn_container.h"

namespace {

TEST(SkinLocation, CandidatesInOrder) {
  // The order is the skin folder, a gui folder beside the program, the share folder above it, then
  // the source tree's res/gui; empty skin and program folders add no candidates.
  EXPECT_EQ(SkinDescCandidates("/skins/dark", "/opt/z/bin", "/src"),
            (std::vector<std::string>{"/skins/dark/gui.desc", "/opt/z/bin/gui/gui.desc",
                                      "/opt/z/bin/../share/zorvix/gui/gui.desc",
                                      "/src/res/gui/gui.desc"}));
  EXPECT_EQ(SkinDescCandidates("", "", "/src"),
            (std::vector<std::string>{"/src/res/gui/gui.desc"}));
}

// Only b and c exist, so the first listed file that exists wins, and a list with no existing file
// gives an empty string.
TEST(SkinLocation, FirstReadableWins) {
  TempDir dir;
  WriteFile(dir.file("b.desc"), "x");
  WriteFile(dir.file("c.desc"), "x");
  EXPECT_EQ(FirstReadable({dir.file("a.desc"), dir.file("b.desc"), dir.file("c.desc")}),
            dir.file("b.desc"));
  EXPECT_EQ(FirstReadable({dir.file("a.desc")}), "");
}

TEST(SkinLocation, TheProgramFindsTheShippedSkin) {
  const std::string path = DefaultSkinDescPath();
  ASSERT_FALSE(path.empty());
  EXPECT_NE(path.find("gui.desc"), std::string::npos);
}

}  // namespace
