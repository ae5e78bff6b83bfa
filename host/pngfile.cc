#include "host/pngfile.h"

#include <png.h>

#include <cstdio>
#include <utility>
#include <vector>

static_assert(sizeof(host::Rgba) == 4, "Rgba must match a PNG RGBA pixel");

namespace host {

bool WritePngFile(const std::string& path, const HostFrame& frame) {
  if (frame.width <= 0 || frame.height <= 0) return false;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_bytep> rows(frame.height);
  bool ok = false;
  if (png && info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    for (int y = 0; y < frame.height; ++y) {
      // Rgba is four bytes R, G, B, A: exactly libpng's row layout.
      rows[y] = const_cast<png_bytep>(
          reinterpret_cast<const uint8_t*>(&frame.pixels[static_cast<size_t>(y) * frame.width]));
    }
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  if (std::fclose(file) != 0) ok = false;
  if (!ok) std::remove(path.c_str());
  return ok;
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
