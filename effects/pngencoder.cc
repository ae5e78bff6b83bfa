/*
 * Compresses rows of 8-bit B, G, R, A pixels into a PNG held in a string. EncodePng checks its
 * arguments, creates the libpng structs and frees them on each return path after that. WriteRows
 * makes the calls that can fail midway; libpng hands finished bytes to AppendBytes, and an error
 * jumps through OnError back into WriteRows.
 */
#include "effects/pngencoder.h"

#include <png.h>

#include <csetjmp>

#include "base/logging.h"

namespace effects {
namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data),
                                                          length);
}
// A null flush callback would make libpng fall back on its own, which treats the string pointer as
// a FILE.
void NoFlush(png_structp) {}
// libpng requires that an error handler never return, so this one jumps.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp message) {
  LOG(LS_WARNING) << "PNG warning: " << message;
}

// The libpng calls behind a setjmp return point; no C++ object with a
// destructor lives in this frame.
bool WriteRows(png_structp png, png_infop info, const uint8_t* pixels, int width, int height,
               int stride, std::string* out) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_write_fn(png, out, AppendBytes, NoFlush);
  png_set_compression_level(png, 9);
  png_set_compression_mem_level(png, 9);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // The file stores R, G, B, so libpng swaps the colours in its own copy of each row.
  png_set_bgr(png);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * stride));
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

bool EncodePng(const uint8_t* pixels, int width, int height, int stride, std::string* png_out) {
  if (png_out == nullptr || pixels == nullptr || width < 1 || height < 1) return false;
  png_out->clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (png == nullptr) {
    LOG(LS_ERROR) << "png_create_write_struct returned NULL.";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    LOG(LS_ERROR) << "png_create_info_struct returned NULL.";
    return false;
  }
  const bool ok = WriteRows(png, info, pixels, width, height, stride, png_out);
  png_destroy_write_struct(&png, &info);
  // An error midway leaves the bytes appended so far, so they are dropped.
  if (!ok) png_out->clear();
  return ok;
}

}  // namespace effects
