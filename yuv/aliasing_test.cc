// Scalings onto their own source (the destination shares bytes with it)
// give what the same call gives into another buffer, on the portable and on
// the vector tiers. Before the mend the scalers wrote destination rows over
// source rows (or planes) they had still to read, so an image enlarged in
// place read back its own enlarged rows.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "yuv/argb_filters.h"
#include "yuv/argb_functions.h"
#include "yuv/convert_argb.h"
#include "yuv/convert_from_argb.h"
#include "yuv/convert_from_i420.h"
#include "yuv/convert_to_i420.h"
#include "yuv/cpu_id.h"
#include "yuv/planar_functions.h"
#include "yuv/rotate.h"
#include "yuv/scale.h"

namespace yuv {
namespace {

using Bytes = std::vector<uint8_t>;

// A call of source s and destination d (s itself or another buffer of the
// same size), for a source of w x h at the start of its buffer.
struct OntoItself {
  const char* name;
  int (*call)(const uint8_t* s, uint8_t* d, int w, int h);
};

// Each row onto its own source gives what it gives into another buffer, on
// the portable and on the vector tiers, for a few widths; roomA( w, h ) is
// a buffer size every source and destination of the rows fits.
template <size_t N, class Room>
void ExpectEachOntoItselfAsElsewhere(const OntoItself (&rowsA)[N], Room roomA,
                                     std::initializer_list<int> widthsA = {6, 16, 34}) {
  const int kTiers[] = {0, kCpuHasX86 | kCpuHasSSE2 | kCpuHasSSSE3 | kCpuHasERMS};
  for (const OntoItself& row : rowsA) {
    for (int tier : kTiers) {
      RestrictCpuFlags(tier);
      for (int w : widthsA) {
        SCOPED_TRACE(::testing::Message() << row.name << ", tier " << tier << ", width " << w);
        const int h = 6;
        Bytes image(roomA(w, h));
        for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 37 + 11);
        const Bytes source = image;
        Bytes elsewhere = image;
        ASSERT_EQ(row.call(source.data(), elsewhere.data(), w, h), 0);
        ASSERT_EQ(row.call(image.data(), image.data(), w, h), 0);
        EXPECT_EQ(image, elsewhere);
      }
    }
  }
  InitCpuFlags();
}

TEST(YuvAliasing, ScalesOntoTheirOwnSourceGiveWhatAnotherBufferGets) {
  // The destination side is given per row.
  static const OntoItself kRows[] = {
      {"ScalePlane enlarged, point sampled",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         ScalePlane(s, w, w, h, d, 2 * w, 2 * w, 2 * h, kFilterNone);
         return 0;
       }},
      {"ScalePlane enlarged, bilinear",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         ScalePlane(s, w, w, h, d, 2 * w, 2 * w, 2 * h, kFilterBilinear);
         return 0;
       }},
      {"ScalePlane enlarged in height, its rows turned over",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         ScalePlane(s, w, w, -h, d, w, w, 3 * h, kFilterBilinear);
         return 0;
       }},
      {"ScalePlane halved, rows turned over",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         ScalePlane(s, w, w, -h, d, w, w / 2, h / 2, kFilterBox);
         return 0;
       }},
      {"I420Scale enlarged onto its own planes",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         const int c = (w + 1) / 2, ch = (h + 1) / 2, n = w * h;
         const int dw = 2 * w, dh = 2 * h, dc = (dw + 1) / 2, dn = dw * dh;
         return I420Scale(s, w, s + n, c, s + n + c * ch, c, w, h, d, dw, d + dn, dc,
                          d + dn + dc * ((dh + 1) / 2), dc, dw, dh, kFilterBox);
       }},
      {"ScaleOffset enlarged into its own buffer",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         return ScaleOffset(s, w, h, d, 2 * w, 2 * h, 2, true);
       }},
      {"ARGBScale enlarged",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         return ARGBScale(s, 4 * w, w, h, d, 8 * w, 2 * w, 2 * h, kFilterBilinear);
       }},
      {"ARGBScale enlarged, point sampled",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         return ARGBScale(s, 4 * w, w, h, d, 12 * w, 3 * w, 2 * h, kFilterNone);
       }},
      {"ARGBScaleClip of an enlargement",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         return ARGBScaleClip(s, 4 * w, w, h, d, 8 * w, 2 * w, 2 * h, 1, 1, w, h, kFilterLinear);
       }},
  };
  ExpectEachOntoItselfAsElsewhere(kRows, [](int w, int h) { return static_cast<size_t>(4 * 3 * 2 * w * 2 * h); });
}

