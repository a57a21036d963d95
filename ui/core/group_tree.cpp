/*
 * Holds an account's tree of nested groups and device rows, loaded from and saved to a
 * tab-indented text file, and changed by add, rename, delete and move calls. Device rows store
 * indexes into the uuid list given to LoadText, so later indexes must refer to that same list.
 * LoadGroups reads the config-folder file; when that cannot be read, it reads a legacy copy in the
 * working folder once and saves it to the new place. Free helpers walk the tree in pre-order,
 * choose menu entries and work out which rows a search leaves visible.
 */
#include "ui/core/group_tree.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <utility>

#include "base/log.h"
#include "ui/core/group_file.h"

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view TrimEnd(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  s = TrimEnd(s);
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

// A name typed into a dialog becomes one line of the file: no line breaks
// or other control characters, no trailing blanks (they would not survive
// a reload).
std::string OneLine(std::string name) {
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return std::string(TrimEnd(name));
}

// Requires an item whose parent lists it; the parent gives up ownership to the caller.
std::unique_ptr<GroupItemData> Detach(GroupItemData* item) {
  auto& siblings = item->parent->children;
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [&](const auto& p) { return p.get() == item; });
  std::unique_ptr<GroupItemData> owned = std::move(*it);
  siblings.erase(it);
  return owned;
}

}  // namespace

int GroupItemData::Level() const {
  // Starts at -1, so the root's direct children are level 0 and the root itself is -1.
  int level = -1;
  for (const GroupItemData* p = parent; p; p = p->parent) ++level;
  return level;
}

GroupTree::GroupTree(std::string config_dir, std::string account, std::string working_dir)
    : account_(std::move(account)), path_(GroupFilePath(config_dir, account_)) {
  if (!working_dir.empty()) {
    std::error_code ec;
    const auto a = std::filesystem::weakly_canonical(working_dir, ec);
    const auto b = std::filesystem::weakly_canonical(config_dir, ec);
    // A legacy path is set only when the working folder resolves somewhere other than the config
    // folder, so the same file is never read twice.
    if (a != b) legacy_path_ = GroupFilePath(working_dir, account_);
  }
}

void GroupTree::Clear() {
  root_.children.clear();
  uuids_.clear();
}

const std::string& GroupTree::uuid(int device) const {
  // An index out of range returns a static empty string, so the caller can keep the reference.
  static const std::string kNone;
  return device >= 0 && device < static_cast<int>(uuids_.size()) ? uuids_[device] : kNone;
}

void GroupTree::LoadGroups(const std::vector<std::string>& uuids) {
  static const char* kFunc = "GroupTree::LoadGroups";
  std::string text;
  if (ReadWholeFile(path_, &text)) {
    LoadText(text, uuids);
  } else if (!legacy_path_.empty() && ReadWholeFile(legacy_path_, &text)) {
    // Older versions wrote the file wherever the program was started; it
    // moves here once, so the groups no longer depend on that folder.
    LoadText(text, uuids);
    std::string error;
    if (SaveGroups(&error))
      LogPrint(LOG_MILESTONE, stdout, kFunc, "groups of %s moved to %s\n", legacy_path_.c_str(),
               path_.c_str());
    else
      LogPrint(LOG_ERROR, stderr, kFunc, "groups of %s not moved: %s\n", legacy_path_.c_str(),
               error.c_str());
  } else {
    // With no readable file, every device still gets a row at the top level.
    LoadText("", uuids);
  }
  int groups = 0, cameras = 0;
  ForEachItem(root_, [&](const GroupItemData& i) { ++(i.is_group() ? groups : cameras); });
  LogPrint(LOG_MILESTONE, stdout, kFunc, "%d group(s), %d camera row(s) from %s\n", groups, cameras,
           path_.c_str());
}

void GroupTree::LoadText(std::string_view text, const std::vector<std::string>& uuids) {
  Clear();
  uuids_ = uuids;
  std::vector<bool> placed(uuids.size(), false);
  // A leading byte-order mark is dropped so that the first entry still parses.
  if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());

  // The groups open above the current line, with their indentation.
  std::vector<std::pair<GroupItemData*, size_t>> open;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    size_t indent = 0;
    while (indent < line.size() && (line[indent] == ' ' || line[indent] == '\t')) ++indent;
    const std::string_view entry = TrimEnd(line.substr(indent));
    // Blank lines, and lines starting with # or ;, are skipped.
    if (entry.empty() || entry[0] == '#' || entry[0] == ';') continue;

    while (!open.empty() && open.back().second >= indent) open.pop_back();
    GroupItemData* parent = open.empty() ? &root_ : open.back().first;
    if (entry[0] == '+') {
      open.emplace_back(AddGroup(parent, std::string(entry.substr(1))), indent);
      continue;
    }
    const auto it = std::find(uuids.begin(), uuids.end(), entry);
    if (it == uuids.end()) continue;  // no longer the account's
    const int device = static_cast<int>(it - uuids.begin());
    // A uuid listed twice gets two rows; placed only records that it appeared.
    AddDevice(parent, device);
    placed[device] = true;
    parent->expanded = true;
  }

  // Cameras the file does not name: at the top, in list order.
  std::vector<std::unique_ptr<GroupItemData>> unplaced;
  for (size_t i = 0; i < uuids.size(); ++i) {
    if (placed[i]) continue;
    auto item = std::make_unique<GroupItemData>();
    item->kind = GroupItemKind::kDevice;
    item->device = static_cast<int>(i);
    item->parent = &root_;
    unplaced.push_back(std::move(item));
  }
  root_.children.insert(root_.children.begin(), std::make_move_iterator(unplaced.begin()),
                        std::make_move_iterator(unplaced.end()));
}

