#include "printerapp/pdf_job.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "converter/halftone/scaling.h"
#include "converter/halftone/tone_tables.h"
#include "converter/printer/raster_job.h"
#include "platform/host/program_output.h"
#include "printerapp/drivers.h"
#include "printerapp/pixel_lines.h"

namespace printerapp {
namespace {

using Outcome = PdfJobResult::Outcome;

// The longest line of a picture's header that Ghostscript writes.
constexpr size_t kHeaderLineLimit = 256;

// What one run of Ghostscript renders.
struct RenderSpec {
  int32_t firstPage = 1, lastPage = INT32_MAX;
  double resolution = 300;
  // A page size to fit every page to (points), and whether to fit (scale
  // and turn) the pages to it; 0: each page at its own size.
  double mediaWidth = 0, mediaHeight = 0;
  bool fit = false;
};

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

std::vector<std::string> ghostscriptWords(const std::string& path, const RenderSpec& spec) {
  std::vector<std::string> words = {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE",
                                    // Its messages to standard error: the standard output is the pages.
                                    "-sstdout=%stderr", "-sDEVICE=pamcmyk32", "-r" + number(spec.resolution),
                                    "-dFirstPage=" + std::to_string(spec.firstPage),
                                    "-dLastPage=" + std::to_string(spec.lastPage)};
  if (spec.mediaWidth > 0 && spec.mediaHeight > 0) {
    words.push_back("-dFIXEDMEDIA");
    words.push_back("-dDEVICEWIDTHPOINTS=" + number(spec.mediaWidth));
    words.push_back("-dDEVICEHEIGHTPOINTS=" + number(spec.mediaHeight));
    if (spec.fit) words.push_back("-dFitPage");
  }
  words.push_back("-sOutputFile=-");
  words.push_back("-f");
  words.push_back(path);
  return words;
}

// A row of a page that did not come: Ghostscript's output ended or failed.
struct PageCut : std::exception {
  const char* what() const noexcept override { return "the page's rows ended before its last"; }
};

// The size of the next page in Ghostscript's output (a PAM header of
// 8-bit CMYK); false at the end of the output or on anything else.
bool nextPage(platform::ProgramOutput& output, int32_t& width, int32_t& height) {
  std::string line;
  if (!output.readLine(line, kHeaderLineLimit) || line != "P7") return false;
  long w = -1, h = -1, depth = -1, maxval = -1;
  bool cmyk = false;
  for (int lines = 0; lines < 32; ++lines) {
    if (!output.readLine(line, kHeaderLineLimit)) return false;
    if (line == "ENDHDR") {
      if (w < 1 || h < 1 || w > INT32_MAX / 4 || h > INT32_MAX || depth != 4 || maxval != 255 || !cmyk) return false;
      width = static_cast<int32_t>(w);
      height = static_cast<int32_t>(h);
      return true;
    }
    if (line.empty() || line[0] == '#') continue;
    char key[32] = {};
    long value = 0;
    if (line == "TUPLTYPE CMYK") cmyk = true;
    else if (std::sscanf(line.c_str(), "%31s %ld", key, &value) == 2) {
      const std::string name = key;
      if (name == "WIDTH") w = value;
      else if (name == "HEIGHT") h = value;
      else if (name == "DEPTH") depth = value;
      else if (name == "MAXVAL") maxval = value;
    }
  }
  return false;
}

// The rows of a page as Ghostscript sends them, less the margins: page row
// area.top + row is the job's row `row`. Rows come in order; the ones in
// between (a quality step, the margins) are read and left.
class PageRows final : public halftone::LineSource {
 public:
  PageRows(platform::ProgramOutput& output, const PageArea& area)
      : output_(output), area_(area), row_(4 * static_cast<size_t>(area.pageWidth)) {}

  size_t readRow(int32_t row, uint8_t* into, size_t bytes) override {
    const int64_t wanted = static_cast<int64_t>(area_.top) + row;
    while (next_ <= wanted) {
      if (!output_.read(row_.data(), row_.size())) throw PageCut();
      ++next_;
    }
    const size_t take = std::min(bytes, 4 * static_cast<size_t>(area_.width));
    std::memcpy(into, row_.data() + 4 * static_cast<size_t>(area_.left), take);
    return take;
  }

