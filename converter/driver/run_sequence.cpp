#include "converter/driver/run_sequence.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "converter/driver/color_table_file.h"
#include "converter/driver/command_line.h"
#include "converter/driver/copies.h"
#include "converter/driver/data_loss.h"
#include "converter/driver/messages.h"
#include "converter/driver/port_wait.h"
#include "converter/driver/processing_log.h"
#include "converter/driver/status_screen.h"
#include "converter/halftone/color_table.h"
#include "converter/halftone/scaling.h"
#include "converter/halftone/tone_tables.h"
#include "converter/printer/dot_preview.h"
#include "converter/printer/output_channel.h"
#include "converter/printer/port_sink.h"
#include "converter/printer/printer_family.h"
#include "converter/printer/raster_job.h"
#include "converter/tiff/tiff_lines.h"
#include "converter/tiff/tiff_reader.h"
#include "helpers/number_text.h"
#include "helpers/size_text.h"
#include "platform/display/cp437.h"
#include "platform/display/png_file.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/dos_text.h"
#include "platform/dos/host_arguments.h"
#include "platform/host/host_printer_ports.h"
#include "platform/host/signal_cleanup.h"
#include "platform/pc/program_exit.h"
#include "platform/pc/threads.h"

namespace driver {
namespace {

// The picture of the job's dots, when KORVO_PREVIEW names a PNG file.
struct PreviewFile final : printer::PictureRows {
  bool writeRow(std::span<const uint8_t> rgb) override { return png.writeRow(rgb.data()); }
  platform::PngFile png;
};

// The job's threads: KORVO_THREADS when it is a count of 1 or more (as
// given, so that every count can be run on any machine; the job starts no
// more than it can use), else as many as the cores the program may use,
// or none for a small job.
printer::JobThreads jobThreads(platform::Machine& machine, const printer::RasterJobPlan& plan) {
  if (const auto text = machine.environment("KORVO_THREADS");
      text && !text->empty() && text->size() <= 4 && text->find_first_not_of("0123456789") == std::string::npos) {
    const int count = std::stoi(*text);
    if (count >= 1) return {count};
  }
  return {printer::JobThreads::byDefault(plan, platform::usableCores())};
}

// Everything one job needs, from the image file to the output channel.
// Destroyed in reverse order: the row work first, the output then (a print
// program not closed in order is ended, a file not put in place removed),
// the hold on the folder's temporary job file last.
struct Job {
  std::unique_ptr<platform::FolderLock> folderLock;  // a copies job's hold on ~Temp.rle
  std::unique_ptr<platform::File> image;
  int32_t firstStripOffset = 0;
  std::unique_ptr<StatusScreen> screen;
  std::unique_ptr<PortStallWatch> stalls;
  platform::OutputPlace place;                 // where /F goes
  platform::TemporaryFile* newFile = nullptr;  // the job's file until it is put in place (in the sink)
  std::unique_ptr<printer::ByteSink> sink;
  printer::PortSink* port = nullptr;    // the sink, when the data go straight to the printer port
  printer::PortSink* direct = nullptr;  // the sink, when /F names a device or a named pipe
  std::unique_ptr<printer::OutputChannel> output;
  std::unique_ptr<DataLossWatch> losses;
  std::unique_ptr<tiff::TiffLines> lines;
  std::unique_ptr<printer::RasterJob> raster;
  std::unique_ptr<PreviewFile> previewFile;
  std::unique_ptr<printer::DotPreview> preview;

