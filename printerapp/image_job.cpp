/*
 * Decodes a PNG or JPEG file into 8-bit gray or RGB rows, thinned while reading so that the result
 * fits the given limits. decodeImage opens the file and hands it to the decoder for the stated
 * kind, which checks the leading bytes, asks reductionFor for a step and keeps every n-th pixel of
 * every n-th row. Both libraries report fatal errors through a handler that jumps back into the
 * decoder, which then frees the library's structures and returns the reason. The resolution is
 * divided by the same step, so the printed size stays about the same.
 */
#include "printerapp/image_job.h"

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace printerapp {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file) std::fclose(file);
  }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

// Keeps every `reduction`-th pixel of a row.
void keepPixels(const uint8_t* row, int32_t width, int depth, int32_t reduction, uint8_t* out) {
  const size_t bytes = static_cast<size_t>(depth);
  // `out` needs room for reducedLength(width, reduction) pixels: a width of 10 with a reduction of
  // 3 keeps x = 0, 3, 6 and 9.
  for (int32_t x = 0, kept = 0; x < width; x += reduction, ++kept)
    std::memcpy(out + bytes * static_cast<size_t>(kept), row + bytes * static_cast<size_t>(x), bytes);
}

int32_t reducedLength(int64_t length, int32_t reduction) {
  // Rounds up because pixel 0 is kept too: length 10 with reduction 3 gives (10 + 2) / 3 = 4.
  // reductionFor rounds the same way, so the size it tested is the size that gets allocated.
  return static_cast<int32_t>((length + reduction - 1) / reduction);
}

// --- PNG ---

struct PngErrors {
  // Where pngError returns to. It is valid only while decodePng is running, after its setjmp.
  std::jmp_buf jump;
  std::string message;
};

void pngError(png_structp png, png_const_charp message) {
  auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
  // Copied before the jump, since libpng may have built the text in a stack frame that the jump
  // discards. libpng requires that an error handler does not return.
  errors->message = message ? message : "";
  std::longjmp(errors->jump, 1);
}

// Replaces libpng's default handler, which prints warnings to stderr; reading simply goes on.
void pngWarning(png_structp, png_const_charp) {}

std::optional<DecodedImage> decodePng(std::FILE* file, const ImageLimits& limits, std::string& why) {
  png_byte signature[8] = {};
  // These 8 bytes are now consumed; png_set_sig_bytes below tells libpng not to expect them again.
  if (std::fread(signature, 1, sizeof signature, file) != sizeof signature || png_sig_cmp(signature, 0, 8)) {
    why = "The document is not a PNG";
    return std::nullopt;
  }
  PngErrors errors;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, pngError, pngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_read_struct(&png, &info, nullptr);
    why = "Not enough memory to read the PNG";
    return std::nullopt;
  }
  // What is made here is made before the jump's mark, so that a jump back
  // leaves nothing behind.
  auto image = std::make_unique<DecodedImage>();
  // The buffers sit behind pointers that do not change after setjmp. A plain local changed after
  // it would have an indeterminate value once longjmp returns here.
  auto row = std::make_unique<std::vector<uint8_t>>();
  auto rowPointers = std::make_unique<std::vector<png_bytep>>();
  if (setjmp(errors.jump)) {
    png_destroy_read_struct(&png, &info, nullptr);
    why = "The PNG cannot be read: " + errors.message;
    // libpng has no separate code for a truncated file, so its message text is searched. "Read
    // Error" is what its stdio reader reports when it gets fewer bytes than it asked for.
    if (errors.message.find("end") != std::string::npos || errors.message.find("EOF") != std::string::npos ||
        errors.message.find("Read Error") != std::string::npos)
      why = "The PNG ends before its last row (" + errors.message + ")";
    return std::nullopt;
  }
  png_init_io(png, file);
  png_set_sig_bytes(png, 8);
#if defined(PNG_SKIP_sRGB_CHECK_PROFILE) && defined(PNG_SET_OPTION_SUPPORTED)
  // Spares the comparison of an embedded ICC profile with the known sRGB profiles.
  png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
