// The Cap-Zoom grammar, for example "2lenses;times:L1.0,E3.0F6.0":
//   text   := token (";" token){0,2}          later text is ignored
//   token  := DIGIT "lenses" | "times:" ("unknown" ... | item ("," item)*) | other
//   item   := blanks [L|E|S|any non-digit] number suffix*   (the last of three or
//             more items may instead be the total steps, a plain number)
//   suffix := "F" number | "/" number | "@(" ... ")"
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device/device_caps.h"

namespace {

// Step counts beyond this are nonsense from the camera; the bound keeps the
// float-to-int conversions and the sums defined.
constexpr double kMaxSteps = 1000000.0;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A plain decimal number ("12", "3.5", ".5") at *p; advances *p past it.
// No sign, no exponent. 0 when there is none.
double ReadNumber(const char** p) {
  const char* s = *p;
  double v = 0.0;
  while (IsDigit(*s)) v = v * 10.0 + (*s++ - '0');
  if (*s == '.') {
    ++s;
    double scale = 0.1;
    while (IsDigit(*s)) {
      v += (*s++ - '0') * scale;
      scale /= 10.0;
    }
  }
  *p = s;
  return v;
}

int ClampSteps(double v) {
  if (!(v > 0.0)) return 0;
  return v > kMaxSteps ? static_cast<int>(kMaxSteps) : static_cast<int>(v);
}

std::vector<std::string> Split(const std::string& text, char sep, size_t max_parts) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (parts.size() < max_parts) {
    size_t end = text.find(sep, start);
    if (end == std::string::npos) {
      parts.push_back(text.substr(start));
      break;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// One stage item, blanks already skipped. `position` is the stage's index,
// which gives the kind when the item has no kind letter.
ZOOMDESC ParseStage(const char* s, int position) {
  ZOOMDESC stage;
  switch (*s) {
    case 'L':
      stage.kind = 0;
      break;
    case 'E':
      stage.kind = 1;
      break;
    case 'S':
      stage.kind = 2;
      break;
    default:
      stage.kind = position == 1 ? 1 : 0;
      break;
  }
  if (!IsDigit(*s)) ++s;
  stage.value = static_cast<float>(ReadNumber(&s));
  for (bool more = true; more && *s;) {
    switch (*s) {
      case 'F':
        ++s;
        stage.f_value = static_cast<float>(ReadNumber(&s));
        break;
      case '/':
        ++s;
        stage.nSteps = ClampSteps(ReadNumber(&s));
        break;
      case '@':
        if (s[1] != '(') {
          more = false;
          break;
        }
        if (const char* close = strchr(s, ')')) {
          s = close + 1;
        } else {
          s += strlen(s);  // unclosed: the rest is the ignored part
        }
        break;
      default:
        more = false;  // anything else ends the item
        break;
    }
  }
  if (stage.f_value < 0.0001f) stage.f_value = stage.value;
  return stage;
}

void ParseTimes(const std::string& rest, ZoomDescription* zd) {
  zd->total_steps = 0;
  if (rest.compare(0, 7, "unknown") == 0) {
    zd->lens_count = 1;
    return;
  }
  std::vector<std::string> items = Split(rest, ',', std::string::npos);
  for (std::string& item : items) {
    size_t first = item.find_first_not_of(" \t");
    item = first == std::string::npos ? "" : item.substr(first);
  }
  if (items.size() >= 3 && !items.back().empty() && IsDigit(items.back()[0])) {
    const char* p = items.back().c_str();
    zd->total_steps = ClampSteps(ReadNumber(&p));
    items.pop_back();
  }
  zd->stage_count = 0;
  for (ZOOMDESC& stage : zd->stages) stage = ZOOMDESC{};
  for (const std::string& item : items) {
    if (item.empty()) continue;
    if (zd->stage_count == kZoomStagesMax) break;  // room for four stages only
    zd->stages[zd->stage_count] = ParseStage(item.c_str(), zd->stage_count);
    ++zd->stage_count;
  }
}

}  // namespace

int ParseZoomDescription(const char* text, ZoomDescription* zd) {
  *zd = ZoomDescription{};
  for (const std::string& token : Split(text ? text : "", ';', 3)) {
    if (token.size() == 7 && IsDigit(token[0]) && token.compare(1, 6, "lenses") == 0) {
      if (zd->total_steps == 0) zd->lens_count = zd->total_steps = token[0] - '0';
    } else if (token.compare(0, 6, "times:") == 0) {
      ParseTimes(token.substr(6), zd);
    }
  }

  const int n = zd->stage_count;
  if (n >= 2) {
    int with_steps = 0;
    for (int i = 0; i < n; ++i) with_steps += zd->stages[i].nSteps != 0;
    if (with_steps != 0 && with_steps != n) {
      fputs("Should set or not set nSteps for all ZOOMDESC\n", stdout);
      return 0;
    }
  }

  double zoom = 1.0, focal = 1.0;
  for (int i = 0; i < n; ++i) {
    zoom *= zd->stages[i].value;
    focal *= zd->stages[i].f_value;
  }
  zd->zoom_product = static_cast<float>(zoom);
  zd->focal_product = static_cast<float>(focal);

  if (n > 0 && zd->stages[0].nSteps != 0) {
    int sum = 0;
    for (int i = 0; i < n; ++i) sum += zd->stages[i].nSteps;
    zd->total_steps = zd->total_steps + sum + 1 - n;
    zd->step_mode = 3;
  } else if (zd->total_steps == 0) {
    zd->total_steps = ClampSteps(std::floor(zoom + 0.5));  // halves up
  }
  return 1;
}