// Conversions into ARGB (or RGB565) laid over their own source: the wider
// destination rows were written over source rows (and the chroma after the
// luma) still to be read.
TEST(YuvAliasing, ConversionsOntoTheirOwnSourceGiveWhatAnotherBufferGets) {
  static const OntoItself kRows[] = {
      {"UYVYToARGB", [](const uint8_t* s, uint8_t* d, int w, int h) { return UYVYToARGB(s, 2 * w, d, 4 * w, w, h); }},
      {"RGB24ToARGB turned over",
       [](const uint8_t* s, uint8_t* d, int w, int h) { return RGB24ToARGB(s, 3 * w, d, 4 * w, w, -h); }},
      {"I400ToARGB", [](const uint8_t* s, uint8_t* d, int w, int h) { return I400ToARGB(s, w, d, 4 * w, w, h); }},
      {"YToARGB turned over", [](const uint8_t* s, uint8_t* d, int w, int h) { return YToARGB(s, w, d, 4 * w, w, -h); }},
      {"I422ToARGB",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         const int c = (w + 1) / 2, n = w * h;
         return I422ToARGB(s, w, s + n, c, s + n + c * h, c, d, 4 * w, w, h);
       }},
      {"I444ToARGB turned over",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         const int n = w * h;
         return I444ToARGB(s, w, s + n, w, s + 2 * n, w, d, 4 * w, w, -h);
       }},
      {"NV12ToARGB",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         return NV12ToARGB(s, w, s + w * h, 2 * ((w + 1) / 2), d, 4 * w, w, h);
       }},
      {"NV21ToRGB565",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         return NV21ToRGB565(s, w, s + w * h, 2 * ((w + 1) / 2), d, 2 * w, w, h);
       }},
      {"M420ToARGB", [](const uint8_t* s, uint8_t* d, int w, int h) { return M420ToARGB(s, w, d, 4 * w, w, h); }},
  };
  ExpectEachOntoItselfAsElsewhere(kRows, [](int w, int h) { return static_cast<size_t>(4 * 3 * w * h); });
}

// Conversions into I420 laid over their own source (the destination planes
// one after the other from the source's first byte).
TEST(YuvAliasing, ConversionsToI420OntoTheirOwnSourceGiveWhatAnotherBufferGets) {
  // The I420 destination's planes from d on.
  struct Planes {
    uint8_t *y, *u, *v;
    int c;
  };
  static Planes (*i420)(uint8_t*, int, int) = [](uint8_t* d, int w, int h) {
    const int c = (w + 1) / 2, ch = (h + 1) / 2;
    return Planes{d, d + w * h, d + w * h + c * ch, c};
  };
  static const OntoItself kRows[] = {
      {"NV12ToI420",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         const Planes p = i420(d, w, h);
         return NV12ToI420(s, w, s + w * h, 2 * p.c, p.y, w, p.u, p.c, p.v, p.c, w, h);
       }},
      {"NV21ToI420 turned over",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         const Planes p = i420(d, w, h);
         return NV21ToI420(s, w, s + w * h, 2 * p.c, p.y, w, p.u, p.c, p.v, p.c, w, -h);
       }},
      {"M420ToI420",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         const Planes p = i420(d, w, h);
         return M420ToI420(s, w, p.y, w, p.u, p.c, p.v, p.c, w, h);
       }},
      {"ARGBToI420",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         const Planes p = i420(d, w, h);
         return ARGBToI420(s, 4 * w, p.y, w, p.u, p.c, p.v, p.c, w, h);
       }},
      {"RGB24ToI420",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         const Planes p = i420(d, w, h);
         return RGB24ToI420(s, 3 * w, p.y, w, p.u, p.c, p.v, p.c, w, h);
       }},
      {"RGB565ToI420 turned over",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         const Planes p = i420(d, w, h);
         return RGB565ToI420(s, 2 * w, p.y, w, p.u, p.c, p.v, p.c, w, -h);
       }},
      {"YUY2ToI420",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         const Planes p = i420(d, w, h);
         return YUY2ToI420(s, 2 * w, p.y, w, p.u, p.c, p.v, p.c, w, h);
       }},
  };
  ExpectEachOntoItselfAsElsewhere(kRows, [](int w, int h) { return static_cast<size_t>(4 * 3 * w * h); });
}