  // The rest of the page, after its printed part; false when it does not come.
  bool readRest() {
    for (; next_ < area_.pageHeight; ++next_)
      if (!output_.read(row_.data(), row_.size())) return false;
    return true;
  }

 private:
  platform::ProgramOutput& output_;
  const PageArea area_;
  std::vector<uint8_t> row_;
  int64_t next_ = 0;  // the page row read next
};

enum class PageEnd { kWhole, kStopped, kCut, kOutputFailed };

// One page from Ghostscript's output as one converter job.
PageEnd printPage(platform::ProgramOutput& output, const PageArea& area, const PdfJobRequest& request,
                  printer::OutputChannel& channel, const PdfJobCallbacks& callbacks) {
  const PrintSettings& settings = request.settings;
  PageRows rows(output, area);
  MonochromeLines black(rows);
  halftone::LineSource& source = settings.monochrome ? static_cast<halftone::LineSource&>(black) : rows;
  const auto plan = printer::planRasterJob(settings.printerModel, settings.resolution, settings.quality, false,
                                           area.width, area.height, 1.0f, printableInches(settings.paperWidth));
  const auto tables =
      halftone::buildToneTables(settings.gamma, settings.brightness, plan.size.outputWidth, request.colorTable);
  // The rows read on a thread of their own and dithered on another, as the
  // native TIFF's.
  printer::RasterJob job(plan, tables, source, channel, printer::JobThreads{2});
  job.sendHeader();
  PageEnd end = PageEnd::kWhole;
  int32_t sent = 0;
  try {
    while (job.sendNextRow()) {
      if (channel.failed()) {
        end = PageEnd::kOutputFailed;
        break;
      }
      if (++sent % 16 == 0 && callbacks.stopRequested && callbacks.stopRequested()) {
        end = PageEnd::kStopped;
        break;
      }
    }
  } catch (const PageCut&) {
    end = PageEnd::kCut;
  }
  job.sendTrailer();
  job.stopReading();
  if (channel.failed()) return PageEnd::kOutputFailed;
  if (end == PageEnd::kWhole && !rows.readRest()) return PageEnd::kCut;
  return end;
}

std::string inches(int32_t dots, double resolution) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", dots / resolution);
  return text;
}

// How a page that is too wide for the paper is printed.
struct Fitting {
  RenderSpec spec;
  std::string note;
};

// The way to print a page wider than the paper: turned a quarter when that
// fits, else shrunk to the paper's width; nothing when it may not be.
std::optional<Fitting> fitting(int32_t page, int32_t width, int32_t height, const PdfJobRequest& request) {
  if (!request.fitToPaper) return std::nullopt;
  const int16_t resolution = request.settings.resolution;
  const std::string size = inches(width, resolution) + " x " + inches(height, resolution) + " inches";
  const std::string paper = inches(dotsOf(request.settings.paperWidth, resolution), resolution) + "-inch paper";
  Fitting fit;
  fit.spec.firstPage = fit.spec.lastPage = page;
  fit.spec.resolution = resolution;
  const PageArea turned = printedArea(height, width, resolution);
  if (paperWidthRefusal(turned.width, resolution, request.settings.paperWidth).empty()) {
    fit.spec.mediaWidth = height * 72.0 / resolution;
    fit.spec.mediaHeight = width * 72.0 / resolution;
    fit.spec.fit = true;
    fit.note = "page " + std::to_string(page) + " (" + size + ") turned a quarter to fit the " + paper;
    return fit;
  }
  // Rendered at a lower resolution and printed at the printer's: the page
  // becomes as wide as the paper.
  const double scale = (dotsOf(request.settings.paperWidth, resolution) - 0.5) / width;
  fit.spec.resolution = resolution * scale;
  char percent[16];
  std::snprintf(percent, sizeof percent, "%.0f", std::floor(scale * 100));
  fit.note = "page " + std::to_string(page) + " (" + size + ") printed at " + percent + " % to fit the " + paper;
  return fit;
}

// Why a page (its size as rendered) cannot be printed; "" when it can.
std::string pageRefusal(int32_t page, int32_t width, int32_t height, const PdfJobRequest& request) {
  const int16_t resolution = request.settings.resolution;
  const std::string which = "Page " + std::to_string(page) + ": ";
  const PageArea area = printedArea(width, height, resolution);
  if (area.width < 1 || area.height < 1)
    return which + "the page is " + std::to_string(width) + " x " + std::to_string(height) +
           " dots: nothing is left inside the printer's margins";
  if (static_cast<int64_t>(height) > static_cast<int64_t>(kRollLengthInches) * resolution)
    return which + "the page is " + inches(height, resolution) + " inches long: a roll takes " +
           std::to_string(kRollLengthInches) + " inches";
  if (auto why = paperWidthRefusal(area.width, resolution, request.settings.paperWidth); !why.empty())
    return which + why;
  if (auto why = pageSizeRefusal(area.width, area.height, request.settings.quality); !why.empty()) return which + why;
  return {};
}

// What Ghostscript says went wrong: its first error, else its last line.
std::string ghostscriptError(const std::string& errors) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < errors.size()) {
    size_t end = errors.find('\n', start);
    if (end == std::string::npos) end = errors.size();
    std::string line = errors.substr(start, end - start);
    const size_t text = line.find_first_not_of(" *");
    if (text != std::string::npos) lines.push_back(line.substr(text));
    start = end + 1;
  }
  for (const auto& line : lines)
    if (line.rfind("Error: ", 0) == 0) return line.substr(7);
  return lines.empty() ? std::string() : lines.back();
}

