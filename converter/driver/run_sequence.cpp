#include "converter/driver/run_sequence.h"

#include <climits>
#include <memory>

#include "converter/driver/command_line.h"
#include "converter/driver/copies.h"
#include "converter/driver/data_loss.h"
#include "converter/driver/helpers/dos_services.h"
#include "converter/driver/helpers/number_text.h"
#include "converter/driver/messages.h"
#include "converter/driver/processing_log.h"
#include "converter/driver/status_screen.h"
#include "converter/halftone/color_table.h"
#include "converter/halftone/scaling.h"
#include "converter/halftone/tone_tables.h"
#include "converter/printer/dot_preview.h"
#include "converter/printer/output_channel.h"
#include "converter/printer/port_sink.h"
#include "converter/printer/raster_job.h"
#include "converter/tiff/tiff_lines.h"
#include "converter/tiff/tiff_reader.h"
#include "platform/png_file.h"
#include "platform/printer_port.h"
#include "platform/program_exit.h"
#include "platform/signal_cleanup.h"

namespace driver {
namespace {

// The picture of the job's dots, when KORVO_PREVIEW names a PNG file.
struct PreviewFile final : printer::PictureRows {
  bool writeRow(std::span<const uint8_t> rgb) override { return png.writeRow(rgb.data()); }
  platform::PngFile png;
};

// Everything one job needs, from the image file to the output channel.
struct Job {
  std::unique_ptr<platform::File> image;
  int32_t firstStripOffset = 0;
  std::unique_ptr<tiff::TiffLines> lines;
  std::unique_ptr<printer::ByteSink> sink;
  printer::PortSink* port = nullptr;  // the sink, when the data go straight to the port
  std::unique_ptr<printer::OutputChannel> output;
  std::unique_ptr<DataLossWatch> losses;
  std::unique_ptr<printer::RasterJob> raster;
  std::unique_ptr<PreviewFile> previewFile;
  std::unique_ptr<printer::DotPreview> preview;
};

// A refusal of a job that cannot be printed sensibly: shown like the
// numbered errors, then the key wait.
[[noreturn]] void refuseJob(KorvoRun& run, const std::string& line, int exitStatus = platform::status::kNoJobRoom) {
  exitWithMessage(run, line, false, exitStatus);
}

// ---- Start-up -------------------------------------------------------------

void showStartScreen(KorvoRun& run) {
  auto& canvas = run.canvas;
  run.acrossCount = 1;
  canvas.setGraphicsMode(kBackgroundColor);
  canvas.clear();
  canvas.setTextColor(kTextColor);
  canvas.locate(4, 4);
  canvas.print("Initializing Tables.........");
  canvas.newline();
  run.machine.console().refresh(false);
}

// The command line and the parameter files; ends the program unless a job
// is to run.
void readCommandLine(KorvoRun& run, const std::vector<std::string>& arguments) {
  run.commandLine = commandLineText(arguments);
  const auto parsed = parseCommandLine(run.machine, run.commandLine, run.fields);
  switch (parsed.outcome) {
    case CommandLineOutcome::kFrontEnd:
      startFrontEnd(run.machine);
      returnToTextMode(run);
      platform::exitProgram(platform::status::kSuccess);
    case CommandLineOutcome::kHelp: showHelp(run);
    case CommandLineOutcome::kParameterFileNotFound: errorExit(run, 12);
    case CommandLineOutcome::kImageNotFound: errorExit(run, 7);
    case CommandLineOutcome::kRunJob: break;
  }
  run.options.imageFile = parsed.imageFile;
  readSwitches(run.fields, run.options);
  applySwitchLimits(run.options);
}

// The output file, or the temporary job file of copies; the port itself is
// opened when the job starts, as the run may still be refused.
void openOutputChannel(KorvoRun& run, Job& job) {
  auto& options = run.options;
  // The port is used by the job or its copies: LPT1 to LPT4 (0 means LPT1).
  if ((options.outputFile.empty() || options.copies > 1) && (options.lptPort < 0 || options.lptPort > 4)) {
    refuse(run, {"There is no printer port LPT" + helpers::trimmedNumberText(options.lptPort) + ": use /L1 to /L4"},
           platform::status::kOutputFailed);
  }
  const auto target = printer::chooseOutputTarget(options.outputFile, options.copies, options.duplex != 0);
  options.outputFile = target.fileName;
  options.duplex = target.duplex ? 1 : 0;
  if (options.outputFile.empty()) return;
  job.sink = printer::createOutputFile(run.machine.drives(), options.outputFile);
  if (!job.sink) refuse(run, {"Cannot write the output file " + options.outputFile}, platform::status::kOutputFailed);
  // A job cut off by a signal must not leave a printer file that looks finished.
  if (const auto host = run.machine.drives().hostPath(options.outputFile)) platform::removeFileOnFatalSignal(*host);
}

// The image's structure; the tag report ends the program here when asked.
void readImage(KorvoRun& run, Job& job) {
  auto& options = run.options;
  job.image = run.machine.drives().openRead(options.imageFile);
  if (!job.image) errorExit(run, 7);
  const auto read = tiff::readTiff(*job.image, run.tagReport);
  if (read.outcome == tiff::TiffOutcome::NotTiff) {
    refuse(run, tiff::notTiffMessage(options.imageFile), platform::status::kNotTiff);
  }
  if (read.outcome == tiff::TiffOutcome::Compressed) errorExit(run, 11);
  run.info = read.info;
  if (options.tagReport) showTagReport(run);
}

// ---- The job --------------------------------------------------------------

// The layout of the output; refuses sizes that cannot be printed.
printer::RasterJobPlan planJob(KorvoRun& run) {
  const auto& options = run.options;
  const auto& info = run.info;
  if (info.imageWidth <= 0 || info.imageWidth > halftone::kMaxLineWidth)
    refuseJob(run, "   Image width must be 1 to 16382 pixels");
  const auto plan = printer::planRasterJob(options.printerModel, options.resolution, options.quality,
                                           options.duplex != 0, info.imageWidth, info.imageLength,
                                           options.scaleFactor);
  if (plan.size.outputWidth <= 0 || plan.size.outputLength <= 0) refuseJob(run, "   Output size is zero: nothing to print");
  if (plan.size.outputWidth > halftone::kMaxLineWidth) refuseJob(run, "   Output too wide: at most 16382 dots per line");
  // The line counter runs on past the last line by up to one quality step.
  if (plan.size.outputLength > INT32_MAX - options.quality) refuseJob(run, "   Output too long to count its lines");
  return plan;
}

// The colour table and the tone tables built from it; a bad table ends the
// program (code 13).
halftone::ToneTables buildTables(KorvoRun& run, int32_t outputWidth) {
  auto& options = run.options;
  const auto colorTable = halftone::loadColorTable(run.machine, options.colorTableFile);
  if (!colorTable.valid) {
    options.colorTableFile = colorTable.name;  // the default name when none was given
    errorExit(run, 13);
  }
  run.colorTableName = colorTable.name;
  writeLogRecord(run, LogRecordKind::kColorTable);
  return halftone::buildToneTables(options.gamma, options.brightness, outputWidth, colorTable.table);
}

// The printer port, when no file takes the data.
void openPortIfNeeded(KorvoRun& run, Job& job) {
  if (job.sink) return;
  const int16_t lpt = run.options.lptPort;
  auto port = run.machine.printerPorts ? run.machine.printerPorts->openPort(lpt) : nullptr;
  if (!port) {
    refuseJob(run,
              "   Cannot open the printer port LPT" + helpers::trimmedNumberText(lpt) + " (" +
                  platform::printerPortTarget(run.machine, lpt) + ")",
              platform::status::kOutputFailed);
  }
  auto portSink = std::make_unique<printer::PortSink>(std::move(port));
  job.port = portSink.get();
  job.sink = std::move(portSink);
}

// The picture of the dots as the rows are sent (KORVO_PREVIEW); a picture
// that cannot be written costs a line after the run, never the job.
void startPreview(KorvoRun& run, Job& job) {
  const auto path = run.machine.environment("KORVO_PREVIEW");
  if (!path || path->empty()) return;
  const auto& plan = job.raster->plan();
  if (plan.layout.rasterWidth <= 0) {
    run.farewell.push_back("Korvo: no preview " + *path + ": the job has no dots across");
    return;
  }
  const auto size = printer::previewSize(plan.layout.rasterWidth, printer::rowsSent(plan));
  job.previewFile = std::make_unique<PreviewFile>();
  // Stored without compression: a picture of dots compresses little, and
  // compressing it would cost the job more than making it.
  if (!job.previewFile->png.open(*path, static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height), {}, 0)) {
    run.farewell.push_back("Korvo: cannot write the preview " + *path);
    job.previewFile.reset();
    return;
  }
  job.preview = std::make_unique<printer::DotPreview>(plan.printerModel, plan.layout.rasterWidth,
                                                     printer::rowsSent(plan), *job.previewFile);
  job.preview->blankRowsSent(printer::headerBlankRows(plan));
  job.raster->setRowObserver(job.preview.get());
}

void finishPreview(KorvoRun& run, Job& job) {
  if (!job.preview) return;
  job.raster->setRowObserver(nullptr);
  bool written = job.preview->finish();
  written = job.previewFile->png.close() && written;
  if (!written)
    run.farewell.push_back("Korvo: cannot write the preview " + run.machine.environment("KORVO_PREVIEW").value_or(""));
  job.preview.reset();
  job.previewFile.reset();
}

// The trailer, the files closed, the outcome logged; copies are printed.
[[noreturn]] void endJob(KorvoRun& run, Job& job) {
  const auto& options = run.options;
  const int32_t outputLength = job.raster->plan().size.outputLength;
  job.raster->sendTrailer();
  finishPreview(run, job);
  job.losses->check(run.lineCounter);
  job.raster->stopReading();
  job.image->close();
  job.output->close();
  platform::releaseFileOnFatalSignal();
  const bool lost = job.losses->finish();
  int exitStatus = platform::status::kSuccess;
  if (lost) exitStatus = job.port ? platform::status::kPrinterDataLost : platform::status::kOutputFailed;
  if (run.lineCounter < outputLength) {
    writeLogRecord(run, LogRecordKind::kAborted);
    returnToTextMode(run);
    platform::exitProgram(platform::status::kStopped);
  }
  writeLogRecord(run, LogRecordKind::kFinished);
  if (options.copies > 1) {
    if (lost) {
      run.farewell.push_back("Korvo: no copies printed: the temporary job file " + options.outputFile + " is incomplete");
    } else if (!printCopies(run, options.copies, run.acrossCount, options.lptPort)) {
      exitStatus = platform::status::kPrinterDataLost;
    }
  }
  returnToTextMode(run);
  platform::exitProgram(exitStatus);
}

[[noreturn]] void runJob(KorvoRun& run, Job& job) {
  auto& options = run.options;
  StatusScreen screen(run);
  screen.drawImageData(helpers::firstFileSize(run.machine, options.imageFile));

  // From here on the run's image size is the output size.
  const auto plan = planJob(run);
  run.info.imageWidth = plan.size.outputWidth;
  run.info.imageLength = plan.size.outputLength;
  screen.drawOutputData();

  const auto tables = buildTables(run, plan.size.outputWidth);
  screen.drawOptions([&](int ink, int level) { return tables.inkLevels(ink - 1, level); });

  run.acrossCount = plan.layout.acrossCount;
  // Copies of an image wider than the paper would be blank sheets.
  if (options.copies > 1 && plan.layout.acrossCount < 1) {
    job.sink->close();
    run.machine.drives().remove(options.outputFile);
    refuseJob(run, "   Image wider than the paper: no copy fits across");
  }
  openPortIfNeeded(run, job);
  job.output = std::make_unique<printer::OutputChannel>(*job.sink);
  job.losses = std::make_unique<DataLossWatch>(run, screen, *job.output, job.port);
  job.lines = std::make_unique<tiff::TiffLines>(*job.image, job.firstStripOffset, static_cast<int16_t>(plan.sourceWidth));
  job.raster = std::make_unique<printer::RasterJob>(plan, tables, *job.lines, *job.output);
  startPreview(run, job);

  job.raster->sendHeader();
  if (options.printerModel == kHpDesignJet650C && options.outputFile.empty()) screen.penTestScreen();
  job.losses->check(0);

  run.jobStartSeconds = helpers::secondsOfDay(helpers::timeText(run.machine.clock().now()));
  while (job.raster->sendNextRow()) {
    run.lineCounter = job.raster->lineCounter();
    screen.showProgress(run.lineCounter, plan.size.outputLength, plan.size.planeRowBytes);
    job.losses->check(run.lineCounter);
    if (run.lineCounter % 5 == 0 &&
        screen.showTimeRemaining(plan.size.outputLength, job.raster->sourcePosition(), options.scaleFactor))
      endJob(run, job);
    run.machine.console().refresh(false);
  }
  endJob(run, job);
}

}  // namespace

