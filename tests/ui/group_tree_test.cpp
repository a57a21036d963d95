// The camera groups without a window: reading the group file into the tree,
// editing it, saving it safely, its name from the account, and the filter.
#include "ui/core/group_tree.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/group_file.h"
#include "ui/core/tile_memory.h"

namespace {

namespace fs = std::filesystem;

// The position of a uuid in this list becomes the device index the tree stores, so u1 is device 0
// and u4 is device 3.
const std::vector<std::string> kU1To4 = {"u1", "u2", "u3", "u4"};

// The tree as an outline: one row a line, "." for each level, "+" before a
// group's name.
std::string Outline(const GroupTree& tree) {
  // Rows come out in the order ForEachItem visits them, so the outline checks sibling order as
  // well as nesting; a camera row prints the uuid looked up from its device index.
  std::string out;
  ForEachItem(*tree.root(), [&](const GroupItemData& i) {
    // Top-level rows have level 0 in the expected outlines, so "+Garden" under "+Home" prints as
    // ".+Garden".
    out += std::string(static_cast<size_t>(i.Level()), '.');
    out += i.is_group() ? "+" + i.name : tree.uuid(i.device);
    out += "\n";
  });
  return out;
}

// Only the first row whose label matches is returned, so for a camera listed twice only its first
// appearance is reached; when nothing matches the result is nullptr.
GroupItemData* Find(GroupTree& tree, const std::string& label) {
  GroupItemData* found = nullptr;
  ForEachItem(*tree.root(), [&](const GroupItemData& i) {
    // The visitor hands out const rows, so the match is cast back to mutable for the edits the
    // tests make through it.
    if (!found && (i.is_group() ? "+" + i.name : tree.uuid(i.device)) == label)
      found = const_cast<GroupItemData*>(&i);
  });
  return found;
}

// Reading through ReadWholeFile lets the comparisons below see the CRLF line ends the save writes.
std::string FileText(const fs::path& p) {
  std::string text;
  ReadWholeFile(p.string(), &text);
  return text;
}

// Binary mode writes the text unchanged, so a case gets LF or CRLF exactly as its string spells
// them.
void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

class GroupFiles : public ::testing::Test {
 protected:
  // The folder is named after the process and the test, so parallel runs do not share files.
  // Wiping it first clears leftovers from an earlier aborted run. cfg stands for the configuration
  // folder and cwd for the working folder.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("zorvix-groups-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "cfg");
    fs::create_directories(dir_ / "cwd");
  }
  void TearDown() override {
    // Write permission is restored before removal because a case may leave cfg read-only, and
    // remove_all could then fail to delete the files inside it.
    fs::permissions(dir_ / "cfg", fs::perms::owner_all);
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

}  // namespace

// Each case loads a group file text against a camera list. Cameras the file never names go to the
// top, ahead of the file's rows and in list order, as u4 shows in the first case.
TEST(GroupTree, LoadsTheFileIntoTheTree) {
  const struct {
    const char* what;
    std::string file;
    std::vector<std::string> uuids;
    std::string outline;
  } cases[] = {
      {"the example: u4 unnamed on top, Home holding u1 and Garden with u2, u3 below",
       "+Home\n\tu1\n\t+Garden\n\t\tu2\nu3\n", kU1To4, "u4\n+Home\n.u1\n.+Garden\n..u2\nu3\n"},
      {"two spaces are two levels, as two tabs",
       "+A\n\t+B\n  u1\n u2\n",
       {"u1", "u2"},
       "+A\n.+B\n..u1\n.u2\n"},
      {"rows indented alike are siblings, however deep",
       "+A\n\t\t+B\n\t\tu1\n\t\t+C\n",
       {"u1"},
       "+A\n.+B\n.u1\n.+C\n"},
      {"comments, blank lines, trailing blanks and CRLF",
       "# mine\r\n\r\n+Home \t\r\n\t; u2\r\n\tu1  \r\n",
       {"u1", "u2"},
       "u2\n+Home\n.u1\n"},
      {"unknown uuids are dropped; uuids are case-sensitive",
       "+G\n\tgone\n\tU1\n\tu2\n",
       {"u1", "u2"},
       "u1\n+G\n.u2\n"},
      {"cameras not in the file come first, in list order",
       "u2\n",
       {"u1", "u2", "u3"},
       "u1\nu3\nu2\n"},
      {"a camera listed twice shows twice", "+A\n\tu1\n+B\n\tu1\n", {"u1"}, "+A\n.u1\n+B\n.u1\n"},
      {"UTF-8 names, with or without a byte order mark",
       "\xEF\xBB\xBF+家\n\t+花园\n\t\tu1\n",
       {"u1"},
       "+家\n.+花园\n..u1\n"},
      {"no file: every camera at the top", "", {"u1", "u2"}, "u1\nu2\n"},
  };
  for (const auto& c : cases) {
    // A fresh tree for each case keeps rows from the previous case out of the outline.
    GroupTree tree("/nonexistent", "a");
    tree.LoadText(c.file, c.uuids);
    EXPECT_EQ(Outline(tree), c.outline) << c.what;
  }
}

// Each case starts from the same tree and applies one edit. Deleting a group keeps its cameras and
// appends them after the parent's existing rows: in the "+Home" case, u1 and u2 end up after u3.
TEST(GroupTree, EditsMoveCamerasAndKeepTheRestInPlace) {
  const struct {
    const char* what;
    std::function<void(GroupTree&)> edit;
    std::string outline;
  } cases[] = {
      {"deleting a group with a subgroup moves all its cameras to its parent",
       [](GroupTree& t) { t.DeleteGroup(Find(t, "+Home")); }, "u4\nu3\nu1\nu2\n"},
      {"deleting a subgroup moves its cameras into the group above",
       [](GroupTree& t) { t.DeleteGroup(Find(t, "+Garden")); }, "u4\n+Home\n.u1\n.u2\nu3\n"},
      {"renaming", [](GroupTree& t) { t.RenameGroup(Find(t, "+Garden"), "Yard"); },
       "u4\n+Home\n.u1\n.+Yard\n..u2\nu3\n"},
      {"moving a camera into a group puts it last there",
       [](GroupTree& t) { t.MoveDeviceItem(Find(t, "u3"), Find(t, "+Garden")); },
       "u4\n+Home\n.u1\n.+Garden\n..u2\n..u3\n"},
      {"moving a camera to the top level",
       [](GroupTree& t) { t.MoveDeviceItem(Find(t, "u2"), nullptr); },
       "u4\n+Home\n.u1\n.+Garden\nu3\nu2\n"},
      {"a new group goes last under its parent",
       [](GroupTree& t) { t.AddGroup(Find(t, "+Home"), "Porch\r\n"); },
       "u4\n+Home\n.u1\n.+Garden\n..u2\n.+Porch\nu3\n"},
  };
  for (const auto& c : cases) {
    GroupTree tree("/nonexistent", "a");
    tree.LoadText("+Home\n\tu1\n\t+Garden\n\t\tu2\nu3\n", kU1To4);
    // The Porch case shows AddGroup dropping the trailing CR LF from the name, which in a
    // one-row-per-line file would otherwise split the group's line.
    c.edit(tree);
    EXPECT_EQ(Outline(tree), c.outline) << c.what;
  }
}

// The save writes rows in tree order: u3 and u4, never moved, stay at the top, each level adds one
// tab, and CRLF ends every line. Loading the file back must give the same outline.
TEST_F(GroupFiles, SaveThenLoadGivesTheSameTree) {
  GroupTree tree((dir_ / "cfg").string(), "demo@zorvix.test");
  tree.LoadText("", kU1To4);
  GroupItemData* home = tree.AddGroup(nullptr, "Home");
  GroupItemData* garden = tree.AddGroup(home, "花园");
  tree.MoveDeviceItem(Find(tree, "u1"), home);
  tree.MoveDeviceItem(Find(tree, "u2"), garden);
  ASSERT_TRUE(tree.SaveGroups());

  // The file is named after the account plus "-group.txt" and placed in the folder given to the
  // tree.
  const fs::path file = dir_ / "cfg" / "demo@zorvix.test-group.txt";
  EXPECT_EQ(FileText(file), "u3\r\nu4\r\n+Home\r\n\t+花园\r\n\t\tu2\r\n\tu1\r\n");
  GroupTree again((dir_ / "cfg").string(), "demo@zorvix.test");
  again.LoadGroups(kU1To4);
  EXPECT_EQ(Outline(again), Outline(tree));
}

// Slashes, backslashes and line breaks in the account become underscores, so "../../evil" cannot
// reach another folder. Dots are kept, and ".." with the suffix added is still a file name inside
// the folder. After the loop, the count of 2 shows that only cfg and cwd exist beside each other.
TEST_F(GroupFiles, AccountNamesStayInsideTheConfigurationFolder) {
  const struct {
    std::string account;
    std::string file;
  } cases[] = {
      {"demo@zorvix.test", "demo@zorvix.test-group.txt"},
      {"+8613800138000", "+8613800138000-group.txt"},
      {"../../evil", ".._.._evil-group.txt"},
      {"a/b\\c\n", "a_b_c_-group.txt"},
      {"..", "..-group.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GroupFileName(c.account), c.file) << c.account;
    GroupTree tree((dir_ / "cfg").string(), c.account);
    tree.LoadText("+G\n", {});
    ASSERT_TRUE(tree.SaveGroups()) << c.account;
    EXPECT_TRUE(fs::exists(dir_ / "cfg" / c.file)) << c.account;
  }
  // Nothing landed beside or above the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

// Each case makes the write fail while a change is pending. SaveGroups must return false, name the
// file in its error, leave the earlier text whole and remove its temporary file, which the count
// of 1 in cfg checks.
TEST_F(GroupFiles, AFailedSaveLeavesTheOldFileWhole) {
  // What breaks the save; dropping it mends things again.
  using Undo = std::shared_ptr<void>;
  const fs::path cfg = dir_ / "cfg";
  const struct {
    const char* what;
    std::function<Undo()> break_it;
  } cases[] = {
      {"a folder that cannot be written",
       [&] {
         // With read and execute only, the folder can be listed, but no file can be created in it
         // or renamed into it.
         fs::permissions(cfg, fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
         // The superuser writes anywhere: save as nobody instead.
         const bool root = geteuid() == 0;
         if (root) EXPECT_EQ(seteuid(65534), 0);
         return Undo(nullptr, [root, cfg](void*) {
           // The effective user goes back to 0 before the permissions are restored, because the
           // unprivileged user could not change them.
           if (root) EXPECT_EQ(seteuid(0), 0);
           fs::permissions(cfg, fs::perms::owner_all);
         });
       }},
      {"a full disk (the size limit stands in for it)",
       [] {
         // Passing the file size limit would otherwise end the process with SIGXFSZ; with the
         // signal ignored, the write just fails with an error.
         signal(SIGXFSZ, SIG_IGN);
         rlimit old{};
         getrlimit(RLIMIT_FSIZE, &old);
         rlimit tight = old;
         // An 8-byte ceiling lies below the size of the new text, so the temporary file cannot be
         // written out in full.
         tight.rlim_cur = 8;
         setrlimit(RLIMIT_FSIZE, &tight);
         return Undo(nullptr, [old](void*) { setrlimit(RLIMIT_FSIZE, &old); });
       }},
  };
  const std::string old_text = "+Old\r\n\tu1\r\n";
  for (const auto& c : cases) {
    WriteFile(cfg / "a-group.txt", old_text);
    GroupTree tree(cfg.string(), "a");
    tree.LoadGroups({"u1", "u2"});
    // The long name makes the text to save far larger than the 8-byte limit of the disk case.
    tree.AddGroup(nullptr, "A name long enough to pass the limit");
    std::string error;
    {
      // The Undo is dropped at the closing brace, so permissions or the limit are back to normal
      // before the file is read and the folder counted.
      Undo undo = c.break_it();
      EXPECT_FALSE(tree.SaveGroups(&error)) << c.what;
    }
    EXPECT_NE(error.find("a-group.txt"), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(FileText(cfg / "a-group.txt"), old_text) << c.what;
    EXPECT_EQ(std::distance(fs::directory_iterator(cfg), fs::directory_iterator()), 1)
        << c.what << ": a temporary file was left";
  }
}

// A file found only in the working folder is loaded and written at once into the configuration
// folder, in the saved form with CRLF and the unnamed camera first. After that the working
// folder's copy is ignored, and loading with no file anywhere creates none.
TEST_F(GroupFiles, AFileInTheWorkingFolderMovesOnceToTheConfigurationFolder) {
  const fs::path cfg = dir_ / "cfg", cwd = dir_ / "cwd";
  WriteFile(cwd / "a-group.txt", "+Old\n\tu1\n");
  GroupTree tree(cfg.string(), "a", cwd.string());
  tree.LoadGroups({"u1", "u2"});
  EXPECT_EQ(Outline(tree), "u2\n+Old\n.u1\n");
  EXPECT_EQ(FileText(cfg / "a-group.txt"), "u2\r\n+Old\r\n\tu1\r\n");
  // From now on the configuration folder's file counts.
  WriteFile(cwd / "a-group.txt", "+Other\n");
  GroupTree later(cfg.string(), "a", cwd.string());
  later.LoadGroups({"u1", "u2"});
  EXPECT_EQ(Outline(later), "u2\n+Old\n.u1\n");

  // Without any file, loading writes nothing.
  GroupTree fresh(cfg.string(), "b", cwd.string());
  fresh.LoadGroups({"u1"});
  EXPECT_FALSE(fs::exists(cfg / "b-group.txt"));
}

TEST(GroupMenu, OffersWhatTheRightClickHit) {
  GroupTree tree("/nonexistent", "a");
  // With u1 inside G and no other camera, G is the root's first child and u1 is G's first child,
  // which the cases pick directly.
  tree.LoadText("+G\n\tu1\n", {"u1"});
  const struct {
    const char* what;
    const GroupItemData* hit;
    bool shown, add, remove, rename, open;
  } cases[] = {
      {"empty space: only adding a group", nullptr, true, true, false, false, false},
      {"a group: everything", tree.root()->children[0].get(), true, true, true, true, true},
      {"a camera: no menu", tree.root()->children[0]->children[0].get(), false, false, false, false,
       false},
  };
  for (const auto& c : cases) {
    const GroupMenuState m = GroupMenuFor(c.hit);
    EXPECT_EQ(m.shown, c.shown) << c.what;
    EXPECT_EQ(m.add, c.add) << c.what;
    EXPECT_EQ(m.remove, c.remove) << c.what;
    EXPECT_EQ(m.rename, c.rename) << c.what;
    EXPECT_EQ(m.open, c.open) << c.what;
  }
}

// The needle, trimmed of surrounding spaces, must occur in the name or the uuid, ignoring case; an
// empty or all-space needle matches. "ZVX1002" fails because it is not a run of the uuid, while
// "zvx00" and "1001" are.
TEST(GroupFilter, MatchesNameOrUuidWithoutCase) {
  const struct {
    const char* needle;
    bool match;
  } cases[] = {
      {"", true},     {"  ", true},     {"front", true},   {"FRONT DOOR", true}, {"zvx00", true},
      {"1001", true}, {" door ", true}, {"garden", false}, {"前门", true},       {"ZVX1002", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CameraMatches("Front Door 前门", "ZVX0000000001001", c.needle), c.match) << c.needle;
}

// Only u2, device 1, matches. Its group Garden and Garden's parent Home stay visible, while u1,
// Empty and Other with u3 are left out.
TEST(GroupFilter, GroupsHoldingAMatchStayVisible) {
  GroupTree tree("/nonexistent", "a");
  tree.LoadText("+Home\n\t+Garden\n\t\tu2\n\tu1\n+Empty\n+Other\n\tu3\n", {"u1", "u2", "u3"});
  const auto shown = VisibleItems(*tree.root(), [](int device) { return device == 1; });  // u2
  std::string visible;
  ForEachItem(*tree.root(), [&](const GroupItemData& i) {
    if (shown.count(&i)) visible += (i.is_group() ? "+" + i.name : tree.uuid(i.device)) + " ";
  });
  EXPECT_EQ(visible, "+Home +Garden u2 ");
}

// Empty tiles before or between names keep their slot as an empty field, but trailing empty tiles
// are dropped, so four empty tiles format to "" and read back as no slots.
TEST(GroupTilesMemory, KeepsSlotsOfEmptyTiles) {
  using Slots = std::vector<std::string>;
  const struct {
    Slots tiles;
    std::string text;
    Slots read_back;
  } cases[] = {
      {{}, "", {}},
      {{"", "", "", ""}, "", {}},
      {{"u1", "", "u3", ""}, "u1,,u3", {"u1", "", "u3"}},
      {{"", "u2"}, ",u2", {"", "u2"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatTileMemory(c.tiles), c.text);
    EXPECT_EQ(ParseTileMemory(c.text), c.read_back) << c.text;
  }
}