class PdfPrinter {
 public:
  PdfPrinter(const PdfJobRequest& request, printer::OutputChannel& channel, const PdfJobCallbacks& callbacks)
      : request_(request), channel_(channel), callbacks_(callbacks) {}

  // Prints pages first..last (as many as there are) as one copy; false
  // when the job ends here.
  bool printPages(int32_t first, int32_t last, int32_t copy) {
    int32_t page = first;
    bool anyPage = false;
    std::string errors;
    while (page <= last) {
      RenderSpec spec = baseSpec();
      spec.firstPage = page;
      spec.lastPage = last;
      platform::ProgramOutput output(ghostscriptWords(request_.path, spec), callbacks_.stopRequested);
      if (!output.started())
        return fail(Outcome::kNoRenderer,
                    "Ghostscript (gs) is needed to print PDF and "
                    "PostScript: it cannot be started (" +
                        output.startError() + ")");
      bool restart = false;
      int32_t width = 0, height = 0;
      while (page <= last && nextPage(output, width, height)) {
        anyPage = true;
        if (callbacks_.pageStarted) callbacks_.pageStarted(page, copy);
        const PageArea area = printedArea(width, height, request_.settings.resolution);
        const bool tooWide =
            area.width > 0 &&
            !paperWidthRefusal(area.width, request_.settings.resolution, request_.settings.paperWidth).empty();
        if (tooWide) {
          const auto fit = fitting(page, width, height, request_);
          if (!fit) return refuse(page, width, height);
          // This page again on its own, then the rest in a new run.
          output.finish();
          if (!printFitted(*fit)) return false;
          ++page;
          restart = true;
          break;
        }
        if (const auto why = pageRefusal(page, width, height, request_); !why.empty())
          return fail(Outcome::kRefused, why);
        if (!endPage(printPage(output, area, request_, channel_, callbacks_), page)) return false;
        ++page;
      }
      if (restart) continue;
      if (stopped()) return fail(Outcome::kStopped, "");
      const int status = output.finish();
      if (status != 0 && (!anyPage || page <= last)) return unreadable(output.errorText());
      errors = output.errorText();
      break;
    }
    if (!anyPage && first == request_.firstPage) {
      // Ghostscript ends well, with no page, on a file it cannot read.
      if (errors.find("Error") != std::string::npos) return unreadable(errors);
      return fail(Outcome::kRefused, "The document has no page " + std::to_string(first));
    }
    return true;
  }

