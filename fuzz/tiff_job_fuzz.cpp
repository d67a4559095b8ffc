// A whole converter run on an image drawn from the input: the TIFF reader
// first and, when the image passes the checks, the job, with switches drawn
// from the input, on a test machine (a scratch folder as drive C:, a
// scripted keyboard, a fake clock, a canvas in memory). Each input runs
// twice, on the serial path and with the rows read and dithered on threads
// of their own (KORVO_THREADS 1 and 4): both must end alike and leave the
// same files, byte for byte.
//
// Input: seven option bytes, a 16-bit little-endian length n, n bytes of
// image, and the rest for the colour table. The option bytes:
//   0: printer (0..3) | 4 tag report | 8 duplex | 16 output to a file |
//      32 made image | 64 Escape pressed | 128 switches without slashes
//   1: resolution (0..7) | quality << 3       2: gamma | brightness << 4
//   3: size | colour table << 4               4: copies | port << 3 | keys before Escape << 6
//   5: order of the switches | output file << 4
//   6: clock start | step << 2 | 32 a clock that moves
// (the tables below give the values). With the "made" option the n
// bytes describe an image rather than hold one: width, length, a flags byte
// (bit 0 big-endian, the rest rows per strip), then pixel bytes, which the
// test TIFF writer turns into a well-formed file; those jobs are also
// compared byte for byte with the plain reference model.
//
// Jobs are kept tiny: an input whose output would exceed kMaxOutputPixels
// dots or kMaxOutputBytes bytes, or whose directory is longer than
// kMaxEntries, is skipped here (the product takes it).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "converter/driver/korvo_run.h"
#include "converter/driver/run_sequence.h"
#include "converter/halftone/scaling.h"
#include "converter/tiff/tiff_reader.h"
#include "fuzz/fuzz_support.h"
#include "platform/display/canvas.h"
#include "platform/dos/dos_drives.h"
#include "platform/host/host_printer_ports.h"
#include "platform/pc/clock.h"
#include "platform/pc/console.h"
#include "platform/pc/machine.h"
#include "platform/pc/program_exit.h"
#include "tests/reference/reference_model.h"
#include "tests/support/memory_file.h"
#include "tests/support/tiff_writer.h"

namespace {

using fuzzing::check;
using fuzzing::fail;

constexpr int64_t kMaxOutputPixels = 65536;
constexpr int64_t kMaxOutputBytes = 1 << 20;
// Directory entries walked at most; a tag report scrolls the canvas once per
// entry, so it gets fewer.
constexpr int64_t kMaxEntries = 4096, kMaxReportedEntries = 256;

// A switch value and the number it stands for once the limits are applied
// (nullopt: not a plain number the reference model can take).
struct Choice {
  const char* text;  // "" leaves the switch out
  std::optional<double> value;
};

const Choice kResolutions[] = {{"", 300},  {"75", 75}, {"150", 150}, {"300", 300},
                               {"0", 300}, {"1", 1},   {"-75", -75}, {"32767", 32767}};
const Choice kQualities[] = {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"", 1}, {"0", 1}, {"-1", 1}, {"32767", 32767}};
// Gamma after its limits: 0 becomes 1, above 4 becomes 4, negative stays.
const Choice kGammas[] = {{"", 1},
                          {"0", 1},
                          {"1", 1},
                          {"-1", -1},
                          // clang-format off
                          {"0.5", 0.5},     {"4", 4},         {"5", 4},          {"1E-30", 1e-30},
                          {"1E30", 4},      {"-1E30", -1e30}, {"1E-45", 1e-45},  {"0.0001", 0.0001},
                          {"2.5", 2.5},     {"-0.0001", -0.0001}, {"1E400", 4},  {"-1E400", std::nullopt}};
