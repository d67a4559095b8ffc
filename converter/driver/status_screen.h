#pragma once
// The converter's status screen: image, output and option data, the ink
// curves, the progress read-outs and the time remaining.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "converter/driver/korvo_run.h"

namespace driver {

// Frames (pixel corners) and the graph box.
struct FrameBox {
  int x1, y1, x2, y2;
};
constexpr FrameBox kImageDataFrame{14, 48, 300, 118};
constexpr FrameBox kOutputDataFrame{14, 132, 300, 198};
constexpr FrameBox kMessageBand{14, 275, 625, 330};
constexpr FrameBox kProcessingFrame{14, 216, 300, 268};
constexpr FrameBox kOptionsFrame{364, 48, 625, 130};
constexpr uint8_t kFrameColor = 12;
constexpr uint8_t kTextColor = 15;
constexpr uint8_t kBackgroundColor = 1;

// Level of ink k (1 C .. 4 K) for input level s (0..255), as the tone tables hold it.
using InkLevels = std::function<int16_t(int ink, int level)>;

class StatusScreen {
 public:
  explicit StatusScreen(KorvoRun& run) : run_(run) {}

  // Title and the image-data frame: byte order, file name, file size,
  // source size in pixels, bits per pixel.
  void drawImageData(int32_t fileSize);
  // The output-data frame (output size as the run's image size now holds
  // it), the message band (with the log's place on row 23 when it is not
  // beside the program) and the processing-data frame.
  void drawOutputData();
  // The current-options frame, the ink curves and "Press Escape to quit".
  void drawOptions(const InkLevels& levels);
  void drawToneGraph(const InkLevels& levels);

  // Rows 17 to 19, every line.
  void showProgress(int32_t lineCounter, int32_t outputLength, int16_t planeRowBytes);
  // Every fifth line: reads one key; true when it was Escape (the job ends).
  // Otherwise shows the estimate of the time remaining.
  bool showTimeRemaining(int32_t outputLength, float sourceRowCursor, float scaleFactor);
  // The HP pen-test messages with their waits.
  void penTestScreen();
  // The message band's rows: two for what happens to the job (a port that
  // takes no data, printer data lost), and the last for where the log goes.
  static constexpr int kMessageRow = 21, kSecondMessageRow = 22, kLogRow = 23;
  // A line of the message band (kMessageRow to kLogRow), from column 4, cut
  // to the band's width; only what changed is drawn again.
  void showMessage(int row, const std::string& text);
  // What showMessage last put on that row ("" for none).
  std::string message(int row) const;

 private:
  void item(int row, int column, const std::string& text);
  // A read-out: only the characters that changed since it was last shown
  // are drawn again, so progress on every line costs next to nothing.
  void readout(int row, int column, const std::string& text);

  KorvoRun& run_;
  std::map<int, std::string> shown_;  // key: row * 100 + column
  double shownPercent_ = -1.0;        // the percentage the progress read-out shows
};

}  // namespace driver
