/*
 * Decodes PNG and JPEG bytes into a resource's current frame, hands out that frame with a cached
 * faded copy, and writes images out as PNG or BMP. PNG data is first decoded into a temporary
 * buffer and reaches the frame once its layout is accepted; JPEG is converted straight into the
 * frame's image. Both decoders check the dimensions against the pixel cap, then take the image
 * through GetImage, which marks the faded copy stale and renews the version. The encoders call
 * Unattenuate on the caller's own image before reading its pixels.
 */
#include "effects/imageresource.h"

#include <png.h>

#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstring>

#include "base/logging.h"
#include "effects/pngencoder.h"
#include "yuv/convert_from_argb.h"
#include "yuv/convert_argb.h"
#include "yuv/mjpeg_decoder.h"
#include "yuv/planar_functions.h"

namespace effects {

// Starts with one frame and one sequence entry, because current_frame() indexes the sequence
// without a check. The sequence holds plain pointers; the frames list owns the frames, and they
// keep their addresses when that list grows.
ImageResource::ImageResource(const std::string& key)
    : Resource(key), frames_(std::make_unique<ImageFrameList>()) {
  frames_->frames.push_back(std::make_unique<ImageFrame>());
  frames_->sequence.push_back(frames_->frames.back().get());
}

// The atomic increment gives concurrent callers different numbers. The first number handed out is
// 1.
uint64_t NextPictureVersion() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

// Invalidation happens here, before the caller writes. Pixels changed later through a kept pointer
// are not noticed, so call this again for each new round of writing.
EffectImage* ImageResource::GetImage() {
  ImageFrame* frame = current_frame();
  frame->translucent_valid = false;
  frame->version = NextPictureVersion();
  return &frame->image;
}

// Leaves the version and the translucent copy as they are, so it suits reading; writers go through
// GetImage.
EffectImage* ImageResource::CurrentImage() { return &current_frame()->image; }

// Steps one sequence entry and wraps to the start: with 3 entries, 2 becomes 3 and then 0. A still
// image has one entry and stays at 0.
void ImageResource::AdvanceFrame() {
  ++frames_->current;
  if (frames_->current >= static_cast<int32_t>(frames_->sequence.size())) frames_->current = 0;
}

// Returns either the frame's own image or its cached copy, so the result belongs to the frame and
// a later call with another opacity redraws the same copy. Opacity is clamped first: 1.5 becomes
// 1.0 and yields the original image.
EffectImage* ImageResource::GetTranslucentImage(float opacity) {
  opacity = std::max(0.0f, std::min(opacity, 1.0f));
  ImageFrame* f = current_frame();
  if (std::fabs(opacity - 1.0f) < 0.001f) return &f->image;
  // One copy is kept per frame, for one opacity. After a call with 0.5, a request for 0.5004
  // reuses it, while 0.502 rebuilds it.
  if (f->translucent_valid && std::fabs(opacity - f->translucent_opacity) < 0.001f) {
    return &f->translucent;
  }
  if (!f->image.initialized()) return &f->image;
  f->translucent.Create(f->image.width(), f->image.height());
  f->translucent.set_alpha_state(f->image.alpha_state());
  f->image.CreateTranslucentImage(&f->translucent, opacity);
  // Set only after the copy has been drawn, together with the opacity it was drawn for; the test
  // above relies on both.
  f->translucent_valid = true;
  f->translucent_opacity = opacity;
  return &f->translucent;
}

// ---------------------------------------------------------------------- PNG --

namespace {

// A read cursor over borrowed bytes. offset never exceeds length, which keeps the subtraction in
// ReadFromMemory from wrapping.
struct PngSource {
  const uint8_t* data;
  size_t length;
  size_t offset;
};

// Never reads past the input: a request that cannot be met in full is an
// error (libpng's own error path), not a short or stale read.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  // Compares with what is left instead of adding to offset, so a huge count cannot overflow. With
  // length 100 and offset 90, a request for 12 bytes is an error.
  if (source == nullptr || count > source->length - source->offset) {
    png_error(png, "read past the end of the data");
    return;
  }
  std::memcpy(out, source->data + source->offset, count);
  source->offset += count;
}

void SilentWarning(png_structp, png_const_charp) {}
// Jumps to the most recent setjmp on this png struct. Each function that lets libpng read must
// therefore set its own return point, since one set in a function that has returned is no longer
// valid.
void ErrorToLongjmp(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The steps that need a setjmp return point live in functions of their own
// whose frames hold no C++ objects with destructors.
bool ReadPngInfo(png_structp png, png_infop info, PngSource* source, png_uint_32* width,
                 png_uint_32* height, int* color_type, int* channels, int* bit_depth,
                 int* passes) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_read_fn(png, source, ReadFromMemory);
  // The caller has already checked the 8 signature bytes and starts the source at offset 8, so
  // libpng must be told not to expect them.
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  *channels = png_get_channels(png, info);
  *color_type = png_get_color_type(png, info);
  *bit_depth = png_get_bit_depth(png, info);
  *passes = png_set_interlace_handling(png);
  // The values read above describe the file, not the converted output, so they are adjusted by
  // hand. color_type stays PALETTE, and the caller's format test allows for that.
  if (*color_type == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(png);
    *bit_depth = 8;
    *channels = 3;
  }
  // Transparency adds a channel: a palette image with it ends at 3 + 1 = 4 channels.
  if (png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_tRNS_to_alpha(png);
    *channels += 1;
  }
  // Must follow the transformation requests, so that the row size DecodePng asks for is that of
  // the converted rows.
  png_read_update_info(png, info);
  return true;
}

// A libpng error lands back in this frame, so the vectors in DecodePng are still destroyed
// normally.
bool ReadPngRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_read_image(png, rows);
  return true;
}

