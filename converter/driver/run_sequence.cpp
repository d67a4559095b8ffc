#include "converter/driver/run_sequence.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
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
#include "converter/halftone/dither.h"
#include "converter/halftone/scaling.h"
#include "converter/halftone/tone_tables.h"
#include "converter/printer/hp_framing.h"
#include "converter/printer/novajet_framing.h"
#include "converter/printer/output_channel.h"
#include "converter/printer/port_sink.h"
#include "converter/printer/raster_row.h"
#include "converter/tiff/row_prefetcher.h"
#include "converter/tiff/tiff_reader.h"
#include "platform/printer_port.h"
#include "platform/program_exit.h"
#include "platform/signal_cleanup.h"

namespace driver {
namespace {

// The longest line the buffers hold: W + 1 cells of 4 bytes in 65535 bytes.
constexpr int32_t kMaxLineDots = 16382;

// Everything one job needs, from the image file to the output channel.
struct Job {
  std::unique_ptr<platform::File> image;
  std::unique_ptr<tiff::RowPrefetcher> rows;
  std::unique_ptr<printer::ByteSink> sink;
  printer::PortSink* port = nullptr;  // the sink, when the data go straight to the port
  std::unique_ptr<printer::OutputChannel> output;
  std::unique_ptr<DataLossWatch> losses;
  int32_t firstStripOffset = 0;
};

// A refusal of a job that cannot be printed sensibly: shown like the
// numbered errors, then the key wait.
[[noreturn]] void refuseJob(KorvoRun& run, const std::string& line, int exitStatus = platform::status::kNoJobRoom) {
  exitWithMessage(run, line, false, exitStatus);
}

void openOutputChannel(KorvoRun& run, Job& job) {
  auto& options = run.options;
  // The port is used by the job or its copies: LPT1 to LPT4 (0 means LPT1).
  if ((options.outputFile.empty() || options.copies > 1) && (options.lptPort < 0 || options.lptPort > 4)) {
    refuse(run, {"There is no printer port LPT" + helpers::trimmedNumberText(options.lptPort) + ": use /L1 to /L4"},
           platform::status::kOutputFailed);
  }
  if (options.copies > 1) {
    options.outputFile = "~Temp.rle";
    options.duplex = 1;
  }
  if (!options.outputFile.empty()) {
    job.sink = printer::createOutputFile(run.machine.drives(), options.outputFile);
    if (!job.sink) refuse(run, {"Cannot write the output file " + options.outputFile}, platform::status::kOutputFailed);
    // A job cut off by a signal must not leave a printer file that looks finished.
    if (const auto host = run.machine.drives().hostPath(options.outputFile)) platform::removeFileOnFatalSignal(*host);
  } else {
    // The port is opened when the job starts: the run may still be refused.
    job.sink = nullptr;
  }
}

[[noreturn]] void endJob(KorvoRun& run, Job& job, int32_t outputLength) {
  const auto& options = run.options;
  if (options.printerModel == kHpDesignJet650C) printer::endHpJob(*job.output);
  if (options.printerModel == kEncadNovaJet) printer::endNovaJetJob(*job.output);
  job.losses->check(run.lineCounter);
  if (job.rows) job.rows->stop();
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
  auto& info = run.info;
  StatusScreen screen(run);

  // 1. The image data.
  screen.drawImageData(helpers::firstFileSize(run.machine, options.imageFile));

  // 3. The output size replaces the source size.
  const int16_t sourceWidth = info.imageWidth;
  if (sourceWidth <= 0 || sourceWidth > kMaxLineDots)
    refuseJob(run, "   Image width must be 1 to 16382 pixels");
  const auto size = halftone::outputSize(info.imageWidth, info.imageLength, options.scaleFactor);
  if (size.outputWidth <= 0 || size.outputLength <= 0) refuseJob(run, "   Output size is zero: nothing to print");
  if (size.outputWidth > kMaxLineDots) refuseJob(run, "   Output too wide: at most 16382 dots per line");
  // The line counter runs on past the last line by up to one quality step.
  if (size.outputLength > INT32_MAX - options.quality) refuseJob(run, "   Output too long to count its lines");
  info.imageWidth = size.outputWidth;
  info.imageLength = size.outputLength;
  const int16_t outputWidth = info.imageWidth;
  const int32_t outputLength = info.imageLength;

  // 4. The output data.
  screen.drawOutputData();

  // 2, 5. The line buffers.
  const bool scaling = options.scaleFactor != 1.0f;
  halftone::CmykLine sourceLine(scaling ? sourceWidth : 0);
  halftone::CmykLine scaledLine(outputWidth), nextLine(outputWidth), currentLine(outputWidth);
  const int16_t planeRowBytes = size.planeRowBytes;
  const size_t sourceRowBytes = 4 * static_cast<size_t>(sourceWidth);

  // 6. Colour table and tone tables.
  const auto colorTable = halftone::loadColorTable(run.machine, options.colorTableFile);
  if (!colorTable.valid) {
    options.colorTableFile = colorTable.name;  // the default name when none was given
    errorExit(run, 13);
  }
  run.colorTableName = colorTable.name;
  writeLogRecord(run, LogRecordKind::kColorTable);
  const auto tables =
      halftone::buildToneTables(options.gamma, options.brightness, outputWidth, colorTable.table);

  // 7. Options, ink curves.
  screen.drawOptions([&](int ink, int level) { return tables.inkLevels(ink - 1, level); });

  // 8. Layout.
  halftone::SourceRowCursor rowCursor(options.quality, options.scaleFactor);
  const auto layout = halftone::layoutAcross(planeRowBytes, options.resolution, options.duplex != 0);
  run.acrossCount = layout.acrossCount;
  // Copies of an image wider than the paper would be blank sheets.
  if (options.copies > 1 && layout.acrossCount < 1) {
    job.sink->close();
    run.machine.drives().remove(options.outputFile);
    refuseJob(run, "   Image wider than the paper: no copy fits across");
  }

  // The data go to the port when no file is named.
  if (!job.sink) {
    auto port = run.machine.printerPorts ? run.machine.printerPorts->openPort(options.lptPort) : nullptr;
    if (!port) {
      refuseJob(run,
                "   Cannot open the printer port LPT" + helpers::trimmedNumberText(options.lptPort) + " (" +
                    platform::printerPortTarget(run.machine, options.lptPort) + ")",
                platform::status::kOutputFailed);
    }
    auto portSink = std::make_unique<printer::PortSink>(std::move(port));
    job.port = portSink.get();
    job.sink = std::move(portSink);
  }
  job.output = std::make_unique<printer::OutputChannel>(*job.sink);
  job.losses = std::make_unique<DataLossWatch>(run, screen, *job.output, job.port);

  // 9. Printer set-up.
  if (options.printerModel == kHpDesignJet650C) {
    printer::beginHpJob(*job.output, layout.rasterWidth, outputLength, options.resolution);
    if (options.outputFile.empty()) screen.penTestScreen();
  } else if (options.printerModel == kEncadNovaJet) {
    printer::beginNovaJetJob(*job.output, layout.rasterWidth, outputLength, options.resolution);
  }
  job.losses->check(0);

  // 10. The plane rows and the row writer.
  halftone::Ditherer ditherer(tables, outputWidth);
  halftone::PlaneRows planes(planeRowBytes);
  printer::RasterRowWriter rows(options.printerModel, options.quality, layout.acrossCount, layout.gapBytes,
                                planeRowBytes);
  const halftone::LineScaler scaler(sourceWidth, outputWidth, scaling ? options.scaleFactor : 1.0f);

  // The source rows the loop will read, in order (-1 after the last): the
  // loop's own row choice run ahead, so each read can start one row early
  // on the reading thread, straight into the buffer that receives it.
  auto rowsToRead = [quality = options.quality, outputLength, counter = int32_t{0},
                     cursor = halftone::SourceRowCursor(options.quality, options.scaleFactor),
                     started = false]() mutable -> int32_t {
    for (;;) {
      if (started && counter >= outputLength) return -1;
      started = true;
      counter += quality;
      const int32_t r = cursor.row();
      const bool read = cursor.needsRead();
      cursor.advance();
      if (read) return r;
    }
  };
  job.rows = std::make_unique<tiff::RowPrefetcher>(*job.image, job.firstStripOffset, sourceWidth);
  // The buffers of the reads ahead: without scaling rows go straight into
  // lines that become the next line in turn; with scaling into source lines.
  // Each read is queued with the buffer that was used last (it is free).
  std::vector<halftone::CmykLine> readBuffers;
  for (size_t i = 0; i < tiff::RowPrefetcher::kDepth; ++i)
    readBuffers.emplace_back(scaling ? sourceWidth : outputWidth);
  std::array<int32_t, tiff::RowPrefetcher::kDepth> queuedRows{};
  size_t queueHead = 0;  // the buffer of the oldest outstanding read
  for (size_t i = 0; i < tiff::RowPrefetcher::kDepth; ++i) {
    const int32_t row = rowsToRead();
    if (row < 0) break;
    queuedRows[i] = row;
    job.rows->submit(row, readBuffers[i].data());
  }

  // 11. The clock of the job.
  run.jobStartSeconds = helpers::secondsOfDay(helpers::timeText(run.machine.clock().now()));

  do {
    run.lineCounter += options.quality;
    screen.showProgress(run.lineCounter, outputLength, planeRowBytes);
    const int32_t r = rowCursor.row();
    if (rowCursor.needsRead()) {
      // The row read ahead. Bytes a short read leaves out must be what a
      // single buffer would have held: the previous source line, or, read
      // straight into the next line, the current line.
      halftone::CmykLine& read = readBuffers[queueHead];
      size_t got = 0;
      if (job.rows->outstanding() > 0 && queuedRows[queueHead] == r) {
        got = static_cast<size_t>(job.rows->collect());
      } else {
        // Not the row read ahead (cannot happen: the queue runs the same
        // row choice); read it here, the reading thread stopped.
        job.rows->stop();
        while (job.rows->outstanding() > 0) job.rows->collect();
        got = static_cast<size_t>(tiff::readSourceLine(*job.image, job.firstStripOffset, sourceWidth, r, read.data()));
      }
      if (scaling) {
        if (got < sourceRowBytes) std::memcpy(read.data() + got, sourceLine.data() + got, sourceRowBytes - got);
        std::swap(sourceLine, read);
        scaler.scaleSourceLine(sourceLine, scaledLine);
        nextLine.copyFrom(scaledLine);
      } else {
        std::swap(nextLine, read);
        if (got < sourceRowBytes)
          std::memcpy(nextLine.data() + got, currentLine.data() + got, sourceRowBytes - got);
      }
      // The buffer just given up takes the next read ahead.
      if (const int32_t row = rowsToRead(); row >= 0) {
        queuedRows[queueHead] = row;
        job.rows->submit(row, read.data());
      }
      queueHead = (queueHead + 1) % tiff::RowPrefetcher::kDepth;
    } else {
      nextLine.copyFrom(scaledLine);
    }
    // The next line becomes the current one by a swap of the two buffers.
    ditherer.diffuseRow(currentLine, nextLine, planes);
    std::swap(currentLine, nextLine);
    rows.sendRasterRow(planes, *job.output);
    job.losses->check(run.lineCounter);
    rowCursor.advance();
    if (run.lineCounter % 5 == 0) {
      if (screen.showTimeRemaining(outputLength, rowCursor.position(), options.scaleFactor)) endJob(run, job, outputLength);
    }
    run.machine.console().refresh(false);
  } while (run.lineCounter < outputLength);
  endJob(run, job, outputLength);
}

}  // namespace

void runKorvo(KorvoRun& run, const std::vector<std::string>& arguments) {
  auto& canvas = run.canvas;
  auto& options = run.options;

  // 1. The start-up screen.
  run.acrossCount = 1;
  canvas.setGraphicsMode(kBackgroundColor);
  canvas.clear();
  canvas.setTextColor(kTextColor);
  canvas.locate(4, 4);
  canvas.print("Initializing Tables.........");
  canvas.newline();
  run.machine.console().refresh(false);

  // 2. The command line.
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
  options.imageFile = parsed.imageFile;

  // 3. Switches and their limits.
  readSwitches(run.fields, options);
  applySwitchLimits(options);

  // 4, 5. The output channel.
  Job job;
  openOutputChannel(run, job);

  // 6. Resolution.
  if (options.resolution == 0) options.resolution = 300;

  // 7. The image file.
  job.image = run.machine.drives().openRead(options.imageFile);
  if (!job.image) errorExit(run, 7);
  const auto read = tiff::readTiff(*job.image, run.tagReport);
  if (read.outcome == tiff::TiffOutcome::NotTiff) {
    refuse(run, tiff::notTiffMessage(options.imageFile), platform::status::kNotTiff);
  }
  if (read.outcome == tiff::TiffOutcome::Compressed) errorExit(run, 11);
  run.info = read.info;

  // 8. The tag report.
  if (options.tagReport) {
    canvas.clear();
    size_t start = 0;
    while (start < run.tagReport.size()) {
      const size_t end = run.tagReport.find('\r', start);
      canvas.printMessage(run.tagReport.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    errorExit(run, 8);
  }

  // 9. The printer.
  if (options.printerModel == kNoPrinter)
    refuse(run, {"No Printer Specified   /P option"}, platform::status::kNoPrinter);

  // 10. Where the pixels start.
  job.firstStripOffset = tiff::firstStripOffset(*job.image, run.info);

  // 11. Channels.
  if (run.info.samplesPerPixel > 4)
    refuse(run, {"Cannot handle multi channel Tifs"}, platform::status::kMultiChannel);

  // 12, 13. Port and scale.
  if (options.lptPort == 0) options.lptPort = 1;
  options.scaleFactor = options.scaleText.empty()
                            ? 1.0f
                            : halftone::computeScaleFactor(options.scaleText, options.resolution,
                                                           run.info.imageWidth, run.info.imageLength);

  // 14, 15. The field table is done with; the log records the start.
  run.fields = {};
  writeLogRecord(run, LogRecordKind::kStart, options.imageFile);

  // 16, 17. Size and CMYK checks.
  if (options.scaleFactor == 0.0f) errorExit(run, 9);
  if (static_cast<int16_t>(run.info.bitsPerSample * run.info.samplesPerPixel) != 32) errorExit(run, 10);
  runJob(run, job);
}

}  // namespace driver
