/*
 * Reads and edits INI-style text files made of "[section]" headers, "key=value" lines, and comment
 * lines that begin with ';' or '#'. Each call reads the whole file into lines and finds the first
 * section of that name with FindSection, comparing names without regard to case. Readers then scan
 * that section's body; writers edit the line vector and hand it to WriteAll, which writes a
 * temporary file and renames it over the original. Values lose one pair of surrounding quotes when
 * read, and writers store them exactly as given. Nothing is kept between calls.
 */
#include "platform/profile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <fstream>
#include <sstream>

namespace profile {
namespace {

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool SameName(const std::string& a, const std::string& b) {
  // The names must have equal length and match ignoring ASCII case, so "Size" matches "size" but
  // not "sizes".
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

std::string StripQuotes(const std::string& v) {
  // Only a matching pair is removed: 'a' becomes a, while "a' stays unchanged.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// The file as lines, without line ends; a UTF-8 byte-order mark is dropped.
std::vector<std::string> ReadLines(const std::string& path, bool* exists = nullptr) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  // A missing file yields no lines, so writers then create it from scratch.
  if (exists) *exists = static_cast<bool>(in);
  if (!in) return lines;
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    // A byte-order mark is dropped only from the first line. The carriage return strip below makes
    // CRLF files read like LF files, and WriteAll writes LF endings back.
    if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    first = false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// "[name]" gives name; anything else nullopt.
std::optional<std::string> SectionName(const std::string& raw) {
  std::string t = Trim(raw);
  // Anything after ']' is ignored, and the name is trimmed: "[ net ] ; x" gives "net".
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  size_t close = t.find(']');
  if (close == std::string::npos) return std::nullopt;
  return Trim(t.substr(1, close - 1));
}

bool IsComment(const std::string& t) { return t.empty() || t[0] == ';' || t[0] == '#'; }

// Splits "key=value"; false for lines without "=".
bool SplitEntry(const std::string& raw, std::string* key, std::string* value) {
  std::string t = Trim(raw);
  // Comment lines are skipped even when they contain '='.
  if (IsComment(t)) return false;
  size_t eq = t.find('=');
  // The split is at the first '=', so the value may hold more: "a = b=c" gives key "a" and value
  // "b=c".
  if (eq == std::string::npos) return false;
  *key = Trim(t.substr(0, eq));
  *value = Trim(t.substr(eq + 1));
  return true;
}

// Line range [begin, end) of a section's body; begin is the line after the header.
// Returns false when the section is absent. The first section of that name wins.
bool FindSection(const std::vector<std::string>& lines, const std::string& section, size_t* begin,
                 size_t* end) {
  for (size_t i = 0; i < lines.size(); ++i) {
    auto name = SectionName(lines[i]);
    if (!name || !SameName(*name, section)) continue;
    size_t j = i + 1;
    while (j < lines.size() && !SectionName(lines[j])) ++j;
    *begin = i + 1;
    *end = j;
    return true;
  }
  return false;
}

bool WriteAll(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) {
    text += l;
    text += '\n';
  }
  // A new file gets 0600; an existing file keeps its permission bits.
  mode_t mode = 0600;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;

  // The temporary file sits in the same folder, so rename replaces the target in one step. The pid
  // suffix keeps processes from sharing a temporary name.
  std::string tmp = path + ".tmp." + std::to_string(getpid());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  fchmod(fd, mode);  // the umask must not widen or narrow it
  const char* p = text.data();
  size_t left = text.size();
  bool ok = true;
  while (left > 0) {
    // A short write advances and continues, and EINTR retries; any other error stops the loop.
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // Syncing before the rename keeps the new name from pointing at data not yet on disk.
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  // After any failure the temporary file is removed and the original stays as it was.
  if (!ok) unlink(tmp.c_str());
  return ok;
}

}  // namespace

// Works like atoi but saturates. Leading spaces and one sign are accepted, parsing stops at the
// first non-digit ("12abc" gives 12), and no digits gives 0. "99999999999" gives INT_MAX, and
// "-99999999999" gives INT_MIN.
int ParseInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long v = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    v = v * 10 + (text[i] - '0');
    // The cap is INT_MAX + 1 so that negating it gives exactly INT_MIN and the sum never
    // overflows.
    if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  return static_cast<int>(v);
}

std::optional<std::string> GetString(const std::string& path, const std::string& section,
                                     const std::string& key) {
  auto lines = ReadLines(path);
  size_t b, e;
  if (!FindSection(lines, section, &b, &e)) return std::nullopt;
  for (size_t i = b; i < e; ++i) {
    std::string k, v;
    // The first matching key in the section wins; later duplicates are ignored.
    if (SplitEntry(lines[i], &k, &v) && SameName(k, key)) return StripQuotes(v);
  }
  return std::nullopt;
}

std::string GetString(const std::string& path, const std::string& section, const std::string& key,
                      const std::string& def) {
  return GetString(path, section, key).value_or(def);
}

int GetInt(const std::string& path, const std::string& section, const std::string& key, int def) {
  auto v = GetString(path, section, key);
  // A key that is present but not numeric gives 0, not def.
  return v ? ParseInt(*v) : def;
}

std::vector<Entry> GetSection(const std::string& path, const std::string& section) {
  std::vector<Entry> out;
  auto lines = ReadLines(path);
  size_t b, e;
  if (!FindSection(lines, section, &b, &e)) return out;
  for (size_t i = b; i < e; ++i) {
    std::string k, v;
    // Duplicate keys are all returned, in file order.
    if (SplitEntry(lines[i], &k, &v)) out.emplace_back(k, StripQuotes(v));
  }
  return out;
}

bool WriteString(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& value) {
  auto lines = ReadLines(path);
  size_t b, e;
  std::string line = key + "=" + value;
  if (!FindSection(lines, section, &b, &e)) {
    // A missing section is appended at the end, after one blank line unless the file is empty or
    // already ends with a blank line.
    if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
    lines.push_back("[" + section + "]");
    lines.push_back(line);
    return WriteAll(path, lines);
  }
  // New keys go after the last non-blank line, so blank lines before the next header stay in
  // place. With a body of "a=1" and "", the new line goes between them.
  size_t last_entry = b;  // insert after the section's last non-blank line
  for (size_t i = b; i < e; ++i) {
    std::string k, v;
    // Only the first matching line is replaced, and the whole line is rewritten.
    if (SplitEntry(lines[i], &k, &v) && SameName(k, key)) {
      lines[i] = line;
      return WriteAll(path, lines);
    }
    if (!Trim(lines[i]).empty()) last_entry = i + 1;
  }
  lines.insert(lines.begin() + static_cast<long>(last_entry), line);
  return WriteAll(path, lines);
}

bool DeleteKey(const std::string& path, const std::string& section, const std::string& key) {
  auto lines = ReadLines(path);
  size_t b, e;
  // An absent section or key counts as success, and the file is not rewritten.
  if (!FindSection(lines, section, &b, &e)) return true;
  for (size_t i = b; i < e; ++i) {
    std::string k, v;
    if (SplitEntry(lines[i], &k, &v) && SameName(k, key)) {
      // Only the first matching line is removed.
      lines.erase(lines.begin() + static_cast<long>(i));
      return WriteAll(path, lines);
    }
  }
  return true;
}

bool WriteSection(const std::string& path, const std::string& section,
                  const std::vector<Entry>& entries) {
  auto lines = ReadLines(path);
  std::vector<std::string> body;
  // Entries are written as given, with no quotes added.
  for (const auto& [k, v] : entries) body.push_back(k + "=" + v);
  size_t b, e;
  if (!FindSection(lines, section, &b, &e)) {
    if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
    lines.push_back("[" + section + "]");
    lines.insert(lines.end(), body.begin(), body.end());
    return WriteAll(path, lines);
  }
  // Keep one blank line before the next section if there was one.
  bool blank_before_next = e < lines.size() && e > b && Trim(lines[e - 1]).empty();
  if (blank_before_next) body.emplace_back();
  // The whole old body goes, including its comment and blank lines.
  lines.erase(lines.begin() + static_cast<long>(b), lines.begin() + static_cast<long>(e));
  lines.insert(lines.begin() + static_cast<long>(b), body.begin(), body.end());
  return WriteAll(path, lines);
}

}  // namespace profile
