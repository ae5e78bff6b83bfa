// Per-pixel colour and tone operations of EffectImage. Operations that have a
// row operation in yuv/ hand it the whole buffer as one row of padded_count
// pixels; the rest are integer loops over width × height pixels.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/logging.h"
#include "effects/effectimage.h"
#include "effects/effectimage_log.h"
#include "effects/truncate.h"
#include "yuv/argb_functions.h"

namespace effects {
namespace {

// Channel curves of the warm look, indexed by the old channel value.
constexpr uint8_t kWarmB[256] = {
    0, 1, 1, 2, 3, 3, 4, 5, 5, 6, 7, 7, 8, 9, 9, 10,
    11, 11, 12, 13, 13, 14, 15, 15, 16, 17, 17, 18, 19, 19, 20, 21,
    21, 22, 23, 23, 24, 25, 26, 26, 27, 28, 28, 29, 30, 30, 31, 32,
    32, 33, 34, 35, 35, 36, 37, 37, 38, 39, 40, 40, 41, 42, 43, 43,
    44, 45, 45, 46, 47, 48, 48, 49, 50, 51, 51, 52, 53, 54, 55, 55,
    56, 57, 58, 58, 59, 60, 61, 62, 62, 63, 64, 65, 66, 66, 67, 68,
    69, 70, 71, 71, 72, 73, 74, 75, 76, 76, 77, 78, 79, 80, 81, 82,
    82, 83, 84, 85, 86, 87, 88, 89, 90, 90, 91, 92, 93, 94, 95, 96,
    97, 98, 99, 100, 101, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127,
    128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 142, 143, 144,
    145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 156, 157, 158, 159, 160, 161,
    162, 163, 164, 165, 167, 168, 169, 170, 171, 172, 173, 174, 175, 177, 178, 179,
    180, 181, 182, 183, 184, 186, 187, 188, 189, 190, 191, 192, 194, 195, 196, 197,
    198, 199, 200, 202, 203, 204, 205, 206, 207, 209, 210, 211, 212, 213, 214, 215,
    217, 218, 219, 220, 221, 222, 224, 225, 226, 227, 228, 229, 231, 232, 233, 234,
};
constexpr uint8_t kWarmG[256] = {
    0, 1, 2, 3, 3, 4, 5, 6, 7, 8, 9, 9, 10, 11, 12, 13,
    14, 15, 16, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
    29, 30, 31, 32, 33, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
    44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59,
    60, 61, 62, 63, 64, 65, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74,
    75, 76, 76, 77, 78, 79, 80, 81, 82, 83, 83, 84, 85, 86, 87, 88,
    88, 89, 90, 91, 92, 92, 93, 94, 95, 95, 96, 97, 98, 99, 99, 100,
    101, 102, 102, 103, 104, 105, 105, 106, 107, 108, 108, 109, 110, 111, 111, 112,
    113, 114, 114, 115, 116, 117, 117, 118, 119, 120, 121, 121, 122, 123, 124, 124,
    125, 126, 127, 128, 128, 129, 130, 131, 132, 132, 133, 134, 135, 136, 137, 137,
    138, 139, 140, 141, 142, 143, 144, 144, 145, 146, 147, 148, 149, 150, 151, 152,
    153, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166, 167,
    168, 169, 170, 171, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180, 181, 182,
    183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 195, 196, 197, 198, 199,
    200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215,
    216, 217, 218, 219, 220, 221, 223, 224, 225, 226, 227, 228, 229, 230, 231, 232,
};
constexpr uint8_t kWarmR[256] = {
    0, 1, 3, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 17, 18, 19,
    20, 22, 23, 24, 26, 27, 28, 29, 31, 32, 33, 34, 36, 37, 38, 39,
    41, 42, 43, 44, 46, 47, 48, 49, 50, 52, 53, 54, 55, 56, 58, 59,
    60, 61, 62, 64, 65, 66, 67, 68, 70, 71, 72, 73, 74, 75, 76, 78,
    79, 80, 81, 82, 83, 84, 85, 86, 87, 89, 90, 91, 92, 93, 94, 95,
    96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
    112, 113, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 122, 123, 124, 125,
    126, 127, 128, 128, 129, 130, 131, 132, 133, 133, 134, 135, 136, 137, 137, 138,
    139, 140, 141, 141, 142, 143, 144, 144, 145, 146, 147, 148, 148, 149, 150, 151,
    151, 152, 153, 154, 154, 155, 156, 157, 157, 158, 159, 160, 160, 161, 162, 163,
    163, 164, 165, 166, 166, 167, 168, 168, 169, 170, 171, 171, 172, 173, 174, 174,
    175, 176, 177, 177, 178, 179, 180, 180, 181, 182, 183, 184, 184, 185, 186, 187,
    187, 188, 189, 190, 191, 191, 192, 193, 194, 195, 195, 196, 197, 198, 199, 199,
    200, 201, 202, 203, 204, 205, 205, 206, 207, 208, 209, 210, 211, 211, 212, 213,
    214, 215, 216, 217, 218, 218, 219, 220, 221, 222, 223, 224, 225, 226, 227, 227,
    228, 229, 230, 231, 232, 233, 234, 235, 236, 237, 237, 238, 239, 240, 241, 242,
};

}  // namespace

// Works in place: the zeros for both strides are enough because the height passed is 1, so no
// second row is ever addressed. Width and height play no part, and alpha_state stays as it is.
// Sepia follows the same pattern.
void EffectImage::Grayscale() {
  if (!initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot Grayscale an uninitialized image.";
    return;
  }
  (void)yuv::ARGBGray(data(), 0, 0, 0, padded_count(), 1);
}

void EffectImage::Sepia() {
  if (!initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot Sepia an uninitialized image.";
    return;
  }
  (void)yuv::ARGBSepia(data(), 0, 0, 0, padded_count(), 1);
}

void EffectImage::Warmify() {
  if (!initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot Warmify an uninitialized image.";
    return;
  }
  // One interleaved table in pixel byte order, four bytes per old value. The fourth byte is the
  // index itself, so alpha maps to itself. Entry 255, for example, holds 234, 232, 242, 255:
  // opaque white loses more blue and green than red and stays opaque.
  uint8_t table[256 * 4];
  for (int i = 0; i < 256; ++i) {
    table[4 * i + 0] = kWarmB[i];
    table[4 * i + 1] = kWarmG[i];
    table[4 * i + 2] = kWarmR[i];
    table[4 * i + 3] = static_cast<uint8_t>(i);
  }
  (void)yuv::ARGBColorTable(data(), 0, table, 0, 0, padded_count(), 1);
}

void EffectImage::ColorTemp(float amount) {
  if (!initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot color temp an uninitialized image.";
    return;
  }
  // Limits k below to -128..128. The argument order also settles NaN: the inner min passes it
  // through and the outer max then returns -0.5.
  amount = std::max(-0.5f, std::min(amount, 0.5f));
  const int k = static_cast<int>(amount * 256);
  // Green follows only positive amounts, and its curve shifts by 17 where red and blue shift by
  // 15, so it moves a quarter as far. A negative amount lowers red and blue and leaves green
  // alone.
  const int kg = std::max(k, 0);
  // Each channel's new value depends on that channel alone (R and B share a
  // curve); only the normalisation below looks at all three.
  int16_t rb_curve[256], g_curve[256];
  // The bend is strongest at mid-range and fades towards both ends. With amount 0.5 (k = 128), c =
  // 128 gives 128 + 64 = 192 for red and blue and 128 + 16 = 144 for green. With k = -128 the same
  // c gives 64 for red and blue. Low values do not go negative: c = 1 moves by -1 and lands on 0.
  for (int c = 0; c < 256; ++c) {
    rb_curve[c] = static_cast<int16_t>(c + (((256 - c) * c * k) >> 15));
    g_curve[c] = static_cast<int16_t>(c + (((256 - c) * c * kg) >> 17));
  }
  uint8_t* p = data();
  // Counts picture pixels only, so the padding behind them is not visited. The loop writes bytes 0
  // to 2 and leaves alpha alone.
  const int64_t n = int64_t{width()} * height();
  for (int64_t i = 0; i < n; ++i, p += 4) {
    int r2 = rb_curve[p[2]];
    int g2 = g_curve[p[1]];
    int b2 = rb_curve[p[0]];
    const int m = std::max(r2, std::max(b2, g2));
    if (m > 255) {
      const int s = 0xFF00 / m;
      r2 = (r2 * s) >> 8;
      g2 = (g2 * s) >> 8;
      b2 = (b2 * s) >> 8;
    }
    p[0] = static_cast<uint8_t>(b2);
    p[1] = static_cast<uint8_t>(g2);
    p[2] = static_cast<uint8_t>(r2);
  }
}

// Mixes about 79% of the pixel's luma (810 / 1024) with about 20% of the tint colour (204 / 1024).
// The colour must point to three readable bytes; it is not tested for null.
void EffectImage::Tint(const uint8_t* colour) {
  if (!initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot Tint an uninitialized image.";
    return;
  }
  const int c0 = 204 * colour[0], c1 = 204 * colour[1], c2 = 204 * colour[2];
  uint8_t* p = data();
  const int64_t n = int64_t{width()} * height();
  for (int64_t i = 0; i < n; ++i, p += 4) {
    // The luma is complete before the first store, since the stores overwrite its inputs. The
    // weights add up to 810, so the largest result is (810 × 255 + 204 × 255) >> 10 = 252 and the
    // byte casts lose nothing. A grey of 100 gives 129 in a channel where the tint is 255 and 79
    // where it is 0.
    const int l = 581 * p[1] + 172 * p[2] + 57 * p[0];
    p[0] = static_cast<uint8_t>((l + c0) >> 10);
    p[1] = static_cast<uint8_t>((l + c1) >> 10);
    p[2] = static_cast<uint8_t>((l + c2) >> 10);
  }
}

void EffectImage::Duotone(const uint8_t* colour1, const uint8_t* colour2) {
  if (!initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot Duotone an uninitialized image.";
    return;
  }
  // Indexed by B + G + R, which runs from 0 to 3 × 255 = 765, hence 766 entries. Resizing the
  // table means keeping that bound.
  uint8_t table[3][766];
  for (int c = 0; c < 3; ++c) {
    const int a = colour1[c], d = colour2[c] - colour1[c];
    // Walks from colour1 at sum 0 towards colour2. The divisor is 766, so the last step can stop
    // one short: from 0 to 255, sum 765 gives 765 × 255 / 766 = 254. A falling channel has a
    // negative d, and the result still stays between the two colours.
    for (int i = 0; i < 766; ++i) table[c][i] = static_cast<uint8_t>(a + (i * d) / 766);
  }
  uint8_t* p = data();
  const int64_t n = int64_t{width()} * height();
  for (int64_t i = 0; i < n; ++i, p += 4) {
    // The sum is taken before the stores, so all three channels look up the same index.
    const int s = p[0] + p[1] + p[2];
    p[0] = table[0][s];
    p[1] = table[1][s];
    p[2] = table[2][s];
  }
}

void EffectImage::WhiteBlack(float white, float black) {
  if (!initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot apply whiteblack effect on an unintialized image.";
    return;
  }
  // With black at 0 and white at 1 or more the mapping is a plain darkening, done by one multiply
  // with alpha's factor kept at 255. White = 2 gives m = 128 and the value 0xFF808080. White = 1
  // gives m = 256 and returns with the picture untouched. An infinite white gives q = 0 and leaves
  // the colour factors at 0.
  if (black == 0.0f && white >= 1.0f) {
    const float q = 256.0f / white;
    uint32_t value = 0xFF000000u;
    if (q > 0) {
      const uint32_t m = static_cast<uint32_t>(q);
      if (m > 254) return;
      value |= m | m << 8 | m << 16;
    }
    (void)yuv::ARGBMultiply(data(), 0, data(), 0, padded_count(), 1, value);
    return;
  }
  // Together with the loop this computes (i - 255 × black) / (white - black). Equal points would
  // divide by zero, so they get a fixed slope of 7.8125 × 256 = 2000 per step, in effect a
  // threshold. White below black makes the scale negative and inverts the tones.
  const float scale = white == black ? 7.8125f : 0.00390625f / (white - black);
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) {
    // With black 0.25 and white 0.75, i = 128 gives (128 - 63.75) / 0.5 = 128.5, stored as 128; i
    // = 64 gives 0 and i = 192 is clamped to 255.
    const float f = (256.0f * static_cast<float>(i) - black * 65280.0f) * scale;
    const int v = TruncateToInt(f);
    table[i] = static_cast<uint8_t>(v > 254 ? 255 : (v > 0 ? v : 0));
  }
  uint8_t* p = data();
  const int64_t n = int64_t{width()} * height();
  for (int64_t i = 0; i < n; ++i, p += 4) {
    p[0] = table[p[0]];
    p[1] = table[p[1]];
    p[2] = table[p[2]];
  }
}

