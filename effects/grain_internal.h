// The film grain's rows, shared by EffectImage::Grain and its tests.
// A row darkens the B, G and R bytes of `width` pixels by the noise beside
// each pixel and a weight from the pixel's brightness; alpha is left alone.
// The vector row handles whole blocks of 8 pixels and ignores the rest, which
// the caller finishes with the portable row (both give the same bytes).
#ifndef EFFECTS_GRAIN_INTERNAL_H_
#define EFFECTS_GRAIN_INTERNAL_H_

#include <cstdint>

namespace effects {

// dst[i] += add[i] for i < n, wrapping at 16 bits: one row of noise weights
// into the grain field.
void GrainAddRow(uint16_t* dst, const uint16_t* add, int n);
void GrainAddRow_SSE2(uint16_t* dst, const uint16_t* add, int n);

// `table` has 766 entries, indexed by B + G + R (GrainWeights fills it).
void GrainWeights(uint8_t table[766]);
void GrainRow(uint8_t* bgra, const uint16_t* noise, int width, const uint8_t* table);
// Pixels 0 .. width & ~7; needs SSE2.
void GrainRow_SSE2(uint8_t* bgra, const uint16_t* noise, int width);

}  // namespace effects

#endif  // EFFECTS_GRAIN_INTERNAL_H_