#endif
  // Lifts libpng's own limits on width and height, so that large pictures reach the width check
  // below and can be reduced.
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  const int colorType = png_get_color_type(png, info);
  // Palette pictures carry the colour bit as well, so they count as 3 bytes a pixel, which matches
  // their expansion to RGB below.
  const int depth = (colorType & PNG_COLOR_MASK_COLOR) ? 3 : 1;
  // A row is read whole before it is reduced: a width beyond eight times
  // the limit (as far as a JPEG is reduced while it is read) would hold
  // rows of any size a few bytes of file claim.
  const uint64_t widest = 8 * static_cast<uint64_t>(std::max(limits.maxWidth, int32_t{1}));
  // With the default maxWidth of 16384 the widest row is 8 * 16384 = 131072 pixels. The check must
  // come before any row is allocated.
  if (width > widest) {
    png_destroy_read_struct(&png, &info, nullptr);
    why = "The PNG is " + std::to_string(width) + " pixels wide, more than " + std::to_string(widest) +
          " this printer reads";
    return std::nullopt;
  }
  // Transparency on white paper, 8 bits a sample, palettes as RGB.
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (png_get_bit_depth(png, info) > 8) png_set_scale_16(png);
  if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
  png_color_16 white{};
  white.red = white.green = white.blue = white.gray = 65535;
  // Blends transparent pixels with white and drops the alpha channel, which leaves 1 or 3 bytes a
  // pixel as `depth` expects.
  png_set_background(png, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
  // Must come before png_read_update_info, which fixes the row layout from all the transformations
  // requested. The result is 1 for a picture that is not interlaced.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Checks that the transformations gave exactly `depth` bytes a pixel. The buffers and copies
  // below are sized by that, so any other layout would overrun them.
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * static_cast<size_t>(depth)) {
    png_destroy_read_struct(&png, &info, nullptr);
    why = "The PNG's pixels are of a kind this printer does not read";
    return std::nullopt;
  }
  image->depth = depth;
  image->reduction = reductionFor(width, height, depth, limits);
  const int32_t reduction = image->reduction;
  image->width = reducedLength(width, reduction);
  image->height = reducedLength(height, reduction);
  const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(depth);
  const size_t keptRowBytes = static_cast<size_t>(image->width) * static_cast<size_t>(depth);
  if (passes > 1 && reduction > 1) {
    // Interlaced rows come in several passes: the whole picture is needed.
    png_destroy_read_struct(&png, &info, nullptr);
    why = "The PNG is interlaced and larger than " + std::to_string(limits.maxWidth) + " x " +
          std::to_string(limits.maxHeight) + " pixels: save it without interlacing";
    return std::nullopt;
  }
  image->pixels.resize(keptRowBytes * static_cast<size_t>(image->height));
  if (passes > 1) {
    // Not reduced: the rows are the picture's own.
    rowPointers->resize(height);
    // The reduction is 1 here, so rowBytes equals keptRowBytes and libpng can fill the final
    // buffer directly, coming back to the same rows in each pass.
    for (png_uint_32 y = 0; y < height; ++y) (*rowPointers)[y] = image->pixels.data() + rowBytes * y;
    png_read_image(png, rowPointers->data());
  } else {
    row->resize(rowBytes);
    // Rows can only be read in order, so skipped ones are decoded too. With a reduction of 3, rows
    // 0, 3 and 6 land in rows 0, 1 and 2 of the picture.
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, row->data(), nullptr);
      if (y % static_cast<png_uint_32>(reduction) == 0)
        keepPixels(row->data(), static_cast<int32_t>(width), depth, reduction,
                   image->pixels.data() + keptRowBytes * (y / static_cast<png_uint_32>(reduction)));
    }
  }
  // Reads the chunks after the pixels, so a file cut short there still ends in the error branch.
  png_read_end(png, nullptr);
  const png_uint_32 ppi = png_get_x_pixels_per_inch(png, info);
  // Different resolutions across and down give 0, as if the file stated none. Otherwise 600 ppi
  // with a reduction of 2 becomes 300: half the pixels over the same length.
  image->ppi =
      ppi == png_get_y_pixels_per_inch(png, info) ? static_cast<int>(ppi / static_cast<png_uint_32>(reduction)) : 0;
  png_destroy_read_struct(&png, &info, nullptr);
  return std::move(*image);
}

// --- JPEG ---

