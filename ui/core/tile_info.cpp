/*
 * Builds the information a tile shows as label and value pairs, in the caller's language. The
 * first pair is the camera's name with an empty label. Resolution, codec, frame rate and bit rate
 * follow, then the connection kind when there is a session, then the age of the newest frame, then
 * battery and 4G lines only for cameras that have them. Size, codec and age show the "none yet"
 * text until the meter has read them. The mask helpers keep which slots show this information, one
 * bit per slot.
 */
#include "ui/core/tile_info.h"

#include <cstdio>

#include "media/av_types.h"
#include "ui/core/tile_status.h"

namespace {

// The text is cut to 47 characters by snprintf, which is far more than either rate format needs.
std::string Printed(const char* format, double value) {
  char text[48];
  snprintf(text, sizeof text, format, value);
  return text;
}

std::string CodecName(uint32_t codec) {
  switch (codec) {
    case CODEC_H264:
      return "H.264";
    case CODEC_H265:
      return "H.265";
    default:
      return "-";
  }
}

}  // namespace

std::vector<TileInfoLine> TileInfoLines(UiLanguage lang, const TileInfoInputs& in) {
  auto text = [lang](int id) { return LoadTextIn(lang, id); };
  std::vector<TileInfoLine> lines;
  lines.push_back({"", in.name});
  const LensMeasure& v = in.video;
  const std::string none = text(IDS_INFO_NONE_YET);
  lines.push_back(
      {text(IDS_INFO_RESOLUTION),
       v.width > 0 ? std::to_string(v.width) + " x " + std::to_string(v.height) : none});
  // The codec is shown once any frame was seen; a codec other than H.264 or H.265 shows as "-".
  lines.push_back({text(IDS_INFO_CODEC), v.seen ? CodecName(v.codec) : none});
  lines.push_back({text(IDS_INFO_FRAME_RATE), Printed("%.1f fps", v.fps)});
  lines.push_back({text(IDS_INFO_BIT_RATE), Printed("%.0f kbit/s", v.kbps)});
  if (in.connection >= 0)
    lines.push_back(
        {text(IDS_INFO_CONNECTION), text(in.connection == 1 ? IDS_INFO_RELAYED : IDS_INFO_DIRECT)});
  // A newest_ms of 0 means no frame yet. Otherwise the age is now minus newest, for example 5300 -
  // 5000 = 300 fed to the "ago" format.
  lines.push_back({text(IDS_INFO_FRAME_AGE),
                   v.newest_ms > 0 ? FormatCount(text(IDS_INFO_AGO_FMT),
                                                 static_cast<int>(in.now_ms - v.newest_ms))
                                   : none});
  if (in.battery_kind > 0)
    lines.push_back(
        {text(IDS_INFO_BATTERY), text(in.battery_kind == 1 ? IDS_INFO_SLEEPS : IDS_INFO_YES)});
  if (in.mobile) lines.push_back({text(IDS_INFO_CELLULAR), "4G"});
  return lines;
}

// Slots outside 0..30 read as not shown, which keeps the shift clear of the int's sign bit.
bool InfoShownInSlot(int mask, int slot) { return slot >= 0 && slot < 31 && (mask >> slot) & 1; }

int WithInfoInSlot(int mask, int slot, bool shown) {
  if (slot < 0 || slot >= 31) return mask;
  return shown ? mask | (1 << slot) : mask & ~(1 << slot);
}