// Fills in the change to add to each channel value, not the new value, in the 256-entry size that
// Backlight requires. Strength 0 is close to no change, as g and e are both about 1. At strength
// 1, g is about 3.33 and e about 0.38, so entry 64 is 238 - 64 = 174.
void EffectImage::MakeBacklightTable(std::vector<int32_t>* table, float strength) {
  table->resize(256, 0);
  const float g = 1.0f / ((1.0f - strength) * 0.7f + 0.3f);
  const float a = g * 0.003921569f;
  const float e = 1.0f / (g * 0.7f + 0.3f);
  for (int i = 0; i < 256; ++i) {
    float p = std::pow(static_cast<float>(i) * a, e);
    // Bounds the product below at 256 × 255. Entries may still lift a value past 255; Backlight
    // clamps after adding them.
    if (p >= 256.0f) p = 256.0f;
    (*table)[i] = TruncateToInt(std::floor(p * 255.0f)) - i;
  }
}

// The resize keeps entries already present, and ones it adds start with zeros, including the
// fourth float that the loop does not write.
void EffectImage::MakePowerCurveTable(std::vector<PowerCurveEntry>* table, float strength) {
  table->resize(2560, PowerCurveEntry{});
  const float e0 = 1.0f + 0.9f * strength;
  const float e1 = 1.0f + 0.7f * strength;
  const float e2 = 1.0f + 0.3f * strength;
  for (int i = 0; i < 2560; ++i) {
    // The input stops growing at 2.0, so entries from 512 on are all alike. Index 256 is x = 1,
    // where every curve gives 256 for any finite strength. At strength 1, index 128 gives 256 ×
    // 0.5^1.9, about 68.6, in the first float.
    const float x = i < 512 ? static_cast<float>(i) / 256.0f : 2.0f;
    PowerCurveEntry& entry = (*table)[i];
    entry[0] = 256.0f * std::pow(x, e0);
    entry[1] = 256.0f * std::pow(x, e1);
    entry[2] = 256.0f * std::pow(x, e2);
  }
}