// clang-format on
// Brightness after its limit: 0 or less becomes 1.
const Choice kBrightnesses[] = {{"", 1},
                                {"0", 1},
                                {"-2", 1},
                                {"1", 1},
                                // clang-format off
                                {"0.5", 0.5},   {"2", 2},       {"1E-30", 1e-30}, {"1E30", 1e30},
                                {"1E-45", 1e-45}, {"100", 100}, {"0.01", 0.01},  {"1E400", std::nullopt},
                                {"3.4E38", 3.4e38}, {"-1E30", 1}, {"1.2", 1.2},  {"7", 7}};
// clang-format on
const char* const kScales[] = {"",         "",         "S1x1",     "S2x3",         "S0.1x0.1",   "S36x48",
                               "S0x10",    "SX",       "S36",      "S1E-30x1E-30", "S1E30x1E30", "S0.01x100",
                               "S3\"x4\"", "s0.5X0.5", "S1x1x1x1", "S-1x2x3"};
const Choice kCopies[] = {{"", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"0", 0}, {"-2", -2}, {"5", 5}, {"1.5", 2}};
// /F names: mostly a plain file; the null device; files that cannot be made.
struct OutputChoice {
  const char* name;
  bool writable;  // a file the job's data can be found in afterwards
  bool fails;     // the job must end with status 3
};
// clang-format off
const OutputChoice kOutputs[] = {
    {"OUT.PRN", true, false},          {"OUT.PRN", true, false}, {"OUT.PRN", true, false}, {"OUT.PRN", true, false},
    {"OUT.PRN", true, false},          {"OUT.PRN", true, false}, {"OUT.PRN", true, false}, {"OUT.PRN", true, false},
    {"OUT.PRN", true, false},          {"out.prn", true, false}, {"C:\\OUT.PRN", true, false}, {".\\OUT.PRN", true, false},
    {"NUL", false, false},             {"NOFOLDER\\OUT.PRN", false, true}, {"CON", false, true}, {"OUT.PRN.", false, true},
};
// clang-format on
const Choice kPorts[] = {{"", 1}, {"1", 1}, {"2", 2}, {"4", 4}, {"0", 1}, {"5", 5}, {"-1", -1}, {"3", 3}};

enum class TableKind { kNone, kGiven, kMissing, kDefaultFile, kImage, kLongName };
struct TableChoice {
  TableKind kind;
  size_t size;
};
// clang-format off
const TableChoice kTables[] = {
    {TableKind::kNone, 0},        {TableKind::kNone, 0},         {TableKind::kNone, 0},
    {TableKind::kNone, 0},        {TableKind::kNone, 0},         {TableKind::kNone, 0},
    {TableKind::kGiven, 2048},    {TableKind::kGiven, 0},        {TableKind::kGiven, 2047},
    {TableKind::kGiven, 2049},    {TableKind::kMissing, 0},      {TableKind::kDefaultFile, 2048},
    {TableKind::kDefaultFile, 100}, {TableKind::kGiven, 4096},   {TableKind::kImage, 0},
    {TableKind::kLongName, 2048},
};
// clang-format on

// The first bytes of the job header of each printer family and the trailers.
const std::string kHpStart = std::string(
                                 "\x1b"
                                 "E"
                                 "\x1b"
                                 "%0BBP51PUPA0,0QL100\x1b%1A\x1b&a1N\x1b*v6W") +
                             std::string("\0\0\x04\x08\x08\x08", 6);
const std::string kNovaJetStart = "\x1b*t5698r25p4V\x1b*t5698r5p0V\x1b*t5698r21p1V\x1b*t5698r12p5V\x1b*t5698r13p1V";
const std::string kHpEnd = "\x1b*rC\x1b%0BPG;";
const std::string kNovaJetEnd =
    "\x1b*rC\x1b"
    "E";

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }
bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// A well-formed image as the description bytes ask for it.
std::vector<uint8_t> madeTiff(std::string_view description) {
  fuzzing::FuzzInput in(reinterpret_cast<const uint8_t*>(description.data()), description.size());
  const int width = 1 + in.byte() % 64;
  const int length = 1 + in.byte() % 64;
  const uint8_t flags = in.byte();
  const std::string pixels(in.rest());
  return testing_support::CmykTiff{width, length}
      .bigEndian((flags & 1) != 0)
      .rowsPerStrip(1 + (flags >> 1) % length)
      .pixels([&](int x, int y, int sample) {
        if (pixels.empty()) return testing_support::CmykTiff::patternByte(x, y, sample);
        return static_cast<uint8_t>(pixels[static_cast<size_t>((y * width + x) * 4 + sample) % pixels.size()]);
      })
      .bytes();
}

