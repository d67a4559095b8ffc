// One table of hostile and broken inputs through whole runs of the
// converter: each gets its answer and its exit status; a printer file is a
// whole job (header to trailer) or what the name held before (nothing, or an
// earlier file, untouched); no input is ever changed and no file of the run
// is left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "converter/driver/korvo_harness_test.h"
#include "tests/support/tiff_writer.h"

namespace driver {
namespace {

using testing_support::CmykTiff;
using testing_support::TiffEntry;

// Only ever shortens: without the minimum, resize would pad a smaller file with zeros. A cut to 8
// leaves just the TIFF header, with a directory offset that points past the end.
std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(std::min(bytes.size(), size));
  return bytes;
}

// Overwrites bytes 4 to 7 of the header, where a TIFF keeps the offset of its first directory,
// lowest byte first: 0x7FFFFFF0 is stored as F0 FF FF 7F. The input must have at least 8 bytes.
std::vector<uint8_t> withIfdOffset(std::vector<uint8_t> bytes, uint32_t offset) {
  for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(4 + i)] = static_cast<uint8_t>(offset >> (8 * i));
  return bytes;
}

// One row of the table: the files laid down, the command line, and the exit status and message
// expected of it. The image is a function rather than bytes, so each run builds its own copy.
struct BadInput {
  const char* name;
  std::function<std::vector<uint8_t>()> tiff;  // written as IMG.TIF
  // An empty extraFile means no second file at all, whereas a name with empty extraBytes still
  // creates a file of 0 bytes; the empty colour table and the empty parameter file depend on that
  // difference.
  std::string extraFile, extraBytes;           // another file in the folder ("@NAME": a link to NAME)
  const char* commandLine;
  int status;
  const char* line;  // shown on the screen, "" for none checked
};

