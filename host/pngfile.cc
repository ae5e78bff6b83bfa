#include "host/pngfile.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <unistd.h>

#include "host/outputfile.h"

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

// Encodes the frame into an open file; false when libpng or the file fails.
bool EncodePng(FILE* file, const HostFrame& frame) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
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

}  // namespace

bool WritePngFile(OutputFile* output, const HostFrame& frame, std::string* error) {
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.pixels.size() != static_cast<size_t>(frame.width) * frame.height) {
    if (error != nullptr) *error = "no picture to write";
    return false;
  }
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
  bool ok = EncodePng(file, frame);
  int code = ok ? 0 : errno;
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    code = errno;
  }
  return ok || Failed(error, code);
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

bool ReadPngFile(const std::string& path, HostFrame* frame) {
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