// A clock whose time of day moves on by a step at every reading, across
// midnight too, so that the time-remaining read-out and the log's
// processing time see time pass; its ticks advance at every pause.
class TickingClock final : public platform::Clock {
 public:
  static constexpr int32_t kDay = 8640000;  // hundredths of a second
  TickingClock(int32_t start, int32_t step) : at_(start % kDay), step_(step % kDay) {}
  uint32_t ticks() override { return ticks_; }
  void pause() override { ticks_ += 7; }
  platform::DosDateTime now() override {
    platform::DosDateTime t;
    t.year = 1997, t.month = 6, t.day = 2;
    t.hour = static_cast<int16_t>(at_ / 360000);
    t.minute = static_cast<int16_t>(at_ / 6000 % 60);
    t.second = static_cast<int16_t>(at_ / 100 % 60);
    t.hundredths = static_cast<int16_t>(at_ % 100);
    at_ = (at_ + step_) % kDay;
    return t;
  }

 private:
  int32_t at_;
  int32_t step_;
  uint32_t ticks_ = 0;
};

// Where a ticking clock starts and how far it moves per reading, in hundredths.
const int32_t kClockStarts[] = {5574000, 8639899, 0, 4320050};
const int32_t kClockSteps[] = {1, 100, 1717, 360000, 8639999, 50, 6000, 99};

