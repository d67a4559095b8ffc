#pragma once
// The refusals of a job that Korvo and the printer application share: what
// each is, its words and the exit status it ends Korvo with, and the checks
// that find them. Each program makes the checks at its own moments (Korvo's
// run sequence in its fixed order) and shows the words its own way.
#include <optional>
#include <string>
#include <string_view>

#include "converter/halftone/scaling.h"
#include "converter/rules/error_codes.h"
#include "converter/tiff/tiff_image_info.h"
#include "converter/tiff/tiff_reader.h"
#include "platform/pc/program_exit.h"

namespace rules {

enum class Refusal {
  kNotTiff,            // not a TIFF at all
  kCompressed,         // a compressed TIFF (error 11)
  kMultiChannel,       // more than 4 samples per pixel
  kNotCmyk,            // not 8-bit CMYK (error 10)
  kImageWidth,         // an image line Korvo cannot hold
  kNothingToPrint,     // an output size of zero
  kOutputTooWide,      // an output line longer than a line can hold
  kOutputTooLong,      // more output lines than the line counter can count
  kNoCopyFits,         // copies of an image wider than the paper
  kInvalidColorTable,  // a colour table that is missing, not 2048 bytes or unreadable (error 13)
  kUnreadable,         // an image file the host fails to read
};

// How a refusal is told.
struct RefusalText {
  // The words without an indent ("Cannot handle multi channel Tifs");
  // those of a numbered error are its message line's, "Errcode" and all.
  std::string words;
  platform::ExitStatus status = platform::status::kFailure;
  // A numbered error (shown with Korvo's prompt, as every numbered error is).
  std::optional<ErrorCode> code;
  // Korvo prints it on the start-up screen and ends at once; the others it
  // shows at row 10 of a cleared screen with the prompt.
  bool atOnce = false;
};

// The words and status of each refusal; a colour table's names the table.
RefusalText refusalText(Refusal refusal, std::string_view colorTableFile = {});

// What the TIFF reader's outcome refuses: not a TIFF, compressed, or not
// readable.
std::optional<Refusal> readRefusal(tiff::TiffOutcome outcome);
// The image's layout: more than 4 samples per pixel first, then anything
// but 8 bits per sample times 4 samples (as a 16-bit product), and inks in
// planes of their own (PlanarConfiguration 2), which a line of interleaved
// samples cannot be read from.
std::optional<Refusal> layoutRefusal(const tiff::TiffImageInfo& info);
// What a layout refusal leaves the user to know: what the image holds and
// the command that makes it one Korvo prints (16 bits per ink, an extra
// channel such as alpha, inks in planes); none where there is nothing to
// add.
std::optional<std::string> layoutAdvice(const tiff::TiffImageInfo& info);
// The image's line: 1 to the longest line a job holds.
std::optional<Refusal> imageWidthRefusal(int32_t imageWidth);
// The output: at least one dot across and one line down, at most a line's
// dots across, and a length the line counter can count past its last line
// by up to one quality step.
std::optional<Refusal> outputRefusal(const halftone::OutputSize& size, int16_t quality);
// Copies side by side need one image to fit across the paper.
std::optional<Refusal> copiesRefusal(int32_t copies, const halftone::AcrossLayout& layout);

}  // namespace rules
