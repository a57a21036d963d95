// GroupTree: the user's groups of cameras for one account, as the tree view
// shows them, and their file.
//
// The group file is UTF-8 text, one entry a line. The indentation of a line
// is its number of leading spaces and tabs, each one level. After it, "+name"
// is a group and anything else the uuid of a camera; an entry belongs to the
// innermost group above it with a smaller indentation. Empty lines and lines
// starting with "#" or ";" (after the indentation) are skipped, trailing
// white space is dropped. It is written with one tab a level, in tree order,
// each line ending in "\r\n" so the files of both systems read alike.
//
// Cameras the file does not name go to the top, in list order, above the
// groups; uuids the account no longer has are dropped (and leave the file at
// the next save); a camera named twice shows twice. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

enum class GroupItemKind : int { kGroup = 0, kDevice = 1 };

// The group menu's commands: those of menu 147, and opening a group's
// cameras in the tiles.
enum GroupCommand : int {
  kCmdAddGroup = 32778,
  kCmdDeleteGroup = 32779,
  kCmdRenameGroup = 32782,
  kCmdOpenGroup = 32790,
};

// One row of the tree. The tree owns its rows through their parents.
struct GroupItemData {
  GroupItemKind kind = GroupItemKind::kGroup;
  std::string name;                 // a group's name
  int device = -1;                  // a camera: its index in the device list
  bool expanded = false;            // a group shows what it holds
  GroupItemData* parent = nullptr;  // null only for the root
  std::vector<std::unique_ptr<GroupItemData>> children;

  bool is_group() const { return kind == GroupItemKind::kGroup; }
  bool is_device() const { return kind == GroupItemKind::kDevice; }
  // Number of groups above it: 0 at the top, -1 for the root itself.
  int Level() const;
};

class GroupTree {
 public:
  // `working_dir` is where older versions kept the file ("" for none).
  GroupTree(std::string config_dir, std::string account, std::string working_dir = "");
  GroupTree(const GroupTree&) = delete;
  GroupTree& operator=(const GroupTree&) = delete;

  const std::string& account() const { return account_; }
  const std::string& file_path() const { return path_; }

  // Rebuilds the tree from the group file for the account's cameras (their
  // uuids in list order). A file found only in the working folder is read
  // and then saved to the configuration folder. Loading never writes
  // otherwise.
  void LoadGroups(const std::vector<std::string>& uuids);
  // The same from the file's text.
  void LoadText(std::string_view text, const std::vector<std::string>& uuids);
  // The file's text for the tree as it is.
  std::string Text() const;
  // Writes the file (see ReplaceFile): false with the reason in *error, and
  // the old file untouched.
  bool SaveGroups(std::string* error = nullptr) const;
  void Clear();

  GroupItemData* root() { return &root_; }
  const GroupItemData* root() const { return &root_; }
  // The camera's uuid ("" outside the list the tree was loaded for).
  const std::string& uuid(int device) const;

  // A group, last under `parent` (the root when null), which opens.
  GroupItemData* AddGroup(GroupItemData* parent, std::string name);
  void RenameGroup(GroupItemData* group, std::string name);
  // Removes a group and the groups below it; every camera they held moves to
  // the group's parent.
  void DeleteGroup(GroupItemData* group);
  // Moves a camera row last under `parent` (a group, or the root when null),
  // which opens. Returns the row (the same object).
  GroupItemData* MoveDeviceItem(GroupItemData* item, GroupItemData* parent);

  // The cameras in and below `group` in tree order, each once.
  std::vector<int> DevicesIn(const GroupItemData* group) const;

 private:
  GroupItemData* AddDevice(GroupItemData* parent, int device);

  std::string account_;
  std::string path_;
  std::string legacy_path_;  // "" when there is no other place to look
  std::vector<std::string> uuids_;
  GroupItemData root_;
};

// Visits every row below `item` in tree order (a row, then what it holds,
// then its next sibling).
void ForEachItem(const GroupItemData& item, const std::function<void(const GroupItemData&)>& fn);

// The group menu for a right click on `hit` (null: empty space): nothing on
// a camera; on a group every entry; on empty space only adding a group (at
// the top), the rest disabled.
struct GroupMenuState {
  bool shown = false;
  bool add = false;
  bool remove = false;
  bool rename = false;
  bool open = false;  // open the group's cameras in the tiles
};
GroupMenuState GroupMenuFor(const GroupItemData* hit);

// True when the camera's name or uuid holds `needle`, letters compared
// without regard to case; an empty (or all blank) needle matches every camera.
bool CameraMatches(std::string_view name, std::string_view uuid, std::string_view needle);

// The rows a filtered tree shows: the cameras `matches` accepts and every
// group holding one of them, at any depth.
std::unordered_set<const GroupItemData*> VisibleItems(
    const GroupItemData& root, const std::function<bool(int device)>& matches);
