/*
 * Implements JsonRef's ownership and typed reads. An owning reference from Parse deletes its tree
 * when it is destroyed; references from indexing point into that tree without owning it and must
 * not outlive it. Moves hand ownership over and leave the source empty. Parse screens large texts
 * with CountJsonValues before building any tree.
 */
#include "account/json_ref.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

JsonRef::~JsonRef() {
  if (owns_) cJSON_Delete(item_);
}

JsonRef::JsonRef(JsonRef&& other) noexcept
    : item_(std::exchange(other.item_, nullptr)), owns_(std::exchange(other.owns_, false)) {}

JsonRef& JsonRef::operator=(JsonRef&& other) noexcept {
  if (this != &other) {
    // The old owned tree is freed before the new one is taken; a self-move is skipped so the tree
    // is not freed while it is still held.
    if (owns_) cJSON_Delete(item_);
    item_ = std::exchange(other.item_, nullptr);
    owns_ = std::exchange(other.owns_, false);
  }
  return *this;
}

// Starts at 1 and adds one per comma outside strings; a backslash skips the next character, so an
// escaped quote does not end the string. Example: {"a":1,"b":"x,y"} counts 2.
size_t CountJsonValues(const std::string& text) {
  size_t values = 1;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == ',') {
      ++values;
    }
  }
  return values;
}

JsonRef JsonRef::Parse(const std::string& text) {
  // Example: a 100 KB text (102,400 bytes, over 65,536) with 20,000 commas counts 20,001 values;
  // 20,001 × 8 = 160,008, which exceeds 102,400, so the text is refused.
  if (text.size() > kAlwaysParsedBytes && CountJsonValues(text) * kMinBytesPerValue > text.size())
    return JsonRef();
  return JsonRef(cJSON_ParseWithLength(text.data(), text.size()), true);
}

JsonRef JsonRef::operator[](const char* key) const {
  return JsonRef(item_ ? cJSON_GetObjectItem(item_, key) : nullptr);
}

JsonRef JsonRef::operator[](int index) const {
  return JsonRef(item_ ? cJSON_GetArrayItem(item_, index) : nullptr);
}

int JsonRef::Size() const { return item_ ? cJSON_GetArraySize(item_) : 0; }

bool JsonRef::HasKey(const char* key) const { return item_ && cJSON_HasObjectItem(item_, key); }

const char* JsonRef::StringOrNull() const {
  return cJSON_IsString(item_) ? item_->valuestring : nullptr;
}

std::string JsonRef::String() const {
  const char* s = StringOrNull();
  return s ? s : "";
}

int64_t LeadingDecimal(const char* text) {
  if (!text) return 0;
  // strtoll skips blanks, takes a sign and clamps on overflow.
  return strtoll(text, nullptr, 10);
}

int64_t JsonRef::Integer() const {
  if (cJSON_IsNumber(item_)) {
    double v = item_->valuedouble;
    if (std::isnan(v)) return 0;
    // The bounds lie just inside int64's range (about 9.22e18), so the cast below cannot overflow;
    // larger magnitudes clamp.
    if (v >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (v <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
  }
  if (cJSON_IsString(item_)) return LeadingDecimal(item_->valuestring);
  return 0;
}

int JsonRef::Kind() const {
  if (!item_) return kNone;
  // Only the low byte holds the type; cJSON keeps flags such as IsReference in the higher bits.
  switch (item_->type & 0xFF) {
    case cJSON_False:
    case cJSON_True:
      return kBool;
    case cJSON_NULL:
      return kNull;
    case cJSON_Number:
      return kNumber;
    case cJSON_String:
      return kString;
    case cJSON_Array:
      return kArray;
    case cJSON_Object:
      return kObject;
    case cJSON_Raw:
      return kRaw;
    default:
      return kNone;
  }
}

cJSON* JsonRef::Release() {
  // After this, the destructor deletes nothing, and the caller owns the returned tree.
  owns_ = false;
  return std::exchange(item_, nullptr);
}