  printer::PortSink* portLike() const { return port ? port : direct; }
};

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
void readCommandLine(KorvoRun& run, const std::vector<std::string>& shellArguments) {
  // A host path as the shell wrote it names its file by its DOS path, or
  // the run ends as for a file that is not found, saying why.
  std::vector<std::string> arguments;
  for (const auto& argument : shellArguments) {
    auto read = platform::readHostPathArgument(run.machine, argument);
    if (read.kind == platform::HostPathArgument::Kind::kRefused) {
      run.farewell.push_back("Korvo: " + platform::utf8TextToCp437(read.reason));
      errorExit(run, rules::ErrorCode::kFileNotFound);
    }
    // DOS text in the code page the programs hold it in.
    arguments.push_back(read.kind == platform::HostPathArgument::Kind::kDosPath ? read.dosPath
                                                                                : platform::utf8TextToCp437(argument));
  }
  run.commandLine = commandLineText(arguments);
  const auto parsed = parseCommandLine(run.machine, run.commandLine, run.fields);
  switch (parsed.outcome) {
    case CommandLineOutcome::kFrontEnd: {
      startFrontEnd(run.machine);
      exitToTextMode(run, platform::status::kSuccess);
    }
    case CommandLineOutcome::kHelp: showHelp(run);
    case CommandLineOutcome::kParameterFileUnreadable:
      run.farewell.push_back("Korvo: the parameter file " + parsed.unreadable + " could not be read" +
                             (parsed.failure.empty() ? "" : ": " + parsed.failure));
      errorExit(run, rules::ErrorCode::kParameterFileNotFound);
    case CommandLineOutcome::kParameterFileNotFound: errorExit(run, rules::ErrorCode::kParameterFileNotFound);
    case CommandLineOutcome::kImageNotFound: errorExit(run, rules::ErrorCode::kFileNotFound);
    case CommandLineOutcome::kRunJob: break;
  }
  run.options.imageFile = parsed.imageFile;
  run.parameterFiles = parsed.parameterFiles;
  readSwitches(run.fields, run.options);
  applySwitchLimits(run.options);
}

// The files the job reads, by what they are to it.
std::vector<std::pair<std::string, platform::FileIdentity>> jobInputs(KorvoRun& run) {
  auto& drives = run.machine.drives();
  std::vector<std::pair<std::string, platform::FileIdentity>> inputs;
  auto add = [&](const std::string& what, const std::string& dosPath) {
    if (const auto id = drives.identity(dosPath)) inputs.emplace_back(what, *id);
  };
  add("image", run.options.imageFile);
  add("colour table",
      run.options.colorTableFile.empty() ? std::string(halftone::kDefaultColorTableName) : run.options.colorTableFile);
  if (run.options.colorTableFile.empty() && !run.machine.configFolder.empty())
    add("colour table", run.machine.configFolder + std::string(halftone::kDefaultColorTableName));
  for (const auto& name : run.parameterFiles) add("parameter file", name);
  add("log", logFileName(run.machine));
  return inputs;
}

// What the host file is to the job when it is one of its inputs ("image").
std::string inputItIs(KorvoRun& run, const std::optional<platform::FileIdentity>& file) {
  if (!file) return {};
  for (const auto& [what, id] : jobInputs(run))
    if (id == *file) return what;
  return {};
}

// "Cannot open the printer port LPT1 (/dev/usb/lp0): No such file or
// directory": the port, its target and the host's reason `why` (host text,
// put into the run's code page).
std::string cannotOpenPortText(KorvoRun& run, int16_t lpt, const std::string& why) {
  return "Cannot open the printer port LPT" + helpers::trimmedNumberText(lpt) + " (" +
         platform::utf8TextToCp437(platform::printerPortTarget(run.machine, lpt)) + ")" +
         (why.empty() ? "" : ": " + platform::utf8TextToCp437(why));
}

// A copies job holds the folder's temporary job file: a second one in the
// same folder waits until the first has deleted it (Escape stops the wait).
void holdTemporaryJobFile(KorvoRun& run, Job& job) {
  auto lock = run.machine.drives().folderLock(".");
  if (!lock || lock->tryTake()) {
    job.folderLock = std::move(lock);
    return;
  }
  run.canvas.printMessage("Another copies job is using " + std::string(printer::kTemporaryJobFile) +
                          " in this folder: waiting (Escape stops)");
  run.machine.console().refresh(true);
  while (!lock->tryTake()) {
    // A signal ends the run when it returns; nothing is made yet.
    if (platform::endingSignal() != 0) platform::exitProgram(platform::status::ofSignal(platform::endingSignal()));
    const auto key = run.machine.pollKey();
    if (key && key->character == platform::key::kEscape)
      exitAtOnce(run, {"Stopped with Escape: the other copies job in this folder still runs"},
                 platform::status::kStopped);
    platform::waitTicks(run.machine, 2);
  }
  job.folderLock = std::move(lock);
}

// The output file, or the temporary job file of copies; the port itself
// (and a device or pipe that /F names) is opened when the job starts, as
// the run may still be refused. Nothing the name held before is touched
// until the job has ended well.
void openOutputChannel(KorvoRun& run, Job& job) {
  auto& options = run.options;
  auto& drives = run.machine.drives();
  // The port is used by the job or its copies: LPT1 to LPT4 (0 means LPT1).
  const bool usesPort = options.outputFile.empty() || options.copies > 1;
  if (usesPort && (options.lptPort < 0 || options.lptPort > 4)) {
    exitAtOnce(run, {"There is no printer port LPT" + helpers::trimmedNumberText(options.lptPort) + ": use /L1 to /L4"},
               platform::status::kOutputFailed);
  }
  if (usesPort) {
    const int16_t lpt = options.lptPort == 0 ? int16_t{1} : options.lptPort;
    const std::string target = platform::printerPortTarget(run.machine, lpt);
    if (target[0] != '|') {
      if (const std::string what = inputItIs(run, platform::hostFileIdentity(target)); !what.empty())
        exitAtOnce(run,
                   {"The printer port LPT" + helpers::trimmedNumberText(lpt) + " (" +
                    platform::utf8TextToCp437(target) + ") is the job's " + what},
                   platform::status::kOutputFailed);
    }
    // The copies go to the port after the whole job: a port that cannot
    // take them is found before the job, not after it.
    if (options.copies > 1) {
      if (const std::string why = platform::printerPortProblem(run.machine, lpt); !why.empty())
        exitAtOnce(run, {cannotOpenPortText(run, lpt, why)}, platform::status::kOutputFailed);
    }
  }
  const auto target = printer::chooseOutputTarget(options.outputFile, options.copies, options.duplex != 0);
  options.outputFile = target.fileName;
  options.duplex = target.duplex ? 1 : 0;
  if (options.outputFile.empty()) return;
  const std::string cannot = "Cannot write the output file " + options.outputFile;
  if (const std::string what = inputItIs(run, drives.identity(options.outputFile)); !what.empty())
    exitAtOnce(run, {cannot + ": it is the job's " + what}, platform::status::kOutputFailed);

  if (options.copies > 1) {
    holdTemporaryJobFile(run, job);
    auto file = drives.createTemporary(options.outputFile);
    if (!file) {
      const std::string why = drives.unwritableBecause(options.outputFile);
      exitAtOnce(run, {cannot + (why.empty() ? "" : ": " + why)}, platform::status::kOutputFailed);
    }
    job.newFile = file.get();
    job.sink = std::make_unique<printer::FileSink>(std::move(file));
    return;
  }
  job.place = drives.outputPlace(options.outputFile);
  switch (job.place.kind) {
    case platform::OutputPlace::Kind::kUnusable:
      exitAtOnce(run, {cannot + (job.place.problem.empty() ? "" : ": " + job.place.problem)},
                 platform::status::kOutputFailed);
    case platform::OutputPlace::Kind::kNul:
      job.sink = std::make_unique<printer::FileSink>(drives.create(options.outputFile));
      return;
    case platform::OutputPlace::Kind::kFile: {
      std::string why;
      auto file = drives.createBeside(job.place, &why);
      if (!file) exitAtOnce(run, {cannot + (why.empty() ? "" : ": " + why)}, platform::status::kOutputFailed);
      job.newFile = file.get();
      job.sink = std::make_unique<printer::FileSink>(std::move(file));
      return;
    }
    case platform::OutputPlace::Kind::kDirect: return;  // opened with the job, as a port is
  }
}

// The image's structure; the tag report ends the program here when asked.
void readImage(KorvoRun& run, Job& job) {
  auto& options = run.options;
  job.image = run.machine.drives().openRead(options.imageFile);
  if (!job.image) errorExit(run, rules::ErrorCode::kFileNotFound);
  const auto read = tiff::readTiff(*job.image, run.tagReport);
  if (read.outcome == tiff::TiffOutcome::ReadFailed) refuseUnreadableImage(run, read.failure);
  if (const auto why = rules::readRefusal(read.outcome)) refuse(run, *why);
  run.info = read.info;
  if (options.tagReport) showTagReport(run);
}

// ---- The job --------------------------------------------------------------

// The layout of the output; refuses sizes that cannot be printed.
printer::RasterJobPlan planJob(KorvoRun& run) {
  const auto& options = run.options;
  const auto& info = run.info;
  if (const auto why = rules::imageWidthRefusal(info.imageWidth)) refuse(run, *why);
  const auto plan = printer::planRasterJob(options.printerModel, options.resolution, options.quality,
                                           options.duplex != 0, info.imageWidth, info.imageLength, options.scaleFactor);
  if (const auto why = rules::outputRefusal(plan.size, options.quality)) refuse(run, *why);
  return plan;
}

// The colour table and the tone tables built from it; a bad table ends the
// program (code 13).
halftone::ToneTables buildTables(KorvoRun& run, int32_t outputWidth) {
  auto& options = run.options;
  std::string readFailure;
  const auto colorTable = loadColorTable(run.machine, options.colorTableFile, &readFailure);
  if (!colorTable.valid || colorTable.readFailed) {
    options.colorTableFile = colorTable.name;  // the default name when none was given
    // A table that could not be read whole would print with levels of 0.
    if (colorTable.valid)
      run.farewell.push_back("Korvo: the colour table " + shownName(run, colorTable.name) + " could not be read" +
                             (readFailure.empty() ? "" : ": " + readFailure));
    refuse(run, rules::Refusal::kInvalidColorTable);
  }
  run.colorTableName = colorTable.name;
  writeLogRecord(run, LogRecordKind::kColorTable);
  return halftone::buildToneTables(options.gamma, options.brightness, outputWidth, colorTable.table);
}

// The message band's two rows while a port takes no data; what they held
// before comes back when it takes data again.
PortStallWatch::ShowLines messageBandLines(StatusScreen& screen) {
  auto saved = std::make_shared<std::optional<std::pair<std::string, std::string>>>();
  return [&screen, saved](const std::string& first, const std::string& second) {
    if (first.empty() && second.empty()) {
      if (*saved) {
        screen.showMessage(StatusScreen::kMessageRow, (*saved)->first);
        screen.showMessage(StatusScreen::kSecondMessageRow, (*saved)->second);
        saved->reset();
      }
      return;
    }
    if (!*saved)
      *saved =
          std::make_pair(screen.message(StatusScreen::kMessageRow), screen.message(StatusScreen::kSecondMessageRow));
    screen.showMessage(StatusScreen::kMessageRow, first);
    screen.showMessage(StatusScreen::kSecondMessageRow, second);
  };
}

// The printer port, when no file takes the data, or the device or named
// pipe that /F names; both wait with the program alive while they take
// nothing.
void openPortIfNeeded(KorvoRun& run, Job& job) {
  if (job.sink) return;
  std::unique_ptr<platform::PrinterPort> port;
  std::string name;
  if (job.place.kind == platform::OutputPlace::Kind::kDirect) {
    name = run.options.outputFile;
    port = platform::openDirectOutput(job.place.hostPath);
    if (!port)
      exitWithPrompt(run, "Cannot write the output file " + run.options.outputFile, platform::status::kOutputFailed);
  } else {
    const int16_t lpt = run.options.lptPort;
    name = "LPT" + helpers::trimmedNumberText(lpt);
    port = run.machine.printerPorts ? run.machine.printerPorts->openPort(lpt) : nullptr;
    if (!port)
      exitWithPrompt(run, "   " + cannotOpenPortText(run, lpt, platform::printerPortProblem(run.machine, lpt)),
                     platform::status::kOutputFailed);
  }
  job.stalls = std::make_unique<PortStallWatch>(run, name, messageBandLines(*job.screen));
  port->setWaiter(job.stalls.get());
  auto portSink = std::make_unique<printer::PortSink>(std::move(port));
  (job.place.kind == platform::OutputPlace::Kind::kDirect ? job.direct : job.port) = portSink.get();
  job.sink = std::move(portSink);
}

// The picture of the dots as the rows are sent (KORVO_PREVIEW); a picture
// that cannot be written costs a line after the run, never the job.
void startPreview(KorvoRun& run, Job& job) {
  const auto path = run.machine.environment("KORVO_PREVIEW");
  if (!path || path->empty()) return;
  const auto& plan = job.raster->plan();
  if (plan.layout.rasterWidth <= 0) {
    run.farewell.push_back("Korvo: no preview " + platform::utf8TextToCp437(*path) + ": the job has no dots across");
    return;
  }
  const auto size = printer::previewSize(plan.layout.rasterWidth, printer::rowsSent(plan));
  job.previewFile = std::make_unique<PreviewFile>();
  // Stored without compression: a picture of dots compresses little, and
  // compressing it would cost the job more than making it.
  if (!job.previewFile->png.open(*path, static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height), {}, 0)) {
    const std::string& why = job.previewFile->png.openFailure();
    run.farewell.push_back("Korvo: cannot write the preview " + platform::utf8TextToCp437(*path) +
                           (why.empty() ? "" : ": " + why));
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
    run.farewell.push_back("Korvo: cannot write the preview " +
                           platform::utf8TextToCp437(run.machine.environment("KORVO_PREVIEW").value_or("")));
  job.preview.reset();
  job.previewFile.reset();
}

int32_t percentOf(const KorvoRun& run) {
  const int32_t length = run.info.imageLength;
  if (length <= 0) return 0;
  return static_cast<int32_t>(std::min<int64_t>(100, int64_t{100} * run.lineCounter / length));
}

// The job ends before its last row: Escape (signal 0), an ending signal,
// or an image row that could not be read (readFailure). The rows sent so
// far stay where they went and get the trailer (a printer port, a port
// file, a device); a print program is ended before its input closes, and a
// file that would only hold part of the job is removed, so that nothing
// takes the part for a whole job. The log says why.
[[noreturn]] void stopJob(KorvoRun& run, Job& job, int signal, const std::string* readFailure = nullptr) {
  const std::string by = signal        ? "by " + platform::signalName(signal)
                         : readFailure ? "by a read error"
                                       : "with Escape";
  if (job.raster) job.raster->stopReading();
  if (job.image) job.image->close();
  if (job.stalls && !job.stalls->stoppedWait().empty())
    writeLogRecord(run, LogRecordKind::kOutcome, job.stalls->stoppedWait() + ": job stopped " + by);
  printer::PortSink* port = job.portLike();
  if (port && (port->feedsProgram() || (job.output && job.output->stopped()))) {
    port->abandon();
    if (port->endedProgram())
      writeLogRecord(run, LogRecordKind::kOutcome,
                     "Print program " + port->describe() + " ended (SIGTERM): job stopped " + by);
  } else if (port && job.raster && job.output) {
    job.raster->sendTrailer();
  }
  // The picture shows the rows sent, paper below them.
  finishPreview(run, job);
  if (job.output) job.output->close();
  // A wait in the close may have been stopped too: the port is done with.
  if (port && job.output && job.output->stopped()) port->abandon();
  if (job.newFile) job.newFile->discard();
  if (job.losses) job.losses->finish();
  if (readFailure) {
    if (run.logOpened) writeLogRecord(run, LogRecordKind::kOutcome, "Processing Stopped: " + *readFailure);
    exitWithPrompt(run, "   " + *readFailure, platform::status::kInputFailed, /*logged=*/true);
  }
  if (run.logOpened) {
    if (signal) {
      writeLogRecord(run, LogRecordKind::kOutcome,
                     "Processing Stopped " + by + " at" + helpers::numberText(percentOf(run)) + "%");
    } else {
      writeLogRecord(run, LogRecordKind::kAborted);
    }
  }
  if (signal && run.logOpened)
    run.farewell.push_back("Korvo: job stopped " + by + " at " + helpers::trimmedNumberText(percentOf(run)) + "%");
  exitToTextMode(run, signal ? platform::status::ofSignal(signal) : platform::status::kStopped);
}

// Between stages and rows: an ending signal stops the job here, in order.
void stopOnSignal(KorvoRun& run, Job& job) {
  if (const int signal = platform::endingSignal()) stopJob(run, job, signal);
}

// An image row could not be read: the job cannot be printed.
void stopOnReadFailure(KorvoRun& run, Job& job) {
  if (!job.lines) return;
  if (const auto failure = job.lines->failure()) {
    const std::string why = "Cannot read the image file " + run.options.imageFile + " at row " +
                            helpers::trimmedNumberText(failure->row + 1) +
                            (failure->why.empty() ? "" : ": " + failure->why);
    stopJob(run, job, 0, &why);
  }
}

// A port that took no data was waited for, and the wait was stopped.
void stopIfPortStopped(KorvoRun& run, Job& job) {
  if (job.output && job.output->stopped()) stopJob(run, job, platform::endingSignal());
}

// The trailer, the files closed, the outcome logged; copies are printed.
[[noreturn]] void endJob(KorvoRun& run, Job& job) {
  const auto& options = run.options;
  const int32_t outputLength = job.raster->plan().size.outputLength;
  if (run.lineCounter < outputLength) stopJob(run, job, 0);
  stopOnReadFailure(run, job);
  job.raster->sendTrailer();
  finishPreview(run, job);
  job.losses->check(run.lineCounter);
  stopIfPortStopped(run, job);
  stopOnSignal(run, job);
  job.raster->stopReading();
  job.image->close();
  // What the screen holds shows while a print program finishes.
  run.machine.console().refresh(true);
  job.output->close();
  stopIfPortStopped(run, job);
  stopOnSignal(run, job);
  const bool lost = job.losses->finish();
  platform::ExitStatus exitStatus = platform::status::kSuccess;
  if (lost) exitStatus = job.port ? platform::status::kPrinterDataLost : platform::status::kOutputFailed;
  // A whole job takes its name; a job that lost data leaves the old file.
  if (job.newFile && options.copies <= 1) {
    if (lost) {
      job.newFile->discard();
    } else if (!job.newFile->commitTo(job.place.hostPath)) {
      exitStatus = platform::status::kOutputFailed;
      writeLogRecord(run, LogRecordKind::kDataLost,
                     "Output Data Lost: " + options.outputFile + " could not be put in place");
      run.farewell.push_back("Korvo: the output file " + options.outputFile + " could not be put in place");
    }
  }
  writeLogRecord(run, LogRecordKind::kFinished);
  if (options.copies > 1) {
    if (lost) {
      job.newFile->discard();
      run.farewell.push_back("Korvo: no copies printed: the temporary job file " + options.outputFile +
                             " is incomplete");
    } else {
      switch (printCopies(run, options.copies, run.acrossCount, options.lptPort)) {
        case CopiesOutcome::kPrinted: break;
        case CopiesOutcome::kLost: exitStatus = platform::status::kPrinterDataLost; break;
        case CopiesOutcome::kStopped: {
          job.newFile->discard();
          const int signal = platform::endingSignal();
          exitToTextMode(run, signal ? platform::status::ofSignal(signal) : platform::status::kStopped);
        }
      }
    }
  }
  exitToTextMode(run, exitStatus);
}

[[noreturn]] void runJob(KorvoRun& run, Job& job) {
  auto& options = run.options;
  job.screen = std::make_unique<StatusScreen>(run);
  StatusScreen& screen = *job.screen;
  screen.drawImageData(platform::firstFileSize(run.machine, options.imageFile));

  // From here on the run's image size is the output size.
  const auto plan = planJob(run);
  run.info.imageWidth = plan.size.outputWidth;
  run.info.imageLength = plan.size.outputLength;
  screen.drawOutputData();

  const auto tables = buildTables(run, plan.size.outputWidth);
  screen.drawOptions([&](int ink, int level) { return tables.inkLevels(ink - 1, level); });

  run.acrossCount = plan.layout.acrossCount;
  // Copies of an image wider than the paper would be blank sheets.
  if (const auto why = rules::copiesRefusal(options.copies, plan.layout)) {
    job.newFile->discard();
    refuse(run, *why);
  }
  stopOnSignal(run, job);
  openPortIfNeeded(run, job);
  job.output = std::make_unique<printer::OutputChannel>(*job.sink);
  job.losses = std::make_unique<DataLossWatch>(run, screen, *job.output, job.port);
  job.lines =
      std::make_unique<tiff::TiffLines>(*job.image, job.firstStripOffset, static_cast<int16_t>(plan.sourceWidth));
  job.raster =
      std::make_unique<printer::RasterJob>(plan, tables, *job.lines, *job.output, jobThreads(run.machine, plan));
  startPreview(run, job);

  job.raster->sendHeader();
  stopIfPortStopped(run, job);
  if (printer::printerFamily(options.printerModel)->penTest && job.port) screen.penTestScreen();
  job.losses->check(0);
  stopOnSignal(run, job);

  run.jobStartSeconds = helpers::secondsOfDay(platform::timeText(run.machine.clock().now()));
  while (job.raster->sendNextRow()) {
    run.lineCounter = job.raster->lineCounter();
    screen.showProgress(run.lineCounter, plan.size.outputLength, plan.size.planeRowBytes);
    job.losses->check(run.lineCounter);
    stopOnReadFailure(run, job);
    stopIfPortStopped(run, job);
    stopOnSignal(run, job);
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
  stopOnSignal(run, job);

  // Only the two families get printer data: any other printer is refused
  // before anything is opened, as a missing one is (the tag report needs
  // no printer).
  if (!options.tagReport && !printer::printerFamily(options.printerModel))
    exitAtOnce(run, {"No Printer Specified   /P option"}, platform::status::kNoPrinter);
  openOutputChannel(run, job);
  if (options.resolution == 0) options.resolution = 300;
  readImage(run, job);
  stopOnSignal(run, job);

  bool offsetUnread = false;
  job.firstStripOffset = tiff::firstStripOffset(*job.image, run.info, &offsetUnread);
  if (offsetUnread) refuseUnreadableImage(run, job.image->failure());
  // More than four samples are refused at once, before the log's record.
  if (const auto why = rules::layoutRefusal(run.info); why == rules::Refusal::kMultiChannel) refuse(run, *why);

  if (options.lptPort == 0) options.lptPort = 1;
  options.scaleFactor = options.scaleText.empty()
                            ? 1.0f
                            : halftone::computeScaleFactor(options.scaleText, options.resolution, run.info.imageWidth,
                                                           run.info.imageLength);
  // The field table is done with; the log records the start.
  run.fields = {};
  writeLogRecord(run, LogRecordKind::kStart, options.imageFile);

  if (options.scaleFactor == 0.0f) {
    // The numbered text names inches; a unit it does not know is said.
    if (const auto reading = helpers::readSizeText(options.scaleText); !reading.readable)
      run.farewell.push_back("Korvo: the size /" + options.scaleText + " has " + reading.unreadablePart +
                             ", which is no length: give inches, or cm or mm after each number (/S24x36, /S60cmx90cm)");
    errorExit(run, rules::ErrorCode::kIncorrectOutputSize);
  }
  if (const auto why = rules::layoutRefusal(run.info)) refuse(run, *why);
  runJob(run, job);
}

}  // namespace driver