// Sources sharing bytes with their destination in other ways than from the
// same first byte: the destination moved some rows on, laid at another
// stride, its planes laid over other source planes (or in another order),
// or a buffer of sums laid over the image. Before the mends these calls read
// rows and planes they had already overwritten.
TEST(YuvAliasing, SourcesOverlappingTheirDestinationGiveWhatAnotherBufferGets) {
  static const OntoItself kRows[] = {
      {"ARGBAttenuate onto its pixels one row on",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         return ARGBAttenuate(s, 4 * w, d + 4 * w, 4 * w, w, h);
       }},
      {"ARGBSobel onto its pixels two rows on",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         return ARGBSobel(s, 4 * w, d + 8 * w, 4 * w, w, h);
       }},
      {"ARGBBlur onto its pixels two rows on",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         std::vector<int32_t> ring(16 * static_cast<size_t>(w));
         return ARGBBlur(s, 4 * w, d + 8 * w, 4 * w, ring.data(), 4 * w, w, h, 1);
       }},
      {"ARGBBlur with its ring of sums laid over the image",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         return ARGBBlur(s, 4 * w, d + 64 * w, 4 * w, reinterpret_cast<int32_t*>(d), 4 * w, w, h,
                         1);
       }},
      {"ARGBComputeCumulativeSum over its own pixels",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         return ARGBComputeCumulativeSum(s, 4 * w, reinterpret_cast<int32_t*>(d), 4 * w, w, h);
       }},
      {"MirrorPlane onto its bytes moved by three",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         MirrorPlane(s, w, d + 3, w, w, h);
         return 0;
       }},
      {"ARGBCopyYToAlpha onto its own luma",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         return ARGBCopyYToAlpha(s, w, d, 4 * w, w, h);
       }},
      {"I444Copy, each plane laid over the next source plane",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         const int n = w * h;
         return I444Copy(s, w, s + n, w, s + 2 * n, w, d + n, w, d + 2 * n, w, d, w, w, h);
       }},
      {"I420Mirror, the chroma first and the luma over the source chroma",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         const int n = w * h, c = (w + 1) / 2, q = c * ((h + 1) / 2);
         return I420Mirror(s, w, s + n, c, s + n + q, c, d + 2 * q, w, d, c, d + q, c, w, h);
       }},
      {"ARGBToI444 onto its own pixels",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         const int n = w * h;
         return ARGBToI444(s, 4 * w, d, w, d + n, w, d + 2 * n, w, w, h);
       }},
      {"ARGBToJ420 onto its own pixels",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         const int n = w * h, c = (w + 1) / 2;
         return ARGBToJ420(s, 4 * w, d, w, d + n, c, d + n + c * ((h + 1) / 2), c, w, h);
       }},
      {"ARGBToNV21 turned over onto its own pixels",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         return ARGBToNV21(s, 4 * w, d, w, d + w * h, 2 * ((w + 1) / 2), w, -h);
       }},
      {"YUY2ToI422 onto its own pairs",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         const int n = w * h, c = (w + 1) / 2;
         return YUY2ToI422(s, 4 * c, d, w, d + n, c, d + n + c * h, c, w, h);
       }},
      {"J420ToARGB onto its own planes",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         const int n = w * h, c = (w + 1) / 2;
         return J420ToARGB(s, w, s + n, c, s + n + c * ((h + 1) / 2), c, d, 4 * w, w, h);
       }},
      {"ARGBToI400Limited, its luma over the pixels, these at a wider stride",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         return ARGBToI400Limited(s, 4 * w + 4, d + 4, w, w, h);
       }},
      {"RotatePlane by 180 onto its bytes one row on",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         return RotatePlane(s, w, d + w, w, w, h, kRotate180);
       }},
      {"I420Rotate by 90, the chroma first and the luma over the source chroma",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         const int n = w * h, c = (w + 1) / 2, ch = (h + 1) / 2, q = c * ch;
         return I420Rotate(s, w, s + n, c, s + n + q, c, d + 2 * q, h, d, ch, d + q, ch, w, h,
                           kRotate90);
       }},
      {"NV12ToI420Rotate by 270, the chroma first and the luma over the source pairs",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         const int n = w * h, c = (w + 1) / 2, ch = (h + 1) / 2, q = c * ch;
         return NV12ToI420Rotate(s, w, s + n, 2 * c, d + 2 * q, h, d, ch, d + q, ch, w, h,
                                 kRotate270);
       }},
      {"TransposePlane onto its own bytes",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         TransposePlane(s, w, d, h, w, h);
         return 0;
       }},
      {"RotateUV180 onto its own pairs",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         const int pairs = w / 2;
         RotateUV180(s, w, d, pairs, d + pairs * h, pairs, pairs, h);
         return 0;
       }},
      {"ARGBRotate90 onto its own pixels",
       [](const uint8_t* s, uint8_t* d, int w, int h) {
         ARGBRotate90(s, 4 * w, d, 4 * h, w, h);
         return 0;
       }},
  };
  ExpectEachOntoItselfAsElsewhere(kRows, [](int w, int h) { return static_cast<size_t>(4 * 3 * 2 * w * 2 * h); });
}

