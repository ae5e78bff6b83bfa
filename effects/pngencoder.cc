#include "effects/pngencoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "base/logging.h"

namespace effects {
namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data),
                                                          length);
}
void NoFlush(png_structp) {}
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
  png_set_bgr(png);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * stride));
  }
  png_write_end(png, info);
  return true;
}

bool CheckBmp(EffectImage* image, base::ByteBuffer* out) {
  if (image == nullptr || !image->initialized()) {
    LOG(LS_ERROR) << "Cannot EncodeBmp an uninitialized image.";
    return false;
  }
  if (out == nullptr) {
    LOG(LS_ERROR) << "Cannot EncodeBmp to a NULL buffer.";
    return false;
  }
  if (out->GetByteOrder() != base::ORDER_HOST) {
    LOG(LS_ERROR) << "Cannot EncodeBmp to a buffer that is not in host order.";
    return false;
  }
  image->Unattenuate();
  return true;
}

void WriteBmpHeader(base::ByteBuffer* out, int width, int height, int bits, uint32_t pixel_bytes) {
  out->Reset();
  out->WriteRaw("BM", 2);
  const uint32_t fields[] = {54 + pixel_bytes, 0, 54, 40, static_cast<uint32_t>(width),
                             static_cast<uint32_t>(-height)};
  for (uint32_t f : fields) out->WriteU32(f);
  out->WriteU16(1);
  out->WriteU16(static_cast<uint16_t>(bits));
  const uint32_t rest[] = {0, pixel_bytes, 2835, 2835, 0, 0};
  for (uint32_t f : rest) out->WriteU32(f);
}

}  // namespace

bool EncodePng(EffectImage* image, std::string* png_out) {
  if (image != nullptr && image->initialized()) image->Unattenuate();
  if (image == nullptr || !image->initialized()) {
    LOG(LS_ERROR) << "Cannot EncodePng an uninitialized image.";
    return false;
  }
  if (png_out == nullptr) {
    LOG(LS_ERROR) << "Cannot EncodePng to NULL png_out.";
    return false;
  }
  return EncodePng(image->data(), image->width(), image->height(), image->width() * 4, png_out);
}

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
  if (!ok) png_out->clear();
  return ok;
}

bool EncodeBmpBGRA(EffectImage* image, base::ByteBuffer* out) {
  if (!CheckBmp(image, out)) return false;
  const int w = image->width(), h = image->height();
  const uint32_t pixel_bytes = static_cast<uint32_t>(w) * 4 * static_cast<uint32_t>(h);
  WriteBmpHeader(out, w, h, 32, pixel_bytes);
  std::memcpy(out->ReserveForWrite(pixel_bytes), image->data(), pixel_bytes);
  return true;
}

bool EncodeBmpBGR(EffectImage* image, base::ByteBuffer* out) {
  if (!CheckBmp(image, out)) return false;
  const int w = image->width(), h = image->height();
  const uint32_t row = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
  const uint32_t pixel_bytes = row * static_cast<uint32_t>(h);
  WriteBmpHeader(out, w, h, 24, pixel_bytes);
  char* dst = out->ReserveForWrite(pixel_bytes);
  std::memset(dst, 0, pixel_bytes);
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = image->data() + static_cast<size_t>(y) * w * 4;
    char* d = dst + static_cast<size_t>(y) * row;
    for (int x = 0; x < w; ++x) {
      d[3 * x] = static_cast<char>(src[4 * x]);
      d[3 * x + 1] = static_cast<char>(src[4 * x + 1]);
      d[3 * x + 2] = static_cast<char>(src[4 * x + 2]);
    }
  }
  return true;
}

}  // namespace effects
