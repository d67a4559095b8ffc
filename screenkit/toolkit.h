#pragma once
// The screen and mouse toolkit's state for one run of the front end: the
// machine it works on, the video state found by detectVideo, the mouse flag
// set by mouseReset, and what the line editor and the pick list carry from
// one call to the next.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/display/text_video.h"
#include "platform/pc/machine.h"

namespace screenkit {

// The adapter codes that detectVideo assigns.
enum class VideoAdapter : int16_t {
  kUnknown = 0,
  kMonochrome = 1,  // monochrome adapter
  kHercules = 2,
  kCga = 3,  // the only one with retrace waiting
  kEgaMono = 4,
  kEgaColor = 5,
  kVgaMono = 6,  // also a colour display on the monochrome controller
  kVgaColor = 7,
  kMcgaMono = 8,
  kMcgaColor = 9,
  kEga200Lines = 10,     // EGA switches with bits 1 and 2 set, colour mode
  kVgaMonoOnColor = 11,  // monochrome display on the colour controller
};

struct VideoState {
  uint16_t textSegment = 0;  // 0 until detectVideo has run
  uint16_t retracePort = 0;  // 0: no retrace waiting
  VideoAdapter adapter = VideoAdapter::kUnknown;
};

// The last field the line editor worked on, for a resumed edit.
struct FieldMemory {
  bool valid = false;  // an edit of a non-empty text has happened
  int16_t row = 0, column = 0;
  std::string handedText;  // the text as the call received it
  int cursor = 0;          // cell index within the field
  uint8_t normalAttribute = 0, editAttribute = 0;
  uint16_t pageStart = 0;  // byte offset of the page in the text segment
};

// A rectangle of text cells, its border included: rows top to bottom,
// columns left to right, 1-based.
struct Box {
  int16_t top = 0, left = 0, bottom = 0, right = 0;
};

// Exit codes of the editors and the pick list for mouse endings.
constexpr int16_t kLeftClick = 1000, kRightClick = 1001, kMiddleClick = 1002, kDoubleClick = 1003;

struct Toolkit {
  Toolkit(platform::Machine& m, platform::TextVideo& v) : machine(m), video(v) {}

  platform::Machine& machine;
  platform::TextVideo& video;
  VideoState videoState;
  bool mousePresent = false;
  FieldMemory lastField;
  // Low word of the BIOS tick count when the pick list last saw the left
  // button up; none until it has.
  std::optional<uint16_t> lastRelease;
};

}  // namespace screenkit
