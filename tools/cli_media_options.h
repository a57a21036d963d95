// The media options of `live`, `sd` and `cloud`, parsed in one place. Each
// command accepts its own subset; an option outside it is unknown there.
#pragma once

#include <string>
#include <vector>

enum MediaOption : unsigned {
  kMediaSeconds = 1u << 0,   // --seconds N: how long to receive or play
  kMediaDump = 1u << 1,      // --dump DIR: every frame to its own file
  kMediaRecord = 1u << 2,    // --record FILE.mp4
  kMediaSnapshot = 1u << 3,  // --snapshot FILE.jpg: the first picture
  kMediaWindow = 1u << 4,    // --window: each lens in a plain window
  kMediaSound = 1u << 5,     // --sound: play the camera's sound
  kMediaPip = 1u << 6,       // --pip: the second lens as picture-in-picture
  kMediaRate = 1u << 7,      // --rate 0|1|2: SD playback at 1x, 2x, 4x
  kMediaSpeed = 1u << 8,     // --speed 0|1|2: cloud playback at 1x, 2x, 4x
};

// What a command accepts: a set of MediaOption bits, and its --seconds
// default and upper bound.
struct MediaOptionSet {
  unsigned accepted = 0;
  int default_seconds = 5;
  int max_seconds = 3600;
};

struct MediaOptions {
  std::vector<std::string> words;  // what is not an option, in order
  int seconds = 5;
  int rate = 0;
  int speed = 0;
  bool pip = false;
  bool window = false;
  bool sound = false;
  std::string dump;
  std::string record;
  std::string snapshot;

  // The frames go through a real render sink (decoding, sound, recording).
  bool NeedsRender() const { return window || sound || !record.empty() || !snapshot.empty(); }
};

// Options anywhere among the words. False with `error` set (an unknown
// option, a missing value, a value out of range).
bool ParseMediaOptions(const std::vector<std::string>& args, const MediaOptionSet& set,
                       MediaOptions* out, std::string* error);
