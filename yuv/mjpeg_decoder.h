// JPEG (MJPG frame) decoding through libjpeg in raw component form: no colour
// conversion or upsampling in the library; each band of rows (one iMCU row)
// goes to a callback that converts it. A decoder handles one frame at a time
// on one thread and keeps a pointer to the caller's bytes while the frame is
// loaded; UnloadFrame and a failed LoadFrame drop it, and a decode with no
// frame loaded fails. Every library error returns control as a false result;
// frames whose header claims more than kMaxJpegPixels pixels are refused
// before anything is allocated for them.
#ifndef YUV_MJPEG_DECODER_H_
#define YUV_MJPEG_DECODER_H_

#include <cstddef>
#include <cstdint>

namespace yuv {

inline constexpr uint32_t kUnknownDataSize = 0xFFFFFFFF;

// Largest image (width x height) a JPEG resource may claim: 64 megapixels,
// e.g. 8192 x 8192. Larger headers fail like corrupt data.
inline constexpr uint64_t kMaxJpegPixels = uint64_t{1} << 26;

// Most scans a frame may hold. Every scan of a multi-scan (progressive)
// frame is a pass over the whole picture, however few bytes it takes: a
// file of 11 KB repeating a scan of ten bytes over a 8192 x 8192 frame held
// the decode for seconds, and minutes per megabyte. A frame with more scans
// fails like corrupt data.
inline constexpr int kMaxJpegScans = 500;

// (opaque destination, component row pointers, component strides, image rows)
using CallbackFunction = void (*)(void* opaque, const uint8_t* const* data, const int* strides,
                                  int rows);

struct MJpegDecoderState;

class MJpegDecoder {
 public:
  // The library's colour-space values.
  static constexpr int kColorSpaceGrayscale = 1;
  static constexpr int kColorSpaceYCbCr = 3;

  MJpegDecoder();
  ~MJpegDecoder();
  MJpegDecoder(const MJpegDecoder&) = delete;
  MJpegDecoder& operator=(const MJpegDecoder&) = delete;

  // Reads the header of the frame at src and sizes the row buffers.
  [[nodiscard]] bool LoadFrame(const uint8_t* src, size_t src_len);
  [[nodiscard]] bool UnloadFrame();

  int GetWidth();
  int GetHeight();
  int GetColorSpace();
  int GetNumComponents();
  int GetHorizSampFactor(int component);
  int GetVertSampFactor(int component);
  int GetHorizSubSampFactor(int component);
  int GetVertSubSampFactor(int component);
  int GetImageScanlinesPerImcuRow();
  int GetComponentScanlinesPerImcuRow(int component);
  int GetComponentWidth(int component);
  int GetComponentHeight(int component);
  int GetComponentStride(int component);
  int GetComponentSize(int component);

  // Decodes the loaded frame (again on every call), cropping (image height - dst_height) / 2 rows
  // off the top; dst_width must equal the image width.
  [[nodiscard]] bool DecodeToCallback(CallbackFunction fn, void* opaque, int dst_width,
                                      int dst_height);
  // Copies each component packed at its component width into planes[i].
  [[nodiscard]] bool DecodeToBuffers(uint8_t** planes, int dst_width, int dst_height);

 private:
  void ForgetFrame();
  bool AllocOutputBuffers(int num_outbufs);
  void DestroyOutputBuffers();
  bool StartDecode();
  bool DecodeImcuRow();
  void SetScanlinePointers(uint8_t** data);

  MJpegDecoderState* state_;
  bool header_read_ = false;  // false after a decode consumed the frame
  bool has_scanline_padding_ = false;
  int num_outbufs_ = 0;
  uint8_t*** scanlines_ = nullptr;  // per component: row pointers of one iMCU row
  int* scanlines_sizes_ = nullptr;
  uint8_t** databuf_ = nullptr;  // per component: the row buffer
  int* databuf_strides_ = nullptr;
};

// Status 0 on success, -1 for sample_size == kUnknownDataSize, 1 when the
// frame cannot be decoded into the request (corrupt, truncated, over the
// pixel limit, unsupported colour space or sampling, size mismatch). Colour
// frames convert with the full-range (JFIF) rules, as grey ones do.
[[nodiscard]] int MJPGToARGB(const uint8_t* sample, size_t sample_size, uint8_t* dst_argb,
                             int dst_stride_argb, int src_width, int src_height, int dst_width,
                             int dst_height);
[[nodiscard]] int MJPGToI420(const uint8_t* sample, size_t sample_size, uint8_t* dst_y,
                             int dst_stride_y, uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v,
                             int dst_stride_v, int src_width, int src_height, int dst_width,
                             int dst_height);
// 0 and the size, or -1 (outputs untouched) when the frame cannot be loaded.
[[nodiscard]] int MJPGSize(const uint8_t* sample, size_t sample_size, int* width, int* height);

// At least 64 bytes, starting FF D8, with an FF D9 pair somewhere after.
[[nodiscard]] bool ValidateJpeg(const uint8_t* sample, size_t sample_size);

}  // namespace yuv

#endif  // YUV_MJPEG_DECODER_H_