std::string GroupTree::Text() const {
  std::string text;
  ForEachItem(root_, [&](const GroupItemData& i) {
    // Each level adds one tab, which LoadText counts as indentation. Lines end in CRLF, and
    // LoadText's TrimEnd drops the CR when reading.
    text.append(static_cast<size_t>(i.Level()), '\t');
    if (i.is_group())
      text += "+" + i.name;
    else
      text += uuid(i.device);
    text += "\r\n";
  });
  return text;
}

bool GroupTree::SaveGroups(std::string* error) const {
  std::string why;
  if (ReplaceFile(path_, Text(), &why)) return true;
  LogPrint(LOG_ERROR, stderr, "GroupTree::SaveGroups", "%s\n", why.c_str());
  if (error) *error = why;
  return false;
}

GroupItemData* GroupTree::AddGroup(GroupItemData* parent, std::string name) {
  // A null parent means the top level; the parent is always marked expanded.
  if (!parent) parent = &root_;
  auto g = std::make_unique<GroupItemData>();
  g->kind = GroupItemKind::kGroup;
  g->name = OneLine(std::move(name));
  g->parent = parent;
  parent->children.push_back(std::move(g));
  parent->expanded = true;
  return parent->children.back().get();
}

// Unlike AddGroup, this needs a non-null parent, because it is used directly.
GroupItemData* GroupTree::AddDevice(GroupItemData* parent, int device) {
  auto d = std::make_unique<GroupItemData>();
  d->kind = GroupItemKind::kDevice;
  d->device = device;
  d->parent = parent;
  parent->children.push_back(std::move(d));
  return parent->children.back().get();
}

void GroupTree::RenameGroup(GroupItemData* group, std::string name) {
  // The root and device rows are left unchanged.
  if (group && group->is_group() && group != &root_) group->name = OneLine(std::move(name));
}

void GroupTree::DeleteGroup(GroupItemData* group) {
  if (!group || !group->is_group() || group == &root_) return;
  // Device rows are collected first and moved afterwards, because moving them changes the children
  // vectors being walked.
  std::vector<GroupItemData*> cameras;
  std::function<void(GroupItemData&)> collect = [&](GroupItemData& g) {
    for (auto& child : g.children) {
      if (child->is_device()) cameras.push_back(child.get());
      collect(*child);
    }
  };
  collect(*group);
  GroupItemData* parent = group->parent;
  for (GroupItemData* c : cameras) MoveDeviceItem(c, parent);
  Detach(group);  // with the groups left below it
}

GroupItemData* GroupTree::MoveDeviceItem(GroupItemData* item, GroupItemData* parent) {
  if (!parent) parent = &root_;
  // Only device rows move, and only into group rows; otherwise the item is returned untouched.
  if (!item || !item->is_device() || !parent->is_group()) return item;
  std::unique_ptr<GroupItemData> owned = Detach(item);
  owned->parent = parent;
  parent->children.push_back(std::move(owned));
  parent->expanded = true;
  return item;
}

std::vector<int> GroupTree::DevicesIn(const GroupItemData* group) const {
  std::vector<int> devices;
  if (!group) return devices;
  std::set<int> seen;
  ForEachItem(*group, [&](const GroupItemData& i) {
    // A device with rows in several groups is reported once, in pre-order of its first appearance.
    if (i.is_device() && seen.insert(i.device).second) devices.push_back(i.device);
  });
  return devices;
}

// Pre-order: each item comes before its descendants, and the starting item itself is not visited.
void ForEachItem(const GroupItemData& item, const std::function<void(const GroupItemData&)>& fn) {
  for (const auto& child : item.children) {
    fn(*child);
    ForEachItem(*child, fn);
  }
}

GroupMenuState GroupMenuFor(const GroupItemData* hit) {
  GroupMenuState m;
  // A device row gets no menu. Empty space offers only add, and a group offers every entry.
  if (hit && hit->is_device()) return m;
  m.shown = true;
  m.add = true;
  m.remove = m.rename = m.open = hit != nullptr;
  return m;
}

bool CameraMatches(std::string_view name, std::string_view uuid, std::string_view needle) {
  needle = Trim(needle);
  // A blank or all-whitespace search matches every camera.
  if (needle.empty()) return true;
  // Bytes of UTF-8 sequences are all above 0x7F, so folding ASCII letters
  // never breaks a multi-byte character.
  auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  };
  auto holds = [&](std::string_view hay) {
    // Case-insensitive substring match over ASCII letters, so "CAM" finds "Front cam".
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end(), same) != hay.end();
  };
  return holds(name) || holds(uuid);
}

std::unordered_set<const GroupItemData*> VisibleItems(
    const GroupItemData& root, const std::function<bool(int device)>& matches) {
  std::unordered_set<const GroupItemData*> shown;
  ForEachItem(root, [&](const GroupItemData& i) {
    if (!i.is_device() || !matches(i.device)) return;
    // A matching device and its ancestors below the root are shown. The walk stops at the first
    // ancestor already inserted, because that ancestor's own ancestors were added at the same
    // time.
    for (const GroupItemData* p = &i; p && p != &root; p = p->parent) {
      if (!shown.insert(p).second) break;
    }
  });
  return shown;
}