void EffectImage::Backlight(const std::vector<int32_t>& table) {
  if (!initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot Backlight an uninitialized image.";
    return;
  }
  // The loops below index the table with every value from 0 to 255, so a shorter one would be read
  // past its end.
  if (table.size() != 256) {
    IMAGE_LOG(LS_ERROR) << "Size of backlight table is not 256.";
    return;
  }
  // A channel's result depends on its value and the pixel's luma only: one
  // table row per luma holds the lifted values (products in 64 bits, so any
  // table the caller gives stays defined).
  uint8_t lifted[256][256];
  for (int l = 0; l < 256; ++l) {
    // The lift fades as the pixel gets brighter: nearly full at luma 0, none at luma 255.
    const int64_t f = (255 - l) * 256;
    for (int c = 0; c < 256; ++c) {
      // For c = 64 with a table entry of 174 and luma 64, f is 191 × 256 = 48896, the lift is (174
      // × 48896) >> 16 = 129 and the result is 193.
      const int64_t v = c + ((table[c] * f) >> 16);
      lifted[l][c] = static_cast<uint8_t>(v > 254 ? 255 : (v < 0 ? 0 : v));
    }
  }
  uint8_t* p = data();
  const int64_t n = int64_t{width()} * height();
  for (int64_t i = 0; i < n; ++i, p += 4) {
    // Green counts twice, so the index is at most 1020 >> 2 = 255. The row is chosen before any
    // store, which keeps all three channels on the luma of the original pixel.
    const uint8_t* row = lifted[(p[0] + p[2] + 2 * p[1]) >> 2];
    p[0] = row[p[0]];
    p[1] = row[p[1]];
    p[2] = row[p[2]];
  }
}

