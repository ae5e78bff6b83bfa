#include "host/pngfile.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "host/outputfile.h"
#include "host/pngfile_internal.h"

static_assert(sizeof(host::Rgba) == 4, "Rgba must match a PNG RGBA pixel");

namespace host {

namespace {

// True when every pixel is opaque: the file then needs no alpha channel.
bool Opaque(const HostFrame& frame) {
  for (const Rgba& p : frame.pixels) {
    if (p.a != 255) return false;
  }
  return true;
}

// What libpng reported while writing: its own handlers would print
// "libpng error: Write Error" on the error stream, beside the job's line
// that names the file. The errno of a failed write is taken as libpng
// reports it, before its clean-up can change it.
struct PngWriteReport {
  std::string text;
  int code = 0;
};

void CollectError(png_structp png, png_const_charp message) {
  auto* report = static_cast<PngWriteReport*>(png_get_error_ptr(png));
  if (report->text.empty()) {
    report->code = errno;
    report->text = message != nullptr ? message : "error";
  }
  png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Encodes the frame into an open file; false when libpng or the file fails,
// with libpng's text in `report`.
bool EncodePng(FILE* file, const HostFrame& frame, PngWriteReport* report) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, report, CollectError, IgnoreWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_bytep> rows(frame.height);
  const bool opaque = Opaque(frame);
  bool ok = false;
  if (png && info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, frame.width, frame.height, 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Speed before size: a frame a second or more goes through here. zlib's
    // fastest level with run-length matching (about as small on filtered rows,
    // and several times faster on noisy ones), and libpng choosing each row's
    // filter among none, sub and up by its own heuristic; average and Paeth
    // cost more time than the bytes they save.
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE | PNG_FILTER_SUB | PNG_FILTER_UP);
    for (int y = 0; y < frame.height; ++y) {
      // Rgba is four bytes R, G, B, A: exactly libpng's row layout.
      rows[y] = const_cast<png_bytep>(
          reinterpret_cast<const uint8_t*>(&frame.pixels[static_cast<size_t>(y) * frame.width]));
    }
    png_write_info(png, info);
    // An opaque frame's alpha bytes are dropped as the rows are written.
    if (opaque) png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  return ok && std::fflush(file) == 0;
}

bool Failed(std::string* error, int code) {
  if (error != nullptr) *error = std::strerror(code != 0 ? code : EIO);
  return false;
}

// A write that failed in the file gives its errno ("No space left on
// device"); libpng's own refusals give its text.
bool FailedEncoding(std::string* error, const PngWriteReport& report, int code) {
  if (report.code != 0) return Failed(error, report.code);
  if (code != 0 || report.text.empty()) return Failed(error, code);
  if (error != nullptr) *error = "libpng: " + report.text;
  return false;
}

// A frame without a size, or whose pixels do not fill its size, is no picture.
bool HasPicture(const HostFrame& frame, std::string* error) {
  if (frame.width > 0 && frame.height > 0 &&
      frame.pixels.size() == static_cast<size_t>(frame.width) * frame.height) {
    return true;
  }
  if (error != nullptr) *error = "no picture to write";
  return false;
}

}  // namespace

// A failed close is a failed write: the last bytes may go out only then.
bool EncodeAndClose(FILE* file, const HostFrame& frame, std::string* error) {
  errno = 0;
  PngWriteReport report;
  bool ok = EncodePng(file, frame, &report);
  int code = ok ? 0 : errno;
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    code = errno;
  }
  return ok || FailedEncoding(error, report, code);
}

bool WritePngFile(OutputFile* output, const HostFrame& frame, std::string* error) {
  if (!HasPicture(frame, error)) return false;
  const int fd = output->OpenNew();
  if (fd < 0) {
    if (error != nullptr) *error = output->error();
    return false;
  }
  FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    const int code = errno;
    ::close(fd);
    return Failed(error, code);
  }
  return EncodeAndClose(file, frame, error);
}

