// JsonRef: a typed accessor over one parsed JSON item (cJSON), with the
// fallbacks every response reader relies on: an absent member, a wrong type or
// an empty reference gives an empty text, 0 or false, never a crash.
#pragma once

#include <cjson/cJSON.h>

#include <cstdint>
#include <string>

class JsonRef {
 public:
  // Kinds returned by Kind().
  enum : int {
    kNone = 0,
    kNull = 1,
    kBool = 2,
    kString = 3,
    kNumber = 4,
    kArray = 5,
    kObject = 6,
    kRaw = 7
  };

  JsonRef() = default;
  // Refers to `item`; when `owns`, the item is deleted with this reference.
  explicit JsonRef(cJSON* item, bool owns = false) : item_(item), owns_(owns) {}
  ~JsonRef();
  JsonRef(JsonRef&& other) noexcept;
  JsonRef& operator=(JsonRef&& other) noexcept;
  JsonRef(const JsonRef&) = delete;
  JsonRef& operator=(const JsonRef&) = delete;

  // Parses `text` into an owning reference (empty when it is not JSON, and
  // when it holds absurdly many values for its size: see kMinBytesPerValue).
  static JsonRef Parse(const std::string& text);

  // A parsed tree costs about a hundred bytes per value. Real answers spend
  // well over this many bytes of text per value (member names, quotes), so
  // a text below it is a flood of tiny values meant to exhaust memory and is
  // refused before any tree is built; short texts are always parsed.
  static constexpr size_t kMinBytesPerValue = 8;
  static constexpr size_t kAlwaysParsedBytes = 64 * 1024;

  // Member by key, compared ignoring ASCII case; never owning.
  JsonRef operator[](const char* key) const;
  // Array element; never owning.
  JsonRef operator[](int index) const;

  int Size() const;
  // Calls f(JsonRef) for each element of an array, or member of an object,
  // in order; linear in the count (an index per element would be quadratic).
  template <typename F>
  void ForEach(F f) const {
    if (!item_) return;
    const cJSON* child = nullptr;
    cJSON_ArrayForEach(child, item_) f(JsonRef(const_cast<cJSON*>(child)));
  }
  bool Valid() const { return item_ != nullptr; }
  bool HasKey(const char* key) const;
  // The text of a JSON string, else null.
  const char* StringOrNull() const;
  // The text of a JSON string, else "".
  std::string String() const;
  // A number gives its integer value (clamped to int64); a string gives the
  // decimal value of its leading digits after optional blanks and a sign
  // ("" or non-numeric: 0); anything else gives 0.
  int64_t Integer() const;
  int Kind() const;

  cJSON* Item() const { return item_; }
  // Gives up ownership and returns the item.
  cJSON* Release();

 private:
  cJSON* item_ = nullptr;
  bool owns_ = false;
};

// How many values a JSON text holds, roughly (separators outside strings),
// counted without building a tree.
size_t CountJsonValues(const std::string& text);

// The decimal value of a text's leading digits after optional blanks and a
// sign, clamped to int64; 0 when there are none.
int64_t LeadingDecimal(const char* text);