void EffectImage::Negate() {
  if (!initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot negate an unintialized image.";
    return;
  }
  // A premultiplied picture is converted first and is left as ALPHA_STRAIGHT; the other two states
  // pass through unchanged.
  Unattenuate();
  // Four rows of four factors for B, G, R and A, where 64 stands for 1.0. Each colour becomes
  // alpha minus itself, so at alpha 255 a blue of 100 turns into 155. The last row copies alpha.
  static const int8_t kNegate[16] = {-64, 0, 0, 64, 0, -64, 0, 64, 0, 0, -64, 64, 0, 0, 0, 64};
  (void)yuv::ARGBColorMatrix(data(), 0, data(), 0, kNegate, padded_count(), 1);
}

// Takes rows of four factors in B, G, R, A order: 12 values set the colour rows only, 16 also set
// the alpha row. A wrong size is refused before the image is looked at.
void EffectImage::ApplyColorMatrix(const std::vector<float>& matrix) {
  if (matrix.size() != 12 && matrix.size() != 16) {
    IMAGE_LOG(LS_ERROR) << "The size of color matrix is incorrect.";
    return;
  }
  if (!initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot apply color transformation on an" << " uninitialized image.";
    return;
  }
  Unattenuate();
  int8_t m[16] = {0};
  for (size_t i = 0; i < matrix.size(); ++i) {
    // Converts to units of 1/64, the half rounding positive factors to the nearest step. 1.0
    // becomes 64.5 and is stored as 64; 2.0 is beyond the signed byte and is held at 127.
    const float f = matrix[i] * 64.0f + 0.5f;
    // Held in the factor range before the conversion, which is undefined
    // for NaN and past the int range (for every other value this is the
    // truncation and clamp in either order); NaN gives 0.
    const float c = std::isnan(f) ? 0.0f : std::max(-128.0f, std::min(f, 127.0f));
    m[i] = static_cast<int8_t>(static_cast<int>(c));
  }
  // The array started as zeros, so this one factor makes the alpha row 0, 0, 0, 1.0 and alpha is
  // copied.
  if (matrix.size() == 12) m[15] = 64;
  (void)yuv::ARGBColorMatrix(data(), 0, data(), 0, m, padded_count(), 1);
}