bool EncodePngBytes(const HostFrame& frame, std::string* bytes, std::string* error) {
  if (!HasPicture(frame, error)) return false;
  char* buffer = nullptr;
  size_t size = 0;
  FILE* file = ::open_memstream(&buffer, &size);
  if (file == nullptr) return Failed(error, errno);
  const bool ok = EncodeAndClose(file, frame, error);
  // The stream's buffer and size hold the bytes once it is closed.
  if (ok) bytes->assign(buffer, size);
  std::free(buffer);
  return ok;
}

bool WritePngFile(const std::string& path, const HostFrame& frame, std::string* error) {
  OutputFile output(path);
  if (!WritePngFile(&output, frame, error)) return false;  // `output` removes its new file
  if (!output.Commit()) {
    if (error != nullptr) *error = output.error();
    return false;
  }
  return true;
}

namespace {

// libpng's errors end the read through its jump; a file that is not read
// here is read (or refused) by the general reader, which says nothing on
// the error stream either.
void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietWarning(png_structp, png_const_charp) {}

// The gAMA chunk's value of the sRGB curve (1 / 2.2, times 100000).
constexpr png_fixed_point kSrgbGamma = 45455;

// What a read of the common kind fills in: the caller's, so that nothing the
// decoding changes is a local of the function that holds libpng's jump
// (such a local would be indeterminate after the jump).
struct CommonPngRead {
  HostFrame out;
  std::vector<png_bytep> rows;
  bool ok = false;
};

// The common kind, read straight into the frame's pixels: 8-bit RGB or RGBA,
// not interlaced, without a transparent colour, in sRGB (no gamma, or the
// sRGB one), as our own frames and photographs are. The rows are decoded in
// place, RGB getting its opaque alpha as it lands, without the general
// reader's row copies and conversions. `read->ok` stays false for another
// kind, or for a file this reader could not read: the general reader then
// decides. A libpng error jumps back here and returns; only `read` (outside
// this frame) carries anything past it.
void DecodeCommonPng(png_structp png, png_infop info, FILE* file, CommonPngRead* read) {
  if (setjmp(png_jmpbuf(png)) != 0) return;
  png_init_io(png, file);
  // Every chunk's CRC is still checked, the image data's too, so zlib's
  // own check of the same bytes is left out.
  png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  png_fixed_point gamma = 0;
  const bool srgb = png_get_valid(png, info, PNG_INFO_sRGB) != 0 || png_get_valid(png, info, PNG_INFO_gAMA) == 0 ||
                    (png_get_gAMA_fixed(png, info, &gamma) != 0 && gamma == kSrgbGamma);
  const int64_t pixels = int64_t{width} * height;
  if (depth != 8 || interlace != PNG_INTERLACE_NONE ||
      (colour != PNG_COLOR_TYPE_RGB && colour != PNG_COLOR_TYPE_RGB_ALPHA) ||
      png_get_valid(png, info, PNG_INFO_tRNS) != 0 || !srgb || width == 0 || height == 0 ||
      pixels > kMaxPngPixels) {
    return;
  }
  if (colour == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t{width} * sizeof(Rgba)) return;
  read->out.width = static_cast<int32_t>(width);
  read->out.height = static_cast<int32_t>(height);
  read->out.pixels.resize(static_cast<size_t>(pixels));
  read->rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) {
    read->rows[y] = reinterpret_cast<png_bytep>(&read->out.pixels[size_t{y} * width]);
  }
  png_read_image(png, read->rows.data());
  png_read_end(png, nullptr);
  read->ok = true;
}

bool ReadCommonPng(FILE* file, HostFrame* frame) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  CommonPngRead read;
  if (png && info) DecodeCommonPng(png, info, file, &read);
  png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
  if (read.ok) *frame = std::move(read.out);
  return read.ok;
}

}  // namespace

bool ReadPngFile(const std::string& path, HostFrame* frame) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  const bool common = ReadCommonPng(file, frame);
  std::fclose(file);
  if (common) return true;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  const int64_t pixels = int64_t{image.width} * image.height;
  if (image.width == 0 || image.height == 0 || pixels > kMaxPngPixels) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  HostFrame out;
  out.width = static_cast<int32_t>(image.width);
  out.height = static_cast<int32_t>(image.height);
  out.pixels.resize(static_cast<size_t>(pixels));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  *frame = std::move(out);
  return true;
}

}  // namespace host
