// Full-range (JFIF) YUV-to-ARGB rows behind the J-prefixed conversions:
// (Y row, U row, V row, ARGB row, width), chroma shared by 1, 2 or 4 pixels.
// The SSE2 forms take whole steps of 8 pixels at any alignment and give the
// plain rows' bytes.
#ifndef YUV_CONVERT_FROM_I420_ROW_H_
#define YUV_CONVERT_FROM_I420_ROW_H_

#include <cstdint>

namespace yuv {

void J444ToARGBRow_C(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                     int width);
void J422ToARGBRow_C(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                     int width);
void J411ToARGBRow_C(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                     int width);
void J444ToARGBRow_SSE2(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                        int width);
void J422ToARGBRow_SSE2(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                        int width);
void J411ToARGBRow_SSE2(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                        int width);

}  // namespace yuv

#endif  // YUV_CONVERT_FROM_I420_ROW_H_