void EffectImage::MultiplyAlpha(float factor) {
  if (!initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot MultiplyAlpha an uninitialized image.";
    return;
  }
  const float f = factor * 256.0f;
  // Negative factors and NaN fail the comparison and give 0. The cap keeps large products within
  // what the integer conversion can represent.
  const uint32_t m = f > 0 ? static_cast<uint32_t>(std::min(f, 1e6f)) : 0;
  // Factors this close to 1 or above it return early, and an unspecified alpha state then stays
  // unspecified.
  if (m >= 255) return;
  uint32_t value;
  if (alpha_state() == ALPHA_STRAIGHT) {
    value = m << 24 | 0x00FFFFFFu;
  } else {
    // An unspecified picture is handled as premultiplied here, while the uint8_t overload handles
    // it as straight. A factor of 0.5 gives 0x80808080 on this path and 0x80FFFFFF on the straight
    // one.
    value = m * 0x01010101u;
    set_alpha_state(ALPHA_PREMULTIPLIED);
  }
  (void)yuv::ARGBMultiply(data(), 0, data(), 0, padded_count(), 1, value);
}

// Overload resolution needs an exact argument type: a plain int or double is ambiguous between
// this and the float form, so callers must cast.
void EffectImage::MultiplyAlpha(uint8_t a) {
  const bool premultiplied = alpha_state() == ALPHA_PREMULTIPLIED;
  const uint32_t value = premultiplied ? a * 0x01010101u : (uint32_t{a} << 24 | 0x00FFFFFFu);
  // A never-sized image has no pixels to scale; the state still follows.
  if (initialized()) (void)yuv::ARGBMultiply(data(), 0, data(), 0, padded_count(), 1, value);
  if (!premultiplied) set_alpha_state(ALPHA_STRAIGHT);
}

// Reads this image and writes the result into translucent, which the caller must have sized
// beforehand; nothing is allocated here.
void EffectImage::CreateTranslucentImage(EffectImage* translucent, float opacity) const {
  if (translucent == nullptr || !translucent->initialized()) {
    IMAGE_LOG(LS_ERROR) << "Translucent image is NULL or uninitialized.";
    return;
  }
  if (!initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot create a translucent image from an " << "uninitialized image.";
    return;
  }
  // The row operation walks padded_count pixels in both buffers, so this is the count that has to
  // agree to stay inside them. Width and height are not compared.
  if (translucent->padded_count() != padded_count()) {
    IMAGE_LOG(LS_ERROR) << "Sizes of translucent image and original image are " << "different.";
    return;
  }
  // NaN comes out of this clamp as 0.
  opacity = std::max(0.0f, std::min(opacity, 1.0f));
  if (opacity == 1.0f) return;
  const uint32_t v = static_cast<uint32_t>(opacity * 255.0f + 0.5f);
  // The output's alpha state picks the form, not this image's, so it has to be set before the
  // call. Opacity 0.5 gives v = 128 and scales either all four channels or alpha alone.
  const bool premultiplied = translucent->alpha_state() == ALPHA_PREMULTIPLIED;
  const uint32_t value = premultiplied ? v * 0x01010101u : (v << 24 | 0x00FFFFFFu);
  // Reached only in the premultiplied form. The straight form at opacity 0 is 0x00FFFFFF, which is
  // not zero and goes through the multiply.
  if (value == 0) {
    // The multiply refuses a zero factor and would leave whatever the output
    // held before; opacity 0 means fully transparent.
    std::memset(translucent->data(), 0, static_cast<size_t>(padded_count()) * 4);
  } else {
    (void)yuv::ARGBMultiply(data(), 0, translucent->data(), 0, padded_count(), 1, value);
  }
  if (!premultiplied) translucent->set_alpha_state(ALPHA_STRAIGHT);
}

}  // namespace effects