// Reads the header, checks the sizes, then allocates and reads the rows. On failure the png
// structs are left for the caller to destroy.
bool DecodePng(png_structp png, png_infop info, PngSource* source, png_uint_32* width,
               png_uint_32* height, int* color_type, int* channels, int* bit_depth,
               std::vector<uint8_t>* pixels, size_t* row_bytes) {
  int passes = 0;
  if (!ReadPngInfo(png, info, source, width, height, color_type, channels, bit_depth, &passes)) {
    LOG(LS_WARNING) << "[ParsePNGByteStream] Error during init_io.";
    return false;
  }
  LOG(LS_VERBOSE) << "[ParsePNGByteStream] Image width: " << *width
                  << ", Image height: " << *height << ", Color type: " << *color_type
                  << ", Bit depth: " << *bit_depth << ", Interlace method: " << passes;
  // Decoded sizes are capped before anything is allocated for them.
  if (*width == 0 || *height == 0 ||
      uint64_t{*width} * *height > static_cast<uint64_t>(ImageResource::kMaxDecodedPixels)) {
    LOG(LS_WARNING) << "[ParsePNGByteStream] Image size " << *width << " x " << *height
                    << " is not supported.";
    return false;
  }
  *row_bytes = png_get_rowbytes(png, info);
  // Eight bytes per pixel is four channels of 16 bits, the widest row expected. Together with the
  // pixel cap this bounds the allocation below.
  if (*row_bytes == 0 || *row_bytes > size_t{*width} * 8) return false;
  pixels->resize(*row_bytes * *height);
  std::vector<png_bytep> rows(*height);
  // libpng wants one pointer per row; they all point into the single pixels buffer, which must not
  // be resized from here on.
  for (png_uint_32 y = 0; y < *height; ++y) rows[y] = pixels->data() + *row_bytes * y;
  if (!ReadPngRows(png, rows.data())) {
    LOG(LS_WARNING) << "[ParsePNGByteStream] Error during read_image.";
    return false;
  }
  return true;
}

}  // namespace