// The colour table's bytes: the input's rest repeated to the size.
std::string tableBytes(std::string_view source, size_t size) {
  std::string bytes(size, '\0');
  if (!source.empty())
    for (size_t i = 0; i < size; ++i) bytes[i] = source[i % source.size()];
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::FuzzInput in(data, size);
  const uint8_t flags = in.byte();
  const int printer = flags & 3;
  const bool tagReport = (flags & 4) != 0;
  const bool duplex = (flags & 8) != 0;
  const bool toFile = (flags & 16) != 0;
  const bool made = (flags & 32) != 0;
  const bool escape = (flags & 64) != 0;
  const bool noSlashes = (flags & 128) != 0;
  const uint8_t b1 = in.byte(), b2 = in.byte(), b3 = in.byte(), b4 = in.byte(), b5 = in.byte(), b6 = in.byte();
  const Choice& resolution = kResolutions[b1 & 7];
  const Choice& quality = kQualities[(b1 >> 3) & 7];
  const Choice& gamma = kGammas[b2 & 15];
  const Choice& brightness = kBrightnesses[b2 >> 4];
  const std::string scaleText = kScales[b3 & 15];
  const TableChoice& table = kTables[b3 >> 4];
  const Choice& copies = kCopies[b4 & 7];
  const Choice& port = kPorts[(b4 >> 3) & 7];
  const int keysBeforeEscape = b4 >> 6;
  const std::string_view imagePart = in.take(in.u16());
  const std::string_view tableSource = in.rest();

  const std::vector<uint8_t> tiff =
      made ? madeTiff(imagePart) : std::vector<uint8_t>(imagePart.begin(), imagePart.end());

  // What the reader makes of the file, to keep the job small.
  testing_support::MemoryFile probe(tiff);
  std::string report;
  const auto read = tiff::readTiff(probe, report);
  const auto entries = std::count(report.begin(), report.end(), '\r');
  if (entries > (tagReport ? kMaxReportedEntries : kMaxEntries)) return -1;
  const auto res = static_cast<int16_t>(*resolution.value);
  const auto q = static_cast<int16_t>(*quality.value);
  const bool acrossOn = duplex || *copies.value > 1;
  if (read.outcome == tiff::TiffOutcome::Ok) {
    const auto& info = read.info;
    const float factor =
        scaleText.empty() ? 1.0f : halftone::computeScaleFactor(scaleText, res, info.imageWidth, info.imageLength);
    const auto out = halftone::outputSize(info.imageWidth, info.imageLength, factor);
    if (int64_t{out.outputWidth} * out.outputLength > kMaxOutputPixels) return -1;
    const auto layout = halftone::layoutAcross(out.planeRowBytes, res, acrossOn);
    const int64_t rows = (int64_t{out.outputLength} + q - 1) / q * q;
    const int64_t rowBytes = 4 * (16 + std::max<int64_t>(layout.rasterWidth, 0) / 8);
    if (rows * rowBytes > kMaxOutputBytes) return -1;
  }

  // The switches of the run, and the table the job should use.
  std::string tableSwitch;
  std::string tableUsed;  // the bytes of the table the job should use
  switch (table.kind) {
    case TableKind::kNone: break;
    case TableKind::kGiven:
      tableUsed = tableBytes(tableSource, table.size);
      tableSwitch = "TT.TBL";
      break;
    case TableKind::kMissing: tableSwitch = "TNONE.TBL"; break;
    case TableKind::kDefaultFile: tableUsed = tableBytes(tableSource, table.size); break;
    case TableKind::kImage:
      tableUsed.assign(tiff.begin(), tiff.end());
      tableSwitch = "TIMG.TIF";
      break;
    case TableKind::kLongName:
      tableUsed = tableBytes(tableSource, table.size);
      tableSwitch = "TCOL~MLKT.TBL";
      break;
  }

  // The command line, in an order drawn from the input.
  std::vector<std::string> switches;
  switches.push_back("P" + std::to_string(printer));
  if (*resolution.text) switches.push_back(std::string("R") + resolution.text);
  if (*quality.text) switches.push_back(std::string("Q") + quality.text);
  if (*gamma.text) switches.push_back(std::string("G") + gamma.text);
  if (*brightness.text) switches.push_back(std::string("B") + brightness.text);
  if (!scaleText.empty()) switches.push_back(scaleText);
  if (*copies.text) switches.push_back(std::string("C") + copies.text);
  if (*port.text) switches.push_back(std::string("L") + port.text);
  if (duplex) switches.push_back("D");
  if (tagReport) switches.push_back("I");
  const OutputChoice& outputFile = kOutputs[b5 >> 4];
  if (toFile) switches.push_back(std::string("F") + outputFile.name);
  if (!tableSwitch.empty()) switches.push_back(tableSwitch);
  std::rotate(switches.begin(), switches.begin() + static_cast<std::ptrdiff_t>((b5 & 15) % switches.size()),
              switches.end());
  std::vector<std::string> arguments{"IMG.TIF"};
  for (const auto& s : switches) arguments.push_back(noSlashes ? s : "/" + s);

  // One run from the files of the input, with KORVO_THREADS as given: its
  // exit status, and every file the folder holds afterwards.
  auto& scratch = fuzzing::ScratchFolder::instance();
  struct Outcome {
    int status = -1;
    std::vector<std::pair<std::string, std::string>> files;
  };
  const auto runJob = [&](const char* threads) {
    scratch.clear();
    scratch.write("IMG.TIF", std::string_view(reinterpret_cast<const char*>(tiff.data()), tiff.size()));
    if (table.kind == TableKind::kGiven) scratch.write("T.TBL", tableUsed);
    if (table.kind == TableKind::kDefaultFile) scratch.write("KORVO.TBL", tableUsed);
    if (table.kind == TableKind::kLongName) scratch.write("colour table.tbl", tableUsed);

    // The machine: a fake clock standing still, or one whose time moves on.
    platform::FakeClock fixedClock;
    fixedClock.ticksPerPause = 7;
    fixedClock.time.year = 1997, fixedClock.time.month = 6, fixedClock.time.day = 2;
    fixedClock.time.hour = 15, fixedClock.time.minute = 29;
    TickingClock tickingClock(kClockStarts[b6 & 3], kClockSteps[(b6 >> 2) & 7]);
    platform::Clock& clock = (b6 & 0x20) != 0 ? static_cast<platform::Clock&>(tickingClock) : fixedClock;
    platform::ScriptedConsole console;
    if (escape) {
      for (int i = 0; i < keysBeforeEscape; ++i) console.key('x', 0x2D);
      console.key(27, 0x01);
    }
    platform::DosDrives drives({{'C', scratch.path().string()}}, 'C', "\\");
    platform::Machine machine(clock, drives, console);
    machine.programPath = "C:\\KORVO.EXE";
    machine.setEnvironment("KORVO_SCREENSHOT", std::nullopt);
    machine.setEnvironment("COMSPEC", std::nullopt);
    machine.setEnvironment("KORVO_THREADS", std::string(threads));
    for (int n = 1; n <= 4; ++n)
      machine.setEnvironment("KORVO_LPT" + std::to_string(n), (scratch.path() / ("lpt" + std::to_string(n))).string());
    platform::HostPrinterPorts ports{machine};
    machine.printerPorts = &ports;
    platform::Canvas canvas;
    driver::KorvoRun run(machine, canvas);

    Outcome outcome;
    try {
      driver::runKorvo(run, arguments);
    } catch (const platform::ProgramExit& exit) {
      outcome.status = exit.status;
    }
    for (const auto& name : scratch.names()) outcome.files.emplace_back(name, scratch.read(name));
    std::sort(outcome.files.begin(), outcome.files.end());
    return outcome;
  };

  // The serial path and the threaded one (rows read and dithered ahead)
  // end alike, byte for byte; the checks below look at the threaded run's files.
  const Outcome serial = runJob("1");
  const Outcome threaded = runJob("4");
  check(threaded.status == serial.status, "the threaded job ends otherwise than the serial one");
  check(threaded.files == serial.files, "the threaded job's files differ from the serial one's");
  const int status = threaded.status;

  // KORVO_FUZZ_TRACE=1 shows each run, for looking into a finding.
  static const bool trace = std::getenv("KORVO_FUZZ_TRACE") != nullptr;
  if (trace) {
    std::string line;
    for (const auto& a : arguments) line += a + " ";
    std::fprintf(stderr, "korvo %s(%zu image bytes%s): status %d\n", line.c_str(), tiff.size(), made ? ", made" : "",
                 status);
  }

  // The outcome: the output file is opened first (a single copy only goes
  // there), then the reader's verdict counts.
  namespace st = platform::status;
  const std::array<int, 12> documented = {
      st::kSuccess, st::kStopped, st::kOutputFailed,    st::kNoPrinter, st::kMultiChannel, st::kNotTiff, 9, 10,
      11,           13,           st::kPrinterDataLost, st::kNoJobRoom};
  if (std::find(documented.begin(), documented.end(), status) == documented.end())
    fail("undocumented exit status " + std::to_string(status));
  // A printer other than the two families is refused before anything
  // else (the tag report needs none).
  const bool knownPrinter = printer == 1 || printer == 2;
  if (!tagReport && !knownPrinter) check(status == st::kNoPrinter, "a printer other than 1 or 2 ends with 4");
  // Status 3: the output file cannot be made, or the job or its copies
  // would need a port that is not LPT1 to LPT4 (checked first).
  const bool usesPort = !toFile || *copies.value > 1;
  const bool noSuchPort = usesPort && (*port.value < 0 || *port.value > 4);
  const bool outputFails = noSuchPort || (toFile && outputFile.fails && *copies.value <= 1);
  if (tagReport || knownPrinter)
    check((status == st::kOutputFailed) == outputFails,
          "status 3 exactly when the output file cannot be made or the port does not exist");
  if (!outputFails && (tagReport || knownPrinter)) {
    if (read.outcome == tiff::TiffOutcome::NotTiff)
      check(status == st::kNotTiff, "a file that is not a TIFF ends with 6");
    if (read.outcome == tiff::TiffOutcome::Compressed) check(status == 11, "a compressed file ends with 11");
    if (read.outcome == tiff::TiffOutcome::Ok && tagReport) check(status == st::kSuccess, "a tag report ends with 0");
  }
  check(status != st::kStopped || escape, "a job stopped without Escape");
  check(status != 13 || table.kind != TableKind::kNone, "a colour table refused where none was named");

  // Nothing is written but the files of the job.
  const std::array<const char*, 11> allowed = {"IMG.TIF", "T.TBL",     "KORVO.TBL", "COLOUR TABLE.TBL",
                                               "OUT.PRN", "~TEMP.RLE", "KORVO.LOG", "LPT1",
                                               "LPT2",    "LPT3",      "LPT4"};
  for (const auto& name : scratch.names())
    if (std::find(allowed.begin(), allowed.end(), upper(name)) == allowed.end()) fail("unexpected file " + name);

  // The printer data of a finished job.
  const int lpt =
      static_cast<int>(*port.value) >= 1 && static_cast<int>(*port.value) <= 4 ? static_cast<int>(*port.value) : 1;
  const std::string lptName = "lpt" + std::to_string(lpt);
  std::string dataFile = toFile ? "OUT.PRN" : lptName;
  const bool dataKept = !toFile || outputFile.writable || *copies.value > 1;
  if (*copies.value > 1) dataFile = scratch.exists("~Temp.rle") ? "~Temp.rle" : lptName;
  const std::string output = scratch.read(dataFile);
  const bool toAFile = toFile || *copies.value > 1;
  if (status == st::kSuccess && tagReport) {
    check(output.empty(), "printer data written for a tag report");
  } else if (status != st::kSuccess && toAFile) {
    // Part of a job is no job: a file output that did not end well is not there.
    check(!scratch.exists("OUT.PRN") && !scratch.exists("~Temp.rle"), "a job that did not end well left its file");
    check(scratch.read(lptName).empty(), "copies printed from a job that did not end well");
  } else if ((status == st::kSuccess || status == st::kStopped) && dataKept) {
    if (printer == 1) {
      check(startsWith(output, kHpStart), "an HP job starts with its header");
      check(endsWith(output, kHpEnd), "an HP job ends with its trailer");
    } else if (printer == 2) {
      check(startsWith(output, kNovaJetStart), "a NovaJet job starts with its header");
      check(endsWith(output, kNovaJetEnd), "a NovaJet job ends with its trailer");
    } else {
      check(output.empty(), "printer data for a printer without a family");
    }
  }

  // Well-formed images with plain settings: every byte as the model has it.
  const bool plainSettings = made && (printer == 1 || printer == 2) && !tagReport && toFile && outputFile.writable &&
                             !escape && *copies.value <= 1 && res > 0 && res <= 4096 && gamma.value &&
                             brightness.value && (*gamma.value <= -0.002 || *gamma.value >= 0.002);
  if (plainSettings && status == st::kSuccess) {
    reference::JobSettings s;
    s.printerModel = printer;
    s.resolution = res;
    s.quality = q;
    s.gamma = static_cast<float>(*gamma.value);
    s.brightness = static_cast<float>(*brightness.value);
    s.duplex = duplex;
    s.scaleText = scaleText;
    if (table.kind != TableKind::kNone) s.colorTable.assign(tableUsed.begin(), tableUsed.end());
    const auto expected = reference::printerData(tiff, s);
    check(std::string(expected.begin(), expected.end()) == output, "printer data differ from the model's");
  }
  return 0;
}