  // The copies, in order; the document's page count comes from the first.
  void run() {
    if (request_.collated) {
      for (int32_t copy = 1; copy <= request_.copies; ++copy)
        if (!printPages(request_.firstPage, request_.lastPage, copy)) return;
      return;
    }
    for (int32_t page = request_.firstPage; page <= request_.lastPage; ++page) {
      for (int32_t copy = 1; copy <= request_.copies; ++copy) {
        const int32_t before = result_.pagesPrinted;
        if (!printPages(page, page, copy)) return;
        // Past the last page: nothing printed, and the job is done.
        if (result_.pagesPrinted == before) return;
      }
    }
  }

  PdfJobResult result() const { return result_; }

 private:
  RenderSpec baseSpec() const {
    RenderSpec spec;
    spec.resolution = request_.settings.resolution;
    if (request_.pageWidth > 0 && request_.pageLength > 0) {
      spec.mediaWidth = request_.pageWidth * 72.0 / kHundredthsPerInch;
      spec.mediaHeight = request_.pageLength * 72.0 / kHundredthsPerInch;
      spec.fit = request_.fitToPaper;
    }
    return spec;
  }

  bool printFitted(const Fitting& fit) {
    platform::ProgramOutput output(ghostscriptWords(request_.path, fit.spec), callbacks_.stopRequested);
    int32_t width = 0, height = 0;
    if (!output.started() || !nextPage(output, width, height)) {
      if (stopped()) return fail(Outcome::kStopped, "");
      output.finish();
      return unreadable(output.errorText());
    }
    if (const auto why = pageRefusal(fit.spec.firstPage, width, height, request_); !why.empty())
      return fail(Outcome::kRefused, why);
    const PageArea area = printedArea(width, height, request_.settings.resolution);
    if (!endPage(printPage(output, area, request_, channel_, callbacks_), fit.spec.firstPage)) return false;
    result_.notes += (result_.notes.empty() ? "" : "; ") + fit.note;
    return true;
  }

  bool endPage(PageEnd end, int32_t page) {
    switch (end) {
      case PageEnd::kWhole:
        ++result_.pagesPrinted;
        if (callbacks_.pageDone) callbacks_.pageDone(result_.pagesPrinted);
        return true;
      case PageEnd::kStopped: return fail(Outcome::kStopped, "");
      case PageEnd::kOutputFailed: return fail(Outcome::kOutputFailed, "The printer did not take all the data");
      case PageEnd::kCut:
        if (stopped()) return fail(Outcome::kStopped, "");
        return fail(Outcome::kUnreadable, "Page " + std::to_string(page) + " could not be rendered whole");
    }
    return false;
  }

  bool refuse(int32_t page, int32_t width, int32_t height) {
    std::string why = pageRefusal(page, width, height, request_);
    return fail(Outcome::kRefused, why + " (print-scaling none: not turned or shrunk)");
  }

  bool unreadable(const std::string& errors) {
    const std::string why = ghostscriptError(errors);
    return fail(Outcome::kUnreadable,
                "Ghostscript cannot read the document" + (why.empty() ? std::string() : ": " + why));
  }

  bool stopped() const { return callbacks_.stopRequested && callbacks_.stopRequested(); }

  bool fail(Outcome outcome, std::string message) {
    result_.outcome = outcome;
    result_.message = std::move(message);
    return false;
  }

  const PdfJobRequest& request_;
  printer::OutputChannel& channel_;
  const PdfJobCallbacks& callbacks_;
  PdfJobResult result_;
};

}  // namespace

PdfJobResult printPdf(const PdfJobRequest& request, printer::ByteSink& sink, const PdfJobCallbacks& callbacks) {
  printer::OutputChannel channel(sink);
  PdfPrinter pages(request, channel, callbacks);
  pages.run();
  channel.close();
  PdfJobResult result = pages.result();
  if (channel.failed() && result.outcome == Outcome::kPrinted) {
    result.outcome = Outcome::kOutputFailed;
    result.message = "The printer did not take all the data";
  }
  return result;
}

}  // namespace printerapp