bool ParsePNGByteStream(ImageResource* resource, const uint8_t* data, uint32_t length) {
  // The length test comes first because the signature comparison reads 8 bytes.
  if (data == nullptr || length < 8 || png_sig_cmp(const_cast<png_bytep>(data), 0, 8) != 0) {
    LOG(LS_WARNING) << "[ParsePNGByteStream] File " << " is not recognized as a PNG file.";
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorToLongjmp,
                                           SilentWarning);
  if (png == nullptr) {
    LOG(LS_WARNING) << "[ParsePNGByteStream] png_create_read_struct failed.";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    LOG(LS_WARNING) << "[ParsePNGByteStream] png_create_info_struct failed.";
    return false;
  }
  PngSource source = {data, length, 8};
  png_uint_32 width = 0, height = 0;
  int color_type = 0, channels = 0, bit_depth = 0;
  size_t row_bytes = 0;
  std::vector<uint8_t> pixels;
  const bool ok = DecodePng(png, info, &source, &width, &height, &color_type, &channels,
                            &bit_depth, &pixels, &row_bytes);
  // Released on success and failure alike; everything needed later has been copied into locals.
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return false;
  // Only 8-bit colour with three or four channels passes. Greyscale and 16-bit files are refused,
  // and so is an RGB file with a transparency entry, which arrives as colour type RGB with 4
  // channels.
  const bool rgba = (color_type == PNG_COLOR_TYPE_RGBA || color_type == PNG_COLOR_TYPE_PALETTE) &&
                    channels == 4 && bit_depth == 8;
  const bool rgb = (color_type == PNG_COLOR_TYPE_RGB || color_type == PNG_COLOR_TYPE_PALETTE) &&
                   channels == 3 && bit_depth == 8;
  if (!rgba && !rgb) {
    LOG(LS_WARNING) << "[ParsePNGByteStream] Unsupported bit per pixel number!";
    return false;
  }
  EffectImage* image = resource->GetImage();
  image->Create(static_cast<int>(width), static_cast<int>(height));
  // The loop below writes width * 4 bytes per row, so the image must really have the requested
  // size.
  if (!image->initialized() || image->width() != static_cast<int>(width) ||
      image->height() != static_cast<int>(height)) {
    return false;
  }
  for (png_uint_32 y = 0; y < height; ++y) {
    const uint8_t* src = pixels.data() + row_bytes * y;
    uint8_t* dst = image->data() + static_cast<size_t>(width) * 4 * y;
    // Both conversions turn red-first bytes into the blue-first order of the image. Strides are 0
    // because each call handles a single row.
    if (rgba) {
      (void)yuv::ABGRToARGB(src, 0, dst, 0, static_cast<int>(width), 1);
    } else {
      (void)yuv::RAWToARGB(src, 0, dst, 0, static_cast<int>(width), 1);
    }
  }
  // PNG alpha is not premultiplied, hence straight.
  image->set_alpha_state(rgba ? ALPHA_STRAIGHT : ALPHA_UNSPECIFIED);
  return true;
}

// --------------------------------------------------------------------- JPEG --

bool ParseJPGByteStream(ImageResource* resource, const uint8_t* data, uint32_t length) {
  // This decoder serves only to validate the data and learn its size; MJPGToARGB below parses the
  // same bytes again.
  yuv::MJpegDecoder decoder;
  if (data == nullptr || !decoder.LoadFrame(data, length)) {
    LOG(LS_WARNING) << "[ParseJPGByteStream] Error decoding jpeg.";
    return false;
  }
  const int w = decoder.GetWidth(), h = decoder.GetHeight();
  // Decoded sizes are capped before anything is allocated for them.
  if (w < 1 || h < 1 || int64_t{w} * h > ImageResource::kMaxDecodedPixels) {
    LOG(LS_WARNING) << "[ParseJPGByteStream] Error decoding jpeg.";
    return false;
  }
  EffectImage* image = resource->GetImage();
  image->Create(w, h);
  if (!image->initialized() || image->width() != w || image->height() != h) return false;
  LOG(LS_VERBOSE) << "[ParseJPGByteStream] Image size " << w << " x " << h;
  // Source and destination sizes are equal, so nothing is cropped.
  if (yuv::MJPGToARGB(data, length, image->data(), w * 4, w, h, w, h) != 0) {
    LOG(LS_WARNING) << "[ParseJPGByteStream] Error decoding jpeg.";
    return false;
  }
  LOG(LS_VERBOSE) << "[ParseJPGByteStream] Finished converting " << "the buffer to ARGB format.";
  image->set_alpha_state(ALPHA_UNSPECIFIED);
  return true;
}

