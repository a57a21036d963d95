/*
 * Copies a text one character at a time, replacing with "***" each value whose name, lower-cased,
 * contains a secret fragment. At a double quote it tries to read a JSON member (quoted name,
 * colon, value). At an '=' after name characters it walks back over the name instead. So
 * "password":"pw" becomes "password":"***", and "a=1&token=xyz" becomes "a=1&token=***". Anything
 * that fits neither shape is copied unchanged.
 */
#include "base/secret_mask.h"

#include <algorithm>
#include <cctype>

namespace {

// Lower-case fragments of member names whose values are secrets.
const char* const kSecretNames[] = {"password", "passwd",  "pwd",   "token",
                                    "secret",   "des_key", "deskey"};

// The name is taken by value so it can lower-case its own copy. A fragment anywhere in the name
// counts, so "SecurityToken" matches through "token".
bool IsSecretName(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* s : kSecretNames)
    if (name.find(s) != std::string::npos) return true;
  return false;
}

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

// `"name"  :  value` at `at` (a quote): where the value starts and ends
// (a JSON string without its quotes, or a bare number or word), or false.
bool JsonMemberValue(const std::string& t, size_t at, std::string* name, size_t* from, size_t* to) {
  const size_t close = t.find('"', at + 1);
  if (close == std::string::npos) return false;
  *name = t.substr(at + 1, close - at - 1);
  size_t i = close + 1;
  while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
  if (i >= t.size() || t[i] != ':') return false;
  ++i;
  while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
  if (i >= t.size()) return false;
  if (t[i] == '"') {
    size_t j = i + 1;
    while (j < t.size() && t[j] != '"') j += t[j] == '\\' ? 2 : 1;
    *from = i + 1;
    *to = std::min(j, t.size());
    return true;
  }
  // A bare value ends at a comma, a closing brace or bracket, or white space; an empty one yields
  // false.
  size_t j = i;
  while (j < t.size() && t[j] != ',' && t[j] != '}' && t[j] != ']' &&
         !std::isspace(static_cast<unsigned char>(t[j])))
    ++j;
  *from = i;
  *to = j;
  return j > i;
}

}  // namespace

std::string MaskSecrets(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    std::string name;
    size_t from = 0, to = 0;
    if (c == '"' && JsonMemberValue(text, i, &name, &from, &to)) {
      if (IsSecretName(name)) {
        out.append(text, i, from - i);
        out += "***";
        // Resumes at a string value's closing quote. That quote then fails as a member name and is
        // copied by the plain path.
        i = to;
      } else {
        out.append(text, i, from - i);  // the name and the colon; the value is scanned next
        i = from;
      }
      continue;
    }
    if (c == '=' && i > 0 && IsNameChar(text[i - 1])) {
      size_t start = i;
      while (start > 0 && IsNameChar(text[start - 1])) --start;
      // The name has already been copied one character at a time, so only "=***" is added.
      if (IsSecretName(text.substr(start, i - start))) {
        size_t end = i + 1;
        while (end < text.size() && text[end] != '&' && text[end] != ';' && text[end] != ' ' &&
               text[end] != '\n')
          ++end;
        out += "=***";
        i = end;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}
