// Writes the seed corpora of the fuzz targets: fuzz_make_seeds FOLDER makes
// FOLDER/<target>/<seed> for every target (the files kept in fuzz/corpus).
// Each seed is a small input in its target's format, chosen to reach one
// main path: a finished job of each printer family, each refusal, parameter
// files that chain and name themselves, key and mouse sequences, aliases and
// links.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/tiff_writer.h"

#ifdef KORVO_RASTER_SEEDS
#include <cups/raster.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#endif

namespace {

namespace fs = std::filesystem;
using testing_support::CmykTiff;
using testing_support::TiffEntry;

void writeSeed(const fs::path& folder, const std::string& target, const std::string& name, const std::string& bytes) {
  fs::create_directories(folder / target);
  std::ofstream out(folder / target / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string str(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The TIFF target's input: seven option bytes, the image's length, the
// image, the colour table's source bytes.
std::string jobInput(std::vector<uint8_t> options, const std::string& image, const std::string& table = "") {
  options.resize(7, 0);
  std::string input(options.begin(), options.end());
  input += static_cast<char>(image.size() & 0xFF);
  input += static_cast<char>(image.size() >> 8);
  return input + image + table;
}

// Option byte 0: printer | 4 tag report | 8 duplex | 16 to a file | 32 made image | 64 Escape | 128 no slashes.
// Byte 1: resolution (0..7) | quality << 3; byte 2: gamma | brightness << 4;
// byte 3: size | colour table << 4; byte 4: copies | port << 3 | keys before Escape << 6; byte 5: switch order;
// byte 6: clock start | step << 2 | 32 ticking clock.
void tiffJobSeeds(const fs::path& folder) {
  const std::string small = str(CmykTiff{4, 3}.bytes());
  const std::string bigEndian = str(CmykTiff{3, 2}.bigEndian().rowsPerStrip(1).bytes());
  writeSeed(folder, "tiff_job", "hp-to-file", jobInput({1 | 16, 1, 0, 0, 0, 0}, small));
  writeSeed(folder, "tiff_job", "novajet-to-port-mm", jobInput({2, 2 | 2 << 3, 2, 0, 0x10, 3}, bigEndian));
  writeSeed(folder, "tiff_job", "made-hp-table",
            jobInput({1 | 16 | 32, 1, 4 | 4 << 4, 6 << 4, 0, 0},
                     "\x05\x04\x03"
                     "abcdefgh",
                     "table bytes"));
  writeSeed(folder, "tiff_job", "made-novajet-scaled",
            jobInput({2 | 16 | 32 | 8, 1 | 1 << 3, 2, 3, 0, 1}, "\x07\x02\x00"));
  writeSeed(folder, "tiff_job", "escape-copies",
            jobInput({1 | 64, 1, 0, 0, 2 | 1 << 6, 0, 32 | 1 | 3 << 2}, str(CmykTiff{3, 12}.bytes())));
  const std::string tagged = str(CmykTiff{2, 2}
                                     .entry(TiffEntry::ascii(305, "Seed maker"))
                                     .entry(TiffEntry::rational(282, 72, 1))
                                     .appendEntry(TiffEntry::raw(17001, 3, 1, 0))
                                     .bytes());
  writeSeed(folder, "tiff_job", "tag-report", jobInput({1 | 4, 0, 0, 0, 0, 0}, tagged));
  writeSeed(folder, "tiff_job", "compressed", jobInput({1, 0, 0, 0, 0, 0}, str(CmykTiff{2, 2}.compression(5).bytes())));
  writeSeed(folder, "tiff_job", "not-a-tiff", jobInput({1, 0, 0, 0, 0, 0}, "XX*\0\x08\0\0\0"));
  writeSeed(folder, "tiff_job", "sixteen-bit", jobInput({2 | 16, 0, 0, 0, 0, 0}, str(CmykTiff{2, 2}.bits(16).bytes())));
  writeSeed(folder, "tiff_job", "five-samples", jobInput({1, 0, 0, 0, 0, 0}, str(CmykTiff{2, 2}.samples(5).bytes())));
  writeSeed(folder, "tiff_job", "strip-list",
            jobInput({1 | 16, 1, 0, 0, 0, 0}, str(CmykTiff{3, 5}.rowsPerStrip(2).bytes())));
  writeSeed(folder, "tiff_job", "clock-past-midnight",
            jobInput({2 | 16 | 32, 1, 0, 0, 0, 0, 32 | 1 | 2 << 2}, std::string("\x02\x28\x00", 3)));
}

std::string parts(const std::vector<std::string>& texts) {
  std::string joined;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) joined += '\0';
    joined += texts[i];
  }
  return joined;
}

// Parts: the command line, then the files P, PAR.TXT, SELF, "long parameter
// file.txt", SUB/Q, IMG.TIF.
void commandLineSeeds(const fs::path& folder) {
  writeSeed(
      folder, "command_line", "all-switches",
      parts({"IMG.TIF /P1 /L2 /R150 /FOUT.PRN /C2 /G1.5 /B0.8 /D /Q2 /S24x36 /TT.TBL /I", "", "", "", "", "", "II"}));
  writeSeed(folder, "command_line", "parameter-file",
            parts({"IMG /@P /G2", "/P2 /L2\r\nignored", "", "", "", "", "II"}));
  writeSeed(folder, "command_line", "names-itself",
            parts({"IMG.TIF /@SELF", "", "", "/@SELF /P1 /@SELF\r\n", "", "", "MM"}));
  writeSeed(folder, "command_line", "chain-by-alias",
            parts({"img.tif /@LON~I6ES.TXT", "/S36X48\"", "/p2 /@P", "", "q3 /@PAR.TXT x", "", "II*"}));
  writeSeed(folder, "command_line", "sub-folder", parts({"IMG.TIF /@SUB\\Q /@MISSING", "", "", "", "", "/r75\n/B"}));
  writeSeed(folder, "command_line", "help", parts({"/?"}));
  writeSeed(folder, "command_line", "blanks", parts({"   "}));
  writeSeed(folder, "command_line", "no-image", parts({"NOPE.TIF H /P1"}));
}

// Chunks: a length byte, the bytes, an idle byte (times 2 ms).
std::string chunk(const std::string& bytes, int idle) {
  return static_cast<char>(bytes.size()) + bytes + static_cast<char>(idle);
}

void terminalInputSeeds(const fs::path& folder) {
  writeSeed(folder, "terminal_input", "arrows-and-editing",
            chunk("\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F\x1b[2~\x1b[3~\x1b[5~\x1b[6~", 0) +
                chunk("\x1b[1;5C\x1b[1;2D\x1b[Z", 40));
  writeSeed(folder, "terminal_input", "function-keys",
            chunk("\x1bOP\x1bOQ\x1b[15~\x1b[24~\x1b[[A\x1b[[E\x1b[2$\x1b[3^\x1bO5P", 30));
  writeSeed(
      folder, "terminal_input", "sgr-mouse",
      chunk("\x1b[<0;10;5M\x1b[<32;11;5M\x1b[<0;11;5m\x1b[<2;1;1M", 0) + chunk("\x1b[<64;3;3M\x1b[<3;200;90M", 30));
  writeSeed(folder, "terminal_input", "x10-mouse", chunk("\x1b[M !!\x1b[M#\x7f\x7f", 0));
  writeSeed(folder, "terminal_input", "escape-alone",
            chunk("\x1b", 10) + chunk("", 30) + chunk("\x1bO", 30) + chunk("\x1b\x1b[A", 0));
  writeSeed(folder, "terminal_input", "alt-and-utf8",
            chunk("\x1bq\x1b"
                  "c\x1br\x1b"
                  "1",
                  0) +
                chunk("Gr\xc3\xbc\xc3\x9f"
                      "e \xe2\x96\x91\xe2\x96\x92",
                      0) +
                chunk("\xc3", 0) + chunk("\xa9\xed\xa0\x80", 30));
  writeSeed(folder, "terminal_input", "controls",
            chunk(std::string("ab\r\n\r\x7f\x08\t\x01\x00\x1c", 11), 0) + chunk("\n", 60));
  writeSeed(folder, "terminal_input", "overlong", chunk("\x1b[" + std::string(40, '1') + "~\x1b[?1049hX", 0));
}

// Operations: a digit (0 host path, 1 search with a mask byte, 2 change
// directory, 3 change drive, 4 open, 5 DOS path of a host path) and its
// argument, separated by NUL bytes.
void dosPathSeeds(const fs::path& folder) {
  writeSeed(folder, "dos_paths", "search-everything",
            parts({"1\x37*.*",
                   "1\x37"
                   "C:\\LON~3OMO\\*.*",
                   "1\x10*", "1\x27????????.???", "1\x02.*"}));
  writeSeed(folder, "dos_paths", "escapes",
            parts({"0..\\..\\X", "0C:\\LINK_OUT\\SECRET.TXT", "0LINK_UP\\OUTSIDE", "0C:\\DANGLING", "0SECR~O3L.TXT",
                   "0D:\\..\\C\\POS~QG9U.TIF"}));
  writeSeed(folder, "dos_paths", "sub-folder",
            parts({"2C:\\SUB", "0ESCAPE\\SECRET.TXT", "1\x37*.*", "2..", "2\\LON~3OMO\\DEEPER", "0LEAF", "2E:\\"}));
  writeSeed(folder, "dos_paths", "host-paths",
            parts({"5c/Long Folder Name/inner file.txt", "5c/../outside/secret.txt", "5c/SUB/X.TIF", "5c/link_in/X.TIF",
                   "5d/d long name.txt", "5c"}));
  writeSeed(folder, "dos_paths", "open",
            parts({"4NUL", "4C:\\NUL~BCWW", "4D:\\DLO~92W0.TXT", "4CON.TXT", "4POS~W77M.TIF", "4new.tif ", "4A.B.C"}));
  writeSeed(folder, "dos_paths", "drives", parts({"3D", "0D.TXT", "3e", "1\x37*.*", "3Z", "3\xff"}));
}

#ifdef KORVO_RASTER_SEEDS
// A raster stream as a client sends it: PWG pages of the given type, the
// last page cut after `lines` lines; with `run` 0 every byte differs from
// the one before, else runs of `run` equal pixels in lines repeated `run`
// times.
std::string rasterStream(const char* type, unsigned width, unsigned height, unsigned dpi, int pages = 1,
                         unsigned lines = ~0u, unsigned run = 0) {
  char path[] = "/tmp/korvo-seed-XXXXXX";
  const int fd = mkstemp(path);
  cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_WRITE_PWG);
  cups_page_header2_t header;
  std::memset(&header, 0, sizeof header);
  cupsRasterInitPWGHeader(&header, pwgMediaForPWG("na_letter_8.5x11in"), type, static_cast<int>(dpi),
                          static_cast<int>(dpi), "one-sided", "normal");
  header.cupsWidth = width;
  header.cupsHeight = height;
  header.cupsBytesPerLine = (width * header.cupsBitsPerPixel + 7) / 8;
  std::vector<unsigned char> line(header.cupsBytesPerLine);
  for (int page = 0; page < pages; ++page) {
    cupsRasterWriteHeader2(raster, &header);
    const unsigned count = page + 1 == pages ? std::min(lines, height) : height;
    for (unsigned y = 0; y < count; ++y) {
      const size_t pixel = header.cupsBitsPerPixel / 8;
      for (size_t i = 0; i < line.size(); ++i)
        line[i] = static_cast<unsigned char>(
            run ? (i / pixel / run * 37 + i % pixel * 5 + y / run * 11 + static_cast<size_t>(page)) % 256
                : (i * 37 + y * 11 + static_cast<size_t>(page)) % 256);
      cupsRasterWritePixels(raster, line.data(), header.cupsBytesPerLine);
    }
  }
  cupsRasterClose(raster);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ::close(fd);
  ::unlink(path);
  return bytes;
}

// Three option bytes (printer | monochrome | quality; gamma; brightness), then the stream.
void rasterSeeds(const fs::path& folder) {
  const auto seed = [&](const char* name, const std::string& options, const std::string& stream) {
    writeSeed(folder, "printerapp_raster", name, options + stream);
  };
  seed("hp-cmyk", std::string{char(0), char(0), char(0)}, rasterStream("cmyk_8", 40, 12, 300));
  seed("novajet-srgb-draft", std::string{char(9), char(2), char(1)}, rasterStream("srgb_8", 33, 9, 150));
  seed("hp-gray-monochrome", std::string{char(2), char(1), char(2)}, rasterStream("sgray_8", 24, 6, 75));
  seed("two-pages-cut", std::string{char(5), char(3), char(0)}, rasterStream("cmyk_8", 17, 8, 300, 2, 3));
  seed("600-dpi", std::string{char(0), char(0), char(0)}, rasterStream("srgb_8", 8, 4, 600));
  seed("sixteen-bit", std::string{char(0), char(0), char(0)}, rasterStream("cmyk_16", 8, 4, 300));

  // The document after its first page header, after three option bytes
  // that make that header (type and the reader's buffer, width - 1,
  // height - 1).
  const auto linesSeed = [&](const char* name, char type, unsigned width, unsigned height, const std::string& rest) {
    const std::string options{type, static_cast<char>(width - 1), static_cast<char>(height - 1)};
    writeSeed(folder, "printerapp_pwg_lines", name, options + rest);
  };
  const auto afterHeader = [](const std::string& stream) { return stream.substr(4 + sizeof(cups_page_header2_t)); };
  linesSeed("cmyk-two-pages", 0, 40, 12, afterHeader(rasterStream("cmyk_8", 40, 12, 300, 2)));
  linesSeed("srgb-runs-cut", 1, 33, 9, afterHeader(rasterStream("srgb_8", 33, 9, 300, 1, 5, 3)));
  linesSeed("gray-runs", 2, 60, 8, afterHeader(rasterStream("sgray_8", 60, 8, 300, 1, ~0u, 4)));
  linesSeed("cmyk-runs-two-pages", 7, 50, 6, afterHeader(rasterStream("cmyk_8", 50, 6, 300, 2, ~0u, 2)));
  linesSeed("srgb-runs-513-byte-buffer", 1 | 4 << 3, 200, 7,
            afterHeader(rasterStream("srgb_8", 200, 7, 300, 1, ~0u, 5)));
  // By hand: a repeat and a literal run past the line's end, white to the
  // end, a line repeated past the page's end.
  const unsigned char overruns[] = {0,  9,  1,  2,  3,  4,  0,  250, 5,  6,  7,  8, 9,
                                    10, 11, 12, 13, 14, 15, 16, 17,  18, 19, 20, 7, 128};
  linesSeed("overruns", 0, 4, 3, std::string(std::begin(overruns), std::end(overruns)));
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path folder = argv[1];
  tiffJobSeeds(folder);
  commandLineSeeds(folder);
  terminalInputSeeds(folder);
  dosPathSeeds(folder);
#ifdef KORVO_RASTER_SEEDS
  rasterSeeds(folder);
#endif
  return 0;
}