// Runs each case twice, each time in a new harness: first without an OUT.PRN, then with an earlier
// one in place, since a failed run must neither create the file nor disturb it. The folder is
// recorded before the run and compared afterwards, so a new case needs only a row in the table.
// Most checks are EXPECTs carrying the case's name, so one failing case does not hide the others.
TEST(BadInput, EveryBrokenInputGetsItsAnswer) {
  // A sound image of 16 by 8 pixels, for the cases whose fault lies in the command line or in
  // another file. The cases that damage its bytes start from it too and capture it by value.
  const auto good = [] { return CmykTiff{16, 8}.bytes(); };
  // clang-format off
  const BadInput cases[] = {
      {"empty file", [] { return std::vector<uint8_t>{}; }, "", "", "IMG.TIF /P1 /FOUT.PRN", 6, "     File IMG.TIF Is not a TIFF"},
      {"one byte", [] { return std::vector<uint8_t>{'I'}; }, "", "", "IMG.TIF /P1 /FOUT.PRN", 6, ""},
      {"header only", [=] { return cut(good(), 8); }, "", "", "IMG.TIF /P1 /FOUT.PRN", 10, "   Errcode 10: File is not CMYK Format"},
      {"directory past the end", [=] { return withIfdOffset(good(), 0x7FFFFFF0); }, "", "", "IMG.TIF /P1 /FOUT.PRN", 10, ""},
      {"directory offset negative", [=] { return withIfdOffset(good(), 0xFFFFFFF0); }, "", "", "IMG.TIF /P1 /FOUT.PRN", 10, ""},
      {"entry count 0", [] { return CmykTiff{16, 8}.entryCount(0).bytes(); }, "", "", "IMG.TIF /P1 /FOUT.PRN", 10, ""},
      {"entry count -1", [] { return CmykTiff{16, 8}.entryCount(0xFFFF).bytes(); }, "", "", "IMG.TIF /P1 /FOUT.PRN", 10, ""},
      {"entry count beyond the file", [] { return CmykTiff{16, 8}.entryCount(3000).bytes(); }, "", "", "IMG.TIF /P1 /FOUT.PRN", 0, ""},
      {"width 0", [] { return CmykTiff{16, 8}.entry(TiffEntry::longs(256, {0})).bytes(); }, "", "", "IMG.TIF /P1 /FOUT.PRN", 15, "   Image width must be 1 to 16382 pixels"},
      {"length 0", [] { return CmykTiff{16, 8}.entry(TiffEntry::longs(257, {0})).bytes(); }, "", "", "IMG.TIF /P1 /FOUT.PRN", 15, "   Output size is zero: nothing to print"},
      {"width negative as 16 bits", [] { return CmykTiff{16, 8}.entry(TiffEntry::longs(256, {0x8000})).bytes(); }, "", "", "IMG.TIF /P1 /FOUT.PRN", 15, ""},
      {"width above the line limit", [] { return CmykTiff{16, 8}.entry(TiffEntry::longs(256, {16383})).bytes(); }, "", "", "IMG.TIF /P1 /FOUT.PRN", 15, ""},
      {"length negative", [] { return CmykTiff{16, 8}.entry(TiffEntry::longs(257, {0x80000000u})).bytes(); }, "", "", "IMG.TIF /P1 /FOUT.PRN", 15, ""},
      {"scaled past the line limit", good, "", "", "IMG.TIF /P1 /FOUT.PRN /S100x100", 15, "   Output too wide: at most 16382 dots per line"},
      {"scaled to nothing", good, "", "", "IMG.TIF /P1 /FOUT.PRN /S.001x.001 /R75", 15, ""},
      {"size with junk after a number", good, "", "", "IMG.TIF /P1 /FOUT.PRN /S2x1junk /R75", 9, "   Errcode 9: Incorrect output size. Format is in inches /S21X35\" with no spaces"},
      {"size in feet", good, "", "", "IMG.TIF /P1 /FOUT.PRN /S2ftx1ft /R75", 9, ""},
      {"size in cm", good, "", "", "IMG.TIF /P1 /FOUT.PRN /S5cmx2.5cm /R75", 0, ""},
      {"size with a decimal comma", good, "", "", "IMG.TIF /P1 /FOUT.PRN /S1,5x1 /R75", 0, ""},
      {"2 samples", [] { return CmykTiff{16, 8}.samples(2).bytes(); }, "", "", "IMG.TIF /P1 /FOUT.PRN", 10, ""},
      {"5 samples", [] { return CmykTiff{16, 8}.samples(5).bytes(); }, "", "", "IMG.TIF /P1 /FOUT.PRN", 5, "Cannot handle multi channel Tifs"},
      {"16-bit samples", [] { return CmykTiff{16, 8}.bits(16).bytes(); }, "", "", "IMG.TIF /P1 /FOUT.PRN", 10, ""},
      {"compressed", [] { return CmykTiff{16, 8}.compression(5).bytes(); }, "", "", "IMG.TIF /P1 /FOUT.PRN", 11, "   Errcode 11: Compressed Tiff not yet supported"},
      {"repeated width tag: the later wins", [] { return CmykTiff{16, 8}.appendEntry(TiffEntry::longs(256, {0})).bytes(); }, "", "", "IMG.TIF /P1 /FOUT.PRN", 15, ""},
      {"strip offsets past the end", [] { return CmykTiff{16, 8}.entry(TiffEntry::longs(273, {0x7FFFFF00})).bytes(); }, "", "", "IMG.TIF /P1 /FOUT.PRN", 0, ""},
      {"rows past the end of the file", [] { return CmykTiff{16, 8}.entry(TiffEntry::longs(257, {4000})).bytes(); }, "", "", "IMG.TIF /P1 /FOUT.PRN", 0, ""},
      {"pixels cut off", [=] { return cut(CmykTiff{16, 8}.rowsPerStrip(8).bytes(), 200); }, "", "", "IMG.TIF /P1 /FOUT.PRN", 10, ""},
      {"colour table of 2047 bytes", good, "T.TBL", std::string(2047, 'x'), "IMG.TIF /P1 /FOUT.PRN /TT.TBL", 13, "   Errcode 13: T.TBL is not a valid ColorTable."},
      {"colour table of 2049 bytes", good, "T.TBL", std::string(2049, 'x'), "IMG.TIF /P1 /FOUT.PRN /TT.TBL", 13, ""},
      {"colour table of 0 bytes", good, "T.TBL", "", "IMG.TIF /P1 /FOUT.PRN /TT.TBL", 13, ""},
      {"colour table missing", good, "", "", "IMG.TIF /P1 /FOUT.PRN /TMISSING.TBL", 13, "   Errcode 13: MISSING.TBL is not a valid ColorTable."},
      {"default colour table wrong size", good, "Korvo.Tbl", std::string(100, 'x'), "IMG.TIF /P1 /FOUT.PRN", 13, "   Errcode 13: Korvo.Tbl is not a valid ColorTable."},
      {"parameter file empty", good, "PAR", "", "IMG.TIF /@PAR /P1 /FOUT.PRN", 0, ""},
      {"parameter file naming itself", good, "PAR", " /@PAR /P2 /FOUT.PRN", "IMG.TIF /@PAR", 0, ""},
      {"parameter file huge", good, "PAR", " /P1 /FOUT.PRN /" + std::string(200000, 'A') + "\r\n", "IMG.TIF /@PAR", 0, ""},
      {"parameter file missing", good, "", "", "IMG.TIF /@NOPE", 12, "   Errcode 12: Parameter file not found"},
      {"more than 30 fields", good, "", "", "IMG.TIF /P1 /FOUT.PRN /x /x /x /x /x /x /x /x /x /x /x /x /x /x /x /x /x /x /x /x /x /x", 0, ""},
      {"huge 16-bit values", good, "", "", "IMG.TIF /P99999 /L99999 /R99999 /Q99999 /C-99999 /FOUT.PRN", 4, "No Printer Specified   /P option"},
      {"printer 3", good, "", "", "IMG.TIF /P3 /FOUT.PRN", 4, "No Printer Specified   /P option"},
      {"printer -1", good, "", "", "IMG.TIF /P-1 /FOUT.PRN", 4, ""},
      {"printer 32767", good, "", "", "IMG.TIF /P32767", 4, ""},
      {"printer 3 with a bad image", [] { return std::vector<uint8_t>{'I'}; }, "", "", "IMG.TIF /P3 /FOUT.PRN", 4, ""},
      {"port out of range", good, "", "", "IMG.TIF /P1 /L9", 3, "There is no printer port LPT9: use /L1 to /L4"},
      {"output name outside every drive", good, "", "", "IMG.TIF /P1 /FZ:\\OUT.PRN", 3, "Cannot write the output file Z:\\OUT.PRN: there is no drive Z:"},
      {"output name climbing above the drive", good, "", "", "IMG.TIF /P1 /F..\\..\\OUT.PRN", 0, ""},
      {"odd characters in the names", good, "", "", "IMG.TIF /P1 /F\"<>|*?.PRN", 3, ""},
      {"output name not 8.3", good, "", "", "IMG.TIF /P1 /FLOGO_HP_24X18_300.PRN", 3, "Cannot write the output file LOGO_HP_24X18_300.PRN: it is no DOS name: at most 8"},
      {"output in a folder that is not there", good, "", "", "IMG.TIF /P1 /FNONE\\OUT.PRN", 3, "Cannot write the output file NONE\\OUT.PRN: there is no folder NONE"},
      {"output name a device", good, "", "", "IMG.TIF /P1 /FLPT1", 3, "Cannot write the output file LPT1: it is the name of a DOS device, not of a file"},
      {"output is the image", good, "", "", "IMG.TIF /P1 /FIMG.TIF", 3, "Cannot write the output file IMG.TIF: it is the job's image"},
      {"output is the image in another spelling", good, "", "", "IMG.TIF /P1 /FC:\\SUB\\..\\img.tif", 3, ""},
      {"output is the image through a link", good, "LINK.TIF", "@IMG.TIF", "IMG.TIF /P1 /FLINK.TIF", 3, "Cannot write the output file LINK.TIF: it is the job's image"},
      {"output is the colour table", good, "T.TBL", std::string(2048, '\0'), "IMG.TIF /P1 /TT.TBL /FT.TBL", 3, "Cannot write the output file T.TBL: it is the job's colour table"},
      {"output is the default colour table", good, "Korvo.Tbl", std::string(2048, '\0'), "IMG.TIF /P1 /Fkorvo.tbl", 3, ""},
      {"output is the parameter file", good, "PAR", " /P1 /FPAR", "IMG.TIF /@PAR", 3, "Cannot write the output file PAR: it is the job's parameter file"},
      {"output is the log", good, "Korvo.log", "earlier runs\r\n", "IMG.TIF /P1 /FKORVO.LOG", 3, "Cannot write the output file KORVO.LOG: it is the job's log"},
      {"temporary job file is the image", good, "~Temp.rle", "@IMG.TIF", "~TEMP.RLE /P1 /C2", 3, "Cannot write the output file ~Temp.rle: it is the job's image"},
  };
  // clang-format on
  for (const auto& c : cases) {
    for (const bool earlierFile : {false, true}) {
      KorvoHarness h;
      h.folder.write("IMG.TIF", c.tiff());
      // The text after the '@' becomes the link's target as it stands. It is a relative name, so
      // "@IMG.TIF" resolves inside the same folder, to the image written just before.
      if (!c.extraFile.empty() && c.extraBytes.starts_with('@')) {
        std::filesystem::create_symlink(c.extraBytes.substr(1), h.folder.path() / c.extraFile);
      } else if (!c.extraFile.empty()) {
        h.folder.write(c.extraFile, c.extraBytes);
      }
      // Makes the folder SUB exist, so that C:\SUB\..\img.tif is a path through a real folder that
      // leads back to the image.
      h.folder.write("SUB/.keep", "");
      const std::string before = "an earlier job";
      // The text does not begin with an escape character, so it cannot be mistaken for a printer
      // job in the checks below.
      if (earlierFile) h.folder.write("OUT.PRN", before);
      // The state before the run. The test for a regular file follows links, so a linked name is
      // recorded with its target's bytes and a write through the link would show. OUT.PRN is left
      // out because a successful run may replace it.
      std::map<std::string, std::string> inputs;
      for (const auto& entry : std::filesystem::directory_iterator(h.folder.path()))
        if (entry.is_regular_file() && entry.path().filename() != "OUT.PRN")
          inputs[entry.path().filename().string()] = h.folder.read(entry.path().filename().string());

      const int status = h.korvo(c.commandLine);
      EXPECT_EQ(status, c.status) << c.name;
      if (*c.line) {
        bool shown = false;
        for (int row = 1; row <= 25; ++row) {
          std::string text = h.canvas.rowText(0, row);
          // Cuts the padding on the right only, so a message must match with its leading blanks
          // and fill the row by itself. On a blank row nothing is found, npos + 1 wraps to 0, and
          // the whole text is erased.
          text.erase(text.find_last_not_of(' ') + 1);
          shown |= text == c.line;
        }
        EXPECT_TRUE(shown) << c.name << ": " << c.line;
      }
      // Nothing is ever written outside the drive's folder; a printer file
      // is a whole job or what was there before.
      EXPECT_FALSE(std::filesystem::exists(h.folder.path().parent_path() / "OUT.PRN")) << c.name;
      // A run may end with 0 and leave OUT.PRN absent or as it was; there is then no new job to
      // examine. Any other content has to be a complete job.
      if (status == 0 && h.folder.exists("OUT.PRN") && h.folder.read("OUT.PRN") != before) {
        const std::string job = h.folder.read("OUT.PRN");
        // Unlike the EXPECTs, this ends the whole test, and the remaining cases are not run.
        ASSERT_FALSE(job.empty()) << c.name;
        EXPECT_EQ(job[0], '\x1B') << c.name;
        // The trailer is 11 bytes long. The size is compared first because size() - 11 would wrap
        // around for a shorter job and substr would throw; asking for more than 11 also requires
        // something ahead of the trailer.
        const bool hpTrailer = job.size() > 11 && job.substr(job.size() - 11) == "\x1B*rC\x1B%0BPG;";
        // The last escape is written in octal because E is a hexadecimal digit: "\x1BE" would be
        // read as one escape with the value 0x1BE.
        const bool novaJetTrailer = job.size() > 6 && job.substr(job.size() - 6) == "\x1B*rC\033E";
        // Either ending is accepted whichever printer the case names, so this proves that the job
        // is complete, not that it suits the model.
        EXPECT_TRUE(hpTrailer || novaJetTrailer) << c.name;
      } else if (status != 0) {
        // After a failure the file must be there exactly if it was there before: neither a partial
        // job nor a deleted earlier one passes.
        EXPECT_EQ(h.folder.exists("OUT.PRN"), earlierFile) << c.name;
        if (earlierFile) {
          EXPECT_EQ(h.folder.read("OUT.PRN"), before) << c.name;
        }
      }
      // The inputs as they were (the log only grows); nothing of the run stays.
      for (const auto& [name, bytes] : inputs) {
        const std::string now = h.folder.read(name);
        // A log laid down by the case may have lines added after its old text, so only its
        // beginning is compared. For the other files each byte must be the same.
        if (name == "Korvo.log") {
          EXPECT_TRUE(now.starts_with(bytes)) << c.name;
        } else {
          EXPECT_EQ(now, bytes) << c.name << ": " << name;
        }
      }
      // The names allowed to remain, whether or not they exist. Another name fails the case, so a
      // temporary ~Temp.rle passes only where the case itself laid it down.
      std::set<std::string> expected = {"OUT.PRN", "SUB", "Korvo.log"};
      for (const auto& [name, bytes] : inputs) expected.insert(name);
      // The recorded inputs hold regular files only; naming the extra file here also covers a link
      // whose target is not one.
      if (!c.extraFile.empty()) expected.insert(c.extraFile);
      for (const auto& entry : std::filesystem::directory_iterator(h.folder.path())) {
        const std::string name = entry.path().filename().string();
        // The comparison heeds case: names in small letters are passed over, while a file called
        // LPT1, as in the case with /FLPT1, would count as left behind.
        if (name.starts_with("lpt")) continue;
        EXPECT_TRUE(expected.count(name)) << c.name << ": " << name << " left behind";
      }
    }
  }
}

}  // namespace
}  // namespace driver