// ----------------------------------------------------------------- Encoders --
// The checks on the image and the BMP files live here; the libpng writer is in
// pngencoder.cc.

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

namespace {

// Shared gate of the BMP encoders; name only serves the log. Unattenuate runs last, so a refused
// call leaves the image untouched.
bool CheckBmp(const char* name, EffectImage* image, base::ByteBuffer* out) {
  if (image == nullptr || !image->initialized()) {
    LOG(LS_ERROR) << "Cannot " << name << " an uninitialized image.";
    return false;
  }
  if (out == nullptr) {
    LOG(LS_ERROR) << "Cannot " << name << " to NULL bmp_out.";
    return false;
  }
  // The header integers are written in the buffer's byte order, and BMP stores them little-endian,
  // so this relies on a little-endian host.
  if (out->GetByteOrder() != base::ORDER_HOST) {
    LOG(LS_ERROR) << name << " ByteBuffer needs to be ORDER_HOST";
    return false;
  }
  image->Unattenuate();
  return true;
}

// The 54-byte header of a top-down BMP; the buffer's earlier content goes.
void WriteBmpHeader(base::ByteBuffer* out, int width, int height, int bits, uint32_t pixel_bytes) {
  out->Reset();
  out->WriteRaw("BM", 2);
  // The negated height marks rows stored top to bottom, matching the order in which the encoders
  // copy them. The sizes add up to 54: 2 bytes of magic, 24 here, 4 for the two short fields and
  // 24 from the last array.
  const uint32_t fields[] = {54 + pixel_bytes, 0, 54, 40, static_cast<uint32_t>(width),
                             static_cast<uint32_t>(-height)};
  for (uint32_t f : fields) out->WriteU32(f);
  out->WriteU16(1);
  out->WriteU16(static_cast<uint16_t>(bits));
  const uint32_t rest[] = {0, pixel_bytes, 2835, 2835, 0, 0};
  for (uint32_t f : rest) out->WriteU32(f);
}

}  // namespace

bool EncodeBmpBGRA(EffectImage* image, base::ByteBuffer* out) {
  if (!CheckBmp("EncodeBmpBGRA", image, out)) return false;
  const int w = image->width(), h = image->height();
  // Rows of 4-byte pixels are already multiples of four and need no padding. A 2 x 2 image has 16
  // pixel bytes and a stated file size of 70.
  const uint32_t pixel_bytes = static_cast<uint32_t>(w) * 4 * static_cast<uint32_t>(h);
  WriteBmpHeader(out, w, h, 32, pixel_bytes);
  // An image emptied to 0 x 0 is the header alone: the copy refuses zero
  // rows, and a false here came after the earlier file had gone.
  if (pixel_bytes == 0) return true;
  uint8_t* dst = reinterpret_cast<uint8_t*>(out->ReserveForWrite(pixel_bytes));
  return yuv::ARGBCopy(image->data(), w * 4, dst, w * 4, w, h) == 0;
}

bool EncodeBmpBGR(EffectImage* image, base::ByteBuffer* out) {
  if (!CheckBmp("EncodeBmpBGR", image, out)) return false;
  const int w = image->width(), h = image->height();
  // BMP rows are padded to a multiple of four bytes: width 5 gives 15 bytes, rounded up to 16, and
  // width 4 stays at 12.
  const uint32_t row = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
  const uint32_t pixel_bytes = row * static_cast<uint32_t>(h);
  WriteBmpHeader(out, w, h, 24, pixel_bytes);
  if (pixel_bytes == 0) return true;  // as in EncodeBmpBGRA
  uint8_t* dst = reinterpret_cast<uint8_t*>(out->ReserveForWrite(pixel_bytes));
  std::memset(dst, 0, pixel_bytes);  // the rows' padding
  // Drops alpha and writes w * 3 bytes per row, stepping by the padded row size.
  return yuv::ARGBToRGB24(image->data(), w * 4, dst, static_cast<int>(row), w, h) == 0;
}

}  // namespace effects
