// The "moov" box tree written when a recording closes: one function per box,
// each appending its box to the writer's box buffer. Sizes are patched by
// EndBox once a box's contents are known. All integers are big-endian; every
// time is in milliseconds (timescale 1000).
#include "media/av_types.h"
#include "media/mp4/mp4_track.h"

namespace {

constexpr uint32_t kTimescale = 1000;

size_t BeginBox(ByteTable& b, const char* type) {
  size_t start = b.size();
  b.Put32(0);
  b.PutFourcc(type);
  return start;
}

size_t BeginFullBox(ByteTable& b, const char* type, uint8_t version, uint32_t flags) {
  size_t start = BeginBox(b, type);
  b.Put32((uint32_t(version) << 24) | (flags & 0xFFFFFF));
  return start;
}

// The one place that fixes a box's size: from its start to the buffer's end.
void EndBox(ByteTable& b, size_t start) { b.Patch32(start, uint32_t(b.size() - start)); }

void WriteMatrix(ByteTable& b) {
  const uint32_t unity[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
  for (uint32_t v : unity) b.Put32(v);
}

// A track plays from its first sample's time; an empty edit fills the time
// before it, so a track that starts late is not pulled to the file's start.
uint32_t PresentationDuration(const Mp4Track& t) { return t.first_time + t.duration; }

/* Movie header */
void WriteMvhd(ByteTable& b, const Mp4Writer* w, uint32_t duration) {
  uint32_t created = 0;
  for (int i = 0; i < w->track_count; i++) {
    if (w->tracks[i]->sample_count > 0) {
      created = w->tracks[i]->creation_time;
      break;
    }
  }
  size_t box = BeginFullBox(b, "mvhd", 0, 0);
  b.Put32(created);
  b.Put32(created);
  b.Put32(kTimescale);
  b.Put32(duration);
  b.Put32(0x00010000);  // rate 1.0
  b.Put16(0x0100);      // volume 1.0
  b.PutZeros(10);       // reserved
  WriteMatrix(b);
  b.PutZeros(24);                         // pre_defined
  b.Put32(uint32_t(w->track_count) + 1);  // next_track_ID
  EndBox(b, box);
}

/* Track header */
void WriteTkhd(ByteTable& b, const Mp4Track& t) {
  size_t box = BeginFullBox(b, "tkhd", 0, 1);  // enabled
  b.Put32(t.creation_time);
  b.Put32(t.creation_time);
  b.Put32(t.index + 1);
  b.Put32(0);  // reserved
  b.Put32(PresentationDuration(t));
  b.PutZeros(8);  // reserved
  b.Put16(0);     // layer
  b.Put16(0);     // alternate_group
  b.Put16(t.IsVideo() ? 0 : 0x0100);
  b.Put16(0);  // reserved
  WriteMatrix(b);
  b.Put32(t.IsVideo() ? t.width << 16 : 0);
  b.Put32(t.IsVideo() ? t.height << 16 : 0);
  EndBox(b, box);
}

/* Edit list: an empty edit up to the first sample, then the media */
void WriteEdts(ByteTable& b, const Mp4Track& t) {
  size_t edts = BeginBox(b, "edts");
  size_t elst = BeginFullBox(b, "elst", 0, 0);
  b.Put32(t.first_time > 0 ? 2 : 1);
  if (t.first_time > 0) {
    b.Put32(t.first_time);  // segment_duration
    b.Put32(0xFFFFFFFF);    // media_time -1: empty
    b.Put32(0x00010000);    // media_rate 1.0
  }
  b.Put32(t.duration);
  b.Put32(0);  // media_time
  b.Put32(0x00010000);
  EndBox(b, elst);
  EndBox(b, edts);
}

/* Media header */
void WriteMdhd(ByteTable& b, const Mp4Track& t) {
  size_t box = BeginFullBox(b, "mdhd", 0, 0);
  b.Put32(t.creation_time);
  b.Put32(t.creation_time);
  b.Put32(kTimescale);
  b.Put32(t.duration);
  b.Put16(0);  // language
  b.Put16(0);  // pre_defined
  EndBox(b, box);
}

/* Handler reference */
void WriteHdlr(ByteTable& b, const Mp4Track& t) {
  size_t box = BeginFullBox(b, "hdlr", 0, 0);
  b.Put32(0);  // pre_defined
  b.PutFourcc(t.IsVideo() ? "vide" : "soun");
  b.PutZeros(12);
  b.PutBytes(t.IsVideo() ? "VideoHandler" : "SoundHandler", 13);  // with its zero
  EndBox(b, box);
}

/* Video media header */
void WriteVmhd(ByteTable& b) {
  size_t box = BeginFullBox(b, "vmhd", 0, 1);
  b.PutZeros(8);  // graphicsmode, opcolor
  EndBox(b, box);
}

/* Sound media header */
void WriteSmhd(ByteTable& b) {
  size_t box = BeginFullBox(b, "smhd", 0, 0);
  b.PutZeros(4);  // balance, reserved
  EndBox(b, box);
}

/* Data information: the samples are in this file */
void WriteDinf(ByteTable& b) {
  size_t dinf = BeginBox(b, "dinf");
  size_t dref = BeginFullBox(b, "dref", 0, 0);
  b.Put32(1);
  size_t url = BeginFullBox(b, "url ", 0, 1);
  EndBox(b, url);
  EndBox(b, dref);
  EndBox(b, dinf);
}

/* AVC decoder configuration */
void WriteAvcC(ByteTable& b, const Mp4Track& t) {
  size_t box = BeginBox(b, "avcC");
  b.Put8(1);  // configurationVersion
  for (size_t i = 1; i <= 3; i++)
    b.Put8(i < t.sps.size() ? t.sps[i] : 0);  // profile, compat, level
  b.Put8(0xFF);                               // 4-byte NAL lengths
  b.Put8(0xE1);                               // one SPS
  b.Put16(uint16_t(t.sps.size()));
  b.PutBytes(t.sps.data(), t.sps.size());
  b.Put8(1);  // one PPS
  b.Put16(uint16_t(t.pps.size()));
  b.PutBytes(t.pps.data(), t.pps.size());
  EndBox(b, box);
}

void WriteHvcArray(ByteTable& b, uint8_t type_byte, const std::vector<uint8_t>& nal) {
  b.Put8(type_byte);
  b.Put16(1);
  b.Put16(uint16_t(nal.size()));
  b.PutBytes(nal.data(), nal.size());
}

/* HEVC decoder configuration */
void WriteHvcC(ByteTable& b, const Mp4Track& t) {
  const H265SpsInfo& h = t.hevc;
  size_t box = BeginBox(b, "hvcC");
  b.Put8(1);  // configurationVersion
  b.PutBytes(h.profile_tier_level, 12);
  b.Put16(0xF000);  // min_spatial_segmentation_idc 0
  b.Put8(0xFC);     // parallelismType 0
  b.Put8(0xFC | h.chroma_format_idc);
  b.Put8(0xF8 | h.bit_depth_luma_minus8);
  b.Put8(0xF8 | h.bit_depth_chroma_minus8);
  b.Put16(0);  // avgFrameRate
  b.Put8(uint8_t((h.temporal_layers << 3) | (h.temporal_id_nesting << 2) | 3));
  b.Put8(3);  // arrays: VPS, SPS, PPS
  WriteHvcArray(b, 0xA0, t.vps);
  WriteHvcArray(b, 0xA1, t.sps);
  WriteHvcArray(b, 0xA2, t.pps);
  EndBox(b, box);
}

/* Visual sample entry */
void WriteVisualEntry(ByteTable& b, const Mp4Track& t) {
  const char* type = t.codec == CODEC_H264   ? "avc1"
                     : t.codec == CODEC_H265 ? "hvc1"
                     : t.codec == CODEC_JPEG ? "jpeg"
                                             : "\0\0\0\0";
  size_t box = BeginBox(b, type);
  b.PutZeros(6);   // reserved
  b.Put16(1);      // data_reference_index
  b.PutZeros(16);  // pre_defined, reserved
  b.Put16(uint16_t(t.width));
  b.Put16(uint16_t(t.height));
  b.Put32(0x00480000);  // 72 dpi
  b.Put32(0x00480000);
  b.Put32(0);       // reserved
  b.Put16(1);       // frame_count
  b.PutZeros(32);   // compressorname
  b.Put16(16);      // depth
  b.Put16(0xFFFF);  // pre_defined -1
  if (t.codec == CODEC_H264) WriteAvcC(b, t);
  if (t.codec == CODEC_H265) WriteHvcC(b, t);
  EndBox(b, box);
}

/* Elementary stream descriptor of the AAC track: AAC LC, 8000 Hz, mono */
void WriteEsds(ByteTable& b) {
  static const uint8_t kDescriptors[] = {
      0x03, 0x80, 0x80, 0x80, 0x22, 0x00, 0x00, 0x00,              // ES, ES_ID 0
      0x04, 0x80, 0x80, 0x80, 0x14, 0x40, 0x15, 0x00, 0x01, 0x50,  // decoder config
      0x00, 0x00, 0x36, 0xD8, 0x00, 0x00, 0x3A, 0x9F,              // bitrates
      0x05, 0x80, 0x80, 0x80, 0x02, 0x15, 0x88,                    // AudioSpecificConfig
      0x06, 0x80, 0x80, 0x80, 0x01, 0x02,                          // SL config
  };
  size_t box = BeginFullBox(b, "esds", 0, 0);
  b.PutBytes(kDescriptors, sizeof kDescriptors);
  EndBox(b, box);
}

const char* SoundEntryType(uint32_t codec) {
  switch (codec) {
    case CODEC_AAC:
      return "mp4a";
    case CODEC_G711A:
      return "alaw";
    case CODEC_G711U:
      return "ulaw";
    case CODEC_IMA_ADPCM:
      return "ms\0\x02";
    case CODEC_VOICE_MODE3:
      return "ms\0\x11";
    default:
      return "\0\0\0\0";
  }
}

/* Sound sample entry: mono, 16 bits, 8000 Hz */
void WriteSoundEntry(ByteTable& b, const Mp4Track& t) {
  size_t box = BeginBox(b, SoundEntryType(t.codec));
  b.PutZeros(6);  // reserved
  b.Put16(1);     // data_reference_index
  b.PutZeros(8);  // version, revision, vendor
  b.Put16(1);     // channelcount
  b.Put16(16);    // samplesize
  b.Put32(0);     // pre_defined, reserved
  b.Put32(8000u << 16);
  if (t.codec == CODEC_AAC) WriteEsds(b);
  EndBox(b, box);
}

/* Sample descriptions */
void WriteStsd(ByteTable& b, const Mp4Track& t) {
  size_t box = BeginFullBox(b, "stsd", 0, 0);
  b.Put32(1);
  if (t.IsVideo())
    WriteVisualEntry(b, t);
  else
    WriteSoundEntry(b, t);
  EndBox(b, box);
}

// A table box: entry count = table bytes / entry size, then the entries.
void WriteTableBox(ByteTable& b, const char* type, const ByteTable& table, size_t entry_bytes) {
  size_t box = BeginFullBox(b, type, 0, 0);
  b.Put32(uint32_t(table.size() / entry_bytes));
  b.PutBytes(table.data(), table.size());
  EndBox(b, box);
}

/* Sample sizes */
void WriteStsz(ByteTable& b, const Mp4Track& t) {
  size_t box = BeginFullBox(b, "stsz", 0, 0);
  b.Put32(0);  // sample_size: sizes differ
  b.Put32(uint32_t(t.size_table.size() / 4));
  b.PutBytes(t.size_table.data(), t.size_table.size());
  EndBox(b, box);
}

/* Sample table */
void WriteStbl(ByteTable& b, const Mp4Track& t) {
  size_t box = BeginBox(b, "stbl");
  WriteStsd(b, t);
  WriteTableBox(b, "stts", t.time_table, 8); /* decoding time to sample */
  // Sync samples. Without the box every sample is a sync sample, which is
  // what a JPEG track (no key flags) means; an empty box would say none is.
  if (t.IsVideo() && t.sync_table.size() > 0) WriteTableBox(b, "stss", t.sync_table, 4);
  WriteTableBox(b, "stsc", t.chunk_table, 12); /* sample to chunk */
  WriteStsz(b, t);
  WriteTableBox(b, "stco", t.offset_table, 4); /* chunk offsets */
  EndBox(b, box);
}

/* Media information */
void WriteMinf(ByteTable& b, const Mp4Track& t) {
  size_t box = BeginBox(b, "minf");
  if (t.IsVideo())
    WriteVmhd(b);
  else
    WriteSmhd(b);
  WriteDinf(b);
  WriteStbl(b, t);
  EndBox(b, box);
}

/* Media */
void WriteMdia(ByteTable& b, const Mp4Track& t) {
  size_t box = BeginBox(b, "mdia");
  WriteMdhd(b, t);
  WriteHdlr(b, t);
  WriteMinf(b, t);
  EndBox(b, box);
}

/* Track */
void WriteTrak(ByteTable& b, const Mp4Track& t) {
  size_t box = BeginBox(b, "trak");
  WriteTkhd(b, t);
  WriteEdts(b, t);
  WriteMdia(b, t);
  EndBox(b, box);
}

}  // namespace

void BuildMoov(Mp4Writer* w) {
  ByteTable& b = w->box_buffer;
  uint32_t movie_duration = 0;
  for (int i = 0; i < w->track_count; i++) {
    const Mp4Track& t = *w->tracks[i];
    if (t.sample_count > 0 && PresentationDuration(t) > movie_duration)
      movie_duration = PresentationDuration(t);
  }
  size_t moov = BeginBox(b, "moov");
  WriteMvhd(b, w, movie_duration);
  for (int i = 0; i < w->track_count; i++) {
    if (w->tracks[i]->sample_count > 0) WriteTrak(b, *w->tracks[i]);
  }
  EndBox(b, moov);
}
