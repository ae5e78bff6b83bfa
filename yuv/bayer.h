// Bayer mosaics ("BGGR", "GBRG", "GRBG", "RGGB": one sample per pixel in a
// repeating 2 x 2 cell) to and from ARGB and I420. Demosaicing averages
// neighbours within row pairs; sampling picks one channel per pixel. The
// functions return 0, or -1 for a code that is not one of the four (aliases
// such as "BA81" included: no canonicalisation here), before writing or
// allocating anything; they trust their buffers, width >= 1 and height
// (0 writes nothing). The conversions through scratch rows also return -1,
// with nothing written, when those rows cannot be allocated (and BayerToI420
// when two ARGB rows of 4 * width bytes lie further apart than an int stride
// reaches). A negative height flips as each says. Reentrant.
#ifndef YUV_BAYER_H_
#define YUV_BAYER_H_

#include <cstdint>

namespace yuv {

// Demosaic rows: (own row, offset of the partner row carrying the third
// colour, ARGB row, width). Columns outside the row reflect inward.
void BayerRowBG(const uint8_t* src, int partner_offset, uint8_t* dst_argb, int width);
void BayerRowGR(const uint8_t* src, int partner_offset, uint8_t* dst_argb, int width);
void BayerRowGB(const uint8_t* src, int partner_offset, uint8_t* dst_argb, int width);
void BayerRowRG(const uint8_t* src, int partner_offset, uint8_t* dst_argb, int width);

// Negative height: the destination is written bottom-up.
[[nodiscard]] int BayerToARGB(const uint8_t* src_bayer, int src_stride_bayer, uint8_t* dst_argb,
                              int dst_stride_argb, int width, int height,
                              uint32_t src_fourcc_bayer);
[[nodiscard]] int BayerToI420(const uint8_t* src_bayer, int src_stride_bayer, uint8_t* dst_y,
                              int dst_stride_y, uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v,
                              int dst_stride_v, int width, int height, uint32_t src_fourcc_bayer);
// Negative height: the source is read bottom-up.
[[nodiscard]] int ARGBToBayer(const uint8_t* src_argb, int src_stride_argb, uint8_t* dst_bayer,
                              int dst_stride_bayer, int width, int height,
                              uint32_t dst_fourcc_bayer);
[[nodiscard]] int I420ToBayer(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u,
                              int src_stride_u, const uint8_t* src_v, int src_stride_v,
                              uint8_t* dst_bayer, int dst_stride_bayer, int width, int height,
                              uint32_t dst_fourcc_bayer);

#define YUV_BAYER_FIXED(Code)                                                                 \
  [[nodiscard]] int Bayer##Code##ToARGB(const uint8_t* src_bayer, int src_stride_bayer,         \
                                        uint8_t* dst_argb, int dst_stride_argb, int width,      \
                                        int height);                                            \
  [[nodiscard]] int Bayer##Code##ToI420(const uint8_t* src_bayer, int src_stride_bayer,         \
                                        uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u,       \
                                        int dst_stride_u, uint8_t* dst_v, int dst_stride_v,     \
                                        int width, int height);                                 \
  [[nodiscard]] int ARGBToBayer##Code(const uint8_t* src_argb, int src_stride_argb,             \
                                      uint8_t* dst_bayer, int dst_stride_bayer, int width,      \
                                      int height);                                              \
  [[nodiscard]] int I420ToBayer##Code(const uint8_t* src_y, int src_stride_y,                   \
                                      const uint8_t* src_u, int src_stride_u,                   \
                                      const uint8_t* src_v, int src_stride_v,                   \
                                      uint8_t* dst_bayer, int dst_stride_bayer, int width,      \
                                      int height);
YUV_BAYER_FIXED(BGGR)
YUV_BAYER_FIXED(GBRG)
YUV_BAYER_FIXED(GRBG)
YUV_BAYER_FIXED(RGGB)
#undef YUV_BAYER_FIXED

}  // namespace yuv

#endif  // YUV_BAYER_H_