void runKorvo(KorvoRun& run, const std::vector<std::string>& arguments) {
  auto& options = run.options;
  showStartScreen(run);
  readCommandLine(run, arguments);

  Job job;
  openOutputChannel(run, job);
  if (options.resolution == 0) options.resolution = 300;
  readImage(run, job);

  if (options.printerModel == kNoPrinter)
    refuse(run, {"No Printer Specified   /P option"}, platform::status::kNoPrinter);
  job.firstStripOffset = tiff::firstStripOffset(*job.image, run.info);
  if (tiff::isMultiChannel(run.info))
    refuse(run, {"Cannot handle multi channel Tifs"}, platform::status::kMultiChannel);

  if (options.lptPort == 0) options.lptPort = 1;
  options.scaleFactor = options.scaleText.empty()
                            ? 1.0f
                            : halftone::computeScaleFactor(options.scaleText, options.resolution,
                                                           run.info.imageWidth, run.info.imageLength);
  // The field table is done with; the log records the start.
  run.fields = {};
  writeLogRecord(run, LogRecordKind::kStart, options.imageFile);

  if (options.scaleFactor == 0.0f) errorExit(run, 9);
  if (!tiff::isCmykLayout(run.info)) errorExit(run, 10);
  runJob(run, job);
}

}  // namespace driver