struct JpegErrors {
  // Must stay the first member: libjpeg keeps a pointer to the manager, and the handlers cast it
  // back to the whole JpegErrors.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  std::string message;
  bool cutShort = false;
};

void jpegError(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  char text[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, text);
  errors->message = text;
  // libjpeg's default handler would end the whole process; this one returns to decodeJpeg instead.
  std::longjmp(errors->jump, 1);
}

// A warning: a file that ends early or holds damaged data is refused, not
// printed grey where its rows are missing.
void jpegMessage(j_common_ptr info, int level) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  // Levels of 0 and above are trace messages; -1 is a warning about damaged data. libjpeg carries
  // on after a warning and fills in what is missing, so the flag is what stops decodeJpeg.
  if (level >= 0) return;
  char text[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, text);
  errors->message = text;
  errors->cutShort = true;
}

std::optional<DecodedImage> decodeJpeg(std::FILE* file, const ImageLimits& limits, std::string& why) {
  unsigned char start[3] = {};
  if (std::fread(start, 1, 3, file) != 3 || start[0] != 0xFF || start[1] != 0xD8 || start[2] != 0xFF) {
    why = "The document is not a JPEG";
    return std::nullopt;
  }
  // libjpeg must see the file from its first byte, as the start marker was read above.
  std::rewind(file);
  // Zeroed so that jpeg_destroy_decompress works even if the jump comes while
  // jpeg_create_decompress is still at work.
  jpeg_decompress_struct jpeg{};
  JpegErrors errors;
  jpeg.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpegError;
  errors.manager.emit_message = jpegMessage;
  auto image = std::make_unique<DecodedImage>();
  auto row = std::make_unique<std::vector<uint8_t>>();
  auto rgb = std::make_unique<std::vector<uint8_t>>();
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&jpeg);
    why = "The JPEG cannot be read: " + errors.message;
    return std::nullopt;
  }
  jpeg_create_decompress(&jpeg);
  jpeg_stdio_src(&jpeg, file);
  jpeg_read_header(&jpeg, TRUE);
  // YCCK is CMYK with its first three inks stored as luma and chroma. libjpeg turns it into CMYK
  // but not into RGB, hence the conversion by hand below.
  const bool cmyk = jpeg.jpeg_color_space == JCS_CMYK || jpeg.jpeg_color_space == JCS_YCCK;
  const int depth = jpeg.num_components == 1 ? 1 : 3;
  jpeg.out_color_space = cmyk ? JCS_CMYK : depth == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // Larger than the limits: the decoder's own scaling first (down to an
  // eighth), then every n-th pixel.
  const int32_t wanted = reductionFor(jpeg.image_width, jpeg.image_height, depth, limits);
  jpeg.scale_num = 1;
  // Rounds the wanted step down to 1, 2, 4 or 8 and leaves the rest to the second reduction. By
  // default 40000 x 30000 wants 3: the decoder halves it to 20000 x 15000, which is still too
  // wide, so every second pixel is kept. That gives 10000 x 7500, a total reduction of 4.
  jpeg.scale_denom = wanted >= 8 ? 8 : wanted >= 4 ? 4 : wanted >= 2 ? 2 : 1;
  jpeg_start_decompress(&jpeg);
  // The output size is known only after jpeg_start_decompress and is already scaled, so the
  // remaining reduction is worked out from it and not from the file's size.
  const int32_t width = static_cast<int32_t>(jpeg.output_width), height = static_cast<int32_t>(jpeg.output_height);
  const int32_t reduction = reductionFor(width, height, depth, limits);
  image->depth = depth;
  image->reduction = static_cast<int32_t>(jpeg.scale_denom) * reduction;
  image->width = reducedLength(width, reduction);
  image->height = reducedLength(height, reduction);
  const size_t keptRowBytes = static_cast<size_t>(image->width) * static_cast<size_t>(depth);
  image->pixels.resize(keptRowBytes * static_cast<size_t>(image->height));
  row->resize(static_cast<size_t>(width) * static_cast<size_t>(jpeg.output_components));
  rgb->resize(static_cast<size_t>(width) * 3);
  while (jpeg.output_scanline < jpeg.output_height && !errors.cutShort) {
    // Taken before the read, because jpeg_read_scanlines moves output_scanline on.
    const auto y = static_cast<int32_t>(jpeg.output_scanline);
    JSAMPROW rows[1] = {row->data()};
    jpeg_read_scanlines(&jpeg, rows, 1);
    if (y % reduction) continue;
    const uint8_t* pixels = row->data();
    if (cmyk) {
      // Adobe's CMYK JPEGs hold the inks inverted: 255 is no ink.
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = row->data() + 4 * static_cast<size_t>(x);
        const bool inverted = jpeg.saw_Adobe_marker;
        // Brings both conventions to 255 for no ink, so each colour is the product of two light
        // values: c = 128 with k = 128 gives 128 * 128 / 255 = 64, and k = 0 gives black whatever
        // the inks.
        const unsigned c = inverted ? p[0] : 255u - p[0], m = inverted ? p[1] : 255u - p[1];
        const unsigned ye = inverted ? p[2] : 255u - p[2], k = inverted ? p[3] : 255u - p[3];
        (*rgb)[3 * static_cast<size_t>(x)] = static_cast<uint8_t>(c * k / 255);
        (*rgb)[3 * static_cast<size_t>(x) + 1] = static_cast<uint8_t>(m * k / 255);
        (*rgb)[3 * static_cast<size_t>(x) + 2] = static_cast<uint8_t>(ye * k / 255);
      }
      pixels = rgb->data();
    }
    keepPixels(pixels, width, depth, reduction,
               image->pixels.data() + keptRowBytes * static_cast<size_t>(y / reduction));
  }
  if (errors.cutShort) {
    jpeg_destroy_decompress(&jpeg);
    why = "The JPEG ends before its last row or is damaged (" + errors.message + ")";
    return std::nullopt;
  }
  jpeg_finish_decompress(&jpeg);
  // Unit 1 is dots per inch, unit 2 dots per centimetre: 118 gives 118 * 254 / 100 = 299 after
  // rounding down. Unequal densities or no unit leave 0.
  if (jpeg.density_unit == 1 && jpeg.X_density == jpeg.Y_density) image->ppi = jpeg.X_density;
  if (jpeg.density_unit == 2 && jpeg.X_density == jpeg.Y_density) image->ppi = jpeg.X_density * 254 / 100;
  // Divides by the decoder's scaling and the pixel step together, as both shrank the picture.
  image->ppi /= image->reduction;
  jpeg_destroy_decompress(&jpeg);
  // Asked a second time because jpeg_finish_decompress reads on to the end marker and can itself
  // raise a warning.
  if (errors.cutShort) {
    why = "The JPEG ends before its last row or is damaged (" + errors.message + ")";
    return std::nullopt;
  }
  return std::move(*image);
}

}  // namespace