// Calls that, before their mends, read past the copy of their source
// (a 4:2:2 or M420 row of an odd width ends with a whole pair, which the
// copy left out) or copied overlapping rows with the row copy: each runs in
// a child, where a sanitizer report ends only that row.
TEST(YuvAliasing, OddWidthsAndOverlappingCopiesOntoTheirOwnSource) {
  static const OntoItself kRows[] = {
      {"UYVYToARGB of an odd width", [](const uint8_t* s, uint8_t* d, int w, int h) {
         return UYVYToARGB(s, 4 * ((w + 1) / 2), d, 4 * w, w, h);
       }},
      {"YUY2ToARGB of an odd width turned over", [](const uint8_t* s, uint8_t* d, int w, int h) {
         return YUY2ToARGB(s, 4 * ((w + 1) / 2), d, 4 * w, w, -h);
       }},
      {"M420ToARGB of an odd width", [](const uint8_t* s, uint8_t* d, int w, int h) {
         return M420ToARGB(s, w + 1, d, 4 * w, w, h);
       }},
      {"CopyPlane onto its bytes moved by five", [](const uint8_t* s, uint8_t* d, int w, int h) {
         CopyPlane(s, w, d + 5, w, w, h);
         return 0;
       }},
      {"I400Copy from its own first row at a narrower stride",
       [](const uint8_t* s, uint8_t* d, int w, int h) { return I400Copy(s, w + 3, d, w, w, h); }},
  };
  for (const OntoItself& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          const OntoItself one[] = {row};
          ExpectEachOntoItselfAsElsewhere(
              one, [](int w, int h) { return static_cast<size_t>(4 * 3 * w * h); }, {5, 33});
          std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace yuv
