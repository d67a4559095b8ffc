// Reads printer files of both families and says what each job in them
// holds, one line a job:
//
//   job 1: hp raster 1800x1200 at 300 dpi, rows 1201, dots 5231 in 700,451-1099,750, trailer
//
// rows counts raster rows (a row ends with ESC*b<n>W), the box is where the
// dots of any ink lie (x0,y0-x1,y1, rows counted from the first raster
// row), and "trailer" tells that the job ended with its family's trailer.
// Anything else between jobs, or a job cut off, is reported too; the exit
// status is 0 when every job is whole (header, the rows it declared for
// its quality, trailer).
//
//   pcl_summary FILE [QUALITY]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const std::string kEsc = "\x1b";

bool startsWith(const std::string& data, size_t at, const std::string& text) {
  return data.compare(at, text.size(), text) == 0;
}

// A decimal number at `at` followed by `letter`; npos when there is none.
size_t numberThen(const std::string& data, size_t at, char letter, long& value) {
  size_t end = at;
  while (end < data.size() && data[end] >= '0' && data[end] <= '9') ++end;
  if (end == at || end >= data.size() || data[end] != letter) return std::string::npos;
  value = std::stol(data.substr(at, end - at));
  return end + 1;
}

int popcount(unsigned char byte) {
  int n = 0;
  for (; byte; byte &= static_cast<unsigned char>(byte - 1)) ++n;
  return n;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pcl_summary FILE [QUALITY]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const long quality = argc > 2 ? std::atol(argv[2]) : 1;
  const std::string hpStart = kEsc + "E" + kEsc + "%0BBP51";
  const std::string novaStart = kEsc + "*t5698r25p4V";
  const std::string hpTrailer = kEsc + "*rC" + kEsc + "%0BPG;";
  const std::string novaTrailer = kEsc + "*rC" + kEsc + "E";
  size_t at = 0;
  int job = 0;
  bool allWhole = true;
  while (at < data.size()) {
    const bool hp = startsWith(data, at, hpStart);
    if (!hp && !startsWith(data, at, novaStart)) {
      std::printf("other data at byte %zu\n", at);
      return 1;
    }
    ++job;
    // The raster set-up: ESC*r<w>S ESC*r<l>T ESC*b0M ESC*t<r>R ESC*r<1|0>A.
    const size_t setUp = data.find(kEsc + "*r", at);
    long width = 0, length = 0, resolution = 0;
    size_t p = setUp == std::string::npos ? std::string::npos : numberThen(data, setUp + 3, 'S', width);
    if (p != std::string::npos && startsWith(data, p, kEsc + "*r")) p = numberThen(data, p + 3, 'T', length);
    if (p != std::string::npos && startsWith(data, p, kEsc + "*b0M" + kEsc + "*t"))
      p = numberThen(data, p + 8, 'R', resolution);
    if (p == std::string::npos || !startsWith(data, p, kEsc + "*r" + (hp ? "1A" : "0A"))) {
      std::printf("job %d: no raster set-up\n", job);
      return 1;
    }
    at = p + 5;
    long rows = 0, dots = 0, x0 = -1, y0 = -1, x1 = -1, y1 = -1;
    long planeX = 0;
    bool trailer = false;
    while (at < data.size()) {
      if (startsWith(data, at, hp ? hpTrailer : novaTrailer)) {
        trailer = true;
        at += (hp ? hpTrailer : novaTrailer).size();
        break;
      }
      long count = 0;
      size_t next = std::string::npos;
      char end = 0;
      if (startsWith(data, at, kEsc + "*b")) {
        next = numberThen(data, at + 3, 'V', count);
        end = 'V';
        if (next == std::string::npos) {
          next = numberThen(data, at + 3, 'W', count);
          end = 'W';
        }
      }
      if (next == std::string::npos || next + static_cast<size_t>(count) > data.size()) break;
      for (long i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(data[next + static_cast<size_t>(i)]);
        if (!byte) continue;
        dots += popcount(byte);
        for (int bit = 0; bit < 8; ++bit) {
          if (!(byte & (0x80 >> bit))) continue;
          const long x = 8 * i + bit;
          if (x0 < 0 || x < x0) x0 = x;
          if (x > x1) x1 = x;
          if (y0 < 0) y0 = rows;
          y1 = rows;
        }
      }
      planeX += count;
      at = next + static_cast<size_t>(count);
      if (end == 'W') ++rows, planeX = 0;
    }
    const long expectedRows = (hp ? 1 : 0) + quality * ((length + quality - 1) / quality);
    const bool whole = trailer && rows == expectedRows;
    allWhole = allWhole && whole;
    std::printf("job %d: %s raster %ldx%ld at %ld dpi, rows %ld, dots %ld in %ld,%ld-%ld,%ld%s%s\n", job,
                hp ? "hp" : "novajet", width, length, resolution, rows, dots, x0, y0, x1, y1,
                trailer ? ", trailer" : ", no trailer", whole ? "" : ", not whole");
    if (!trailer) break;
  }
  return job > 0 && allWhole ? 0 : 1;
}