// Tries 1, 2, 3 and so on until both sides and the byte count fit. With the default limits a width
// of 40000 fails at 2 (20000) and passes at 3 (13334). The ceiling of 1 << 20 ends the search for
// limits that no step can meet, such as a maxWidth of 0.
int32_t reductionFor(int64_t width, int64_t height, int depth, const ImageLimits& limits) {
  if (width < 1 || height < 1) return 1;
  int64_t reduction = 1;
  const auto fits = [&](int64_t n) {
    const int64_t w = (width + n - 1) / n, h = (height + n - 1) / n;
    return w <= limits.maxWidth && h <= limits.maxHeight &&
           static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * static_cast<uint64_t>(depth) <= limits.maxBytes;
  };
  while (!fits(reduction) && reduction < (1 << 20)) ++reduction;
  return static_cast<int32_t>(reduction);
}

std::optional<DecodedImage> decodeImage(const std::string& path, ImageKind kind, const ImageLimits& limits,
                                        std::string& why) {
  FilePointer file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    why = "Cannot open the document: " + std::string(std::strerror(errno));
    return std::nullopt;
  }
  auto image = kind == ImageKind::kPng ? decodePng(file.get(), limits, why) : decodeJpeg(file.get(), limits, why);
  // Ensures that a returned picture has at least one pixel each way, whichever decoder made it.
  if (image && (image->width < 1 || image->height < 1)) {
    why = "The picture has no pixels";
    return std::nullopt;
  }
  return image;
}

}  // namespace printerapp
