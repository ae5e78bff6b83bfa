// Runs the whole-image functions for the independent numpy model
// (yuv_model_test.py). Reads requests from stdin until end of input:
//   "<op> <width> <height> <p0> <p1> <nbytes>\n" then nbytes of input
// (contiguous planes, then any table or coefficient block the op takes), and
// answers "<nbytes>\n" and the contiguous output planes, or "-1\n" when the
// function fails or the op is unknown.
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "yuv/argb_filters.h"
#include "yuv/argb_functions.h"
#include "yuv/convert_argb.h"
#include "yuv/convert_from_argb.h"
#include "yuv/cpu_id.h"
#include "yuv/planar_functions.h"

namespace yuv {
namespace {

using Bytes = std::vector<uint8_t>;

// One parsed request as an op sees it. main fills it by position, so the field order matters. Each
// op works out plane offsets and strides from w and h alone, with rows packed tightly, so `in`
// must hold everything those imply. The sign of h is kept here: ops size buffers with Abs(r.h) but
// hand r.h itself to the function under test.
struct Request {
  int w, h, p0, p1;
  const uint8_t* in;
};

int Abs(int v) { return v < 0 ? -v : v; }
// Rounds up, so an odd width or height keeps a chroma sample for its last column or row: Half(5)
// is 3.
int Half(int v) { return (v + 1) / 2; }

using Op = std::function<int(const Request&, Bytes*)>;

// Conversions from planar YUV with chroma every row, `den` pixels a sample.
template <auto F>
Op Planar3(int den) {
  return [den](const Request& r, Bytes* out) {
    // The chroma width rounds up as well: with w = 5, h = 2 and den = 4, cw is 2, so U starts at
    // byte 10, V at byte 14, and the output takes 40 bytes.
    const int h = Abs(r.h), cw = (r.w + den - 1) / den;
    const uint8_t* y = r.in;
    const uint8_t* u = y + r.w * h;
    const uint8_t* v = u + cw * h;
    out->resize(4 * r.w * h);
    return F(y, r.w, u, cw, v, cw, out->data(), 4 * r.w, r.w, r.h);
  };
}

// Luma plane followed by one plane of interleaved chroma pairs. `dst_bpp` counts bytes per output
// pixel, not bits.
template <auto F>
Op SemiPlanar(int dst_bpp) {
  return [dst_bpp](const Request& r, Bytes* out) {
    const int h = Abs(r.h);
    out->resize(dst_bpp * r.w * h);
    // A chroma row holds two bytes for each pair of pixels, rounded up: 6 bytes for w = 5, one
    // more than the luma row.
    return F(r.in, r.w, r.in + r.w * h, 2 * Half(r.w), out->data(),
             dst_bpp * r.w, r.w, r.h);
  };
}

// One source image, one destination image.
template <auto F>
Op Single(int src_bpp, int dst_bpp) {
  return [src_bpp, dst_bpp](const Request& r, Bytes* out) {
    out->resize(dst_bpp * r.w * Abs(r.h));
    return F(r.in, src_bpp * r.w, out->data(), dst_bpp * r.w, r.w, r.h);
  };
}

// Packed 4:2:2 in either direction. `from_argb` selects which side has the packed stride and which
// has 4 bytes per pixel.
template <auto F>
Op Packed422(bool from_argb) {
  return [from_argb](const Request& r, Bytes* out) {
    // Two pixels share 4 bytes and an odd last pixel still takes a whole group, so w = 5 gives
    // rows of 12 bytes.
    const int packed = 4 * Half(r.w);
    if (from_argb) {
      out->resize(packed * Abs(r.h));
      return F(r.in, 4 * r.w, out->data(), packed, r.w, r.h);
    }
    out->resize(4 * r.w * Abs(r.h));
    return F(r.in, packed, out->data(), 4 * r.w, r.w, r.h);
  };
}

// ARGB to Y, U, V planes with chroma cw wide and ch high.
template <auto F>
Op ToPlanar3(int den, bool half_height) {
  return [den, half_height](const Request& r, Bytes* out) {
    const int h = Abs(r.h), cw = (r.w + den - 1) / den;
    const int ch = half_height ? Half(h) : h;
    // With w = 5, h = 3, den = 2 and half_height, cw is 3 and ch is 2: 15 + 2 * 6 = 27 bytes, U at
    // 15 and V at 21. The reader must split the answer by the same rounding, since only the total
    // size is sent.
    out->resize(r.w * h + 2 * cw * ch);
    uint8_t* y = out->data();
    uint8_t* u = y + r.w * h;
    uint8_t* v = u + cw * ch;
    return F(r.in, 4 * r.w, y, r.w, u, cw, v, cw, r.w, r.h);
  };
}

template <auto F>
Op ToSemiPlanar() {
  return [](const Request& r, Bytes* out) {
    const int h = Abs(r.h), pairs = 2 * Half(r.w);
    // Chroma is halved in both directions, rounding up: w = 5, h = 3 gives 15 luma bytes and two
    // chroma rows of 6.
    out->resize(r.w * h + pairs * Half(h));
    return F(r.in, 4 * r.w, out->data(), r.w, out->data() + r.w * h, pairs,
             r.w, r.h);
  };
}

template <auto F>
Op TwoImages() {
  return [](const Request& r, Bytes* out) {
    // Byte size of one ARGB image, and so also the offset of the second image in the input.
    const int n = 4 * r.w * Abs(r.h);
    out->resize(n);
    return F(r.in, 4 * r.w, r.in + n, 4 * r.w, out->data(), 4 * r.w, r.w, r.h);
  };
}

// An ARGB image followed by a block of `extra` bytes for the operation.
Op WithBlock(int extra,
             std::function<int(const Request&, const uint8_t*, uint8_t*)> f) {
  return [extra, f](const Request& r, Bytes* out) {
    (void)extra;
    const int n = 4 * r.w * Abs(r.h);
    out->resize(n);
    return f(r, r.in + n, out->data());
  };
}

// In-place rectangle operations over the whole image.
Op InPlace(std::function<int(const Request&, uint8_t*)> f) {
  return [f](const Request& r, Bytes* out) {
    const int n = 4 * r.w * Abs(r.h);
    // The function overwrites its image, and r.in is const, so it works on a copy that then serves
    // as the answer.
    out->assign(r.in, r.in + n);
    return f(r, out->data());
  };
}

// Maps the name sent in a request to its op. An op sizes `out` itself and returns the function's
// status; main sends `out` only when that is 0.
std::map<std::string, Op> Ops() {
  std::map<std::string, Op> ops;
  ops["I444ToARGB"] = Planar3<I444ToARGB>(1);
  ops["I422ToARGB"] = Planar3<I422ToARGB>(2);
  ops["I411ToARGB"] = Planar3<I411ToARGB>(4);
  ops["I422ToBGRA"] = Planar3<I422ToBGRA>(2);
  ops["I422ToABGR"] = Planar3<I422ToABGR>(2);
  ops["I422ToRGBA"] = Planar3<I422ToRGBA>(2);
  ops["NV12ToARGB"] = SemiPlanar<NV12ToARGB>(4);
  ops["NV21ToARGB"] = SemiPlanar<NV21ToARGB>(4);
  ops["NV12ToRGB565"] = SemiPlanar<NV12ToRGB565>(2);
  ops["NV21ToRGB565"] = SemiPlanar<NV21ToRGB565>(2);
  ops["M420ToARGB"] = [](const Request& r, Bytes* out) {
    out->resize(4 * r.w * Abs(r.h));
    // Luma and chroma rows share one buffer and one stride, so the stride is the width rounded up
    // to even: 6 for w = 5.
    return M420ToARGB(r.in, 2 * Half(r.w), out->data(), 4 * r.w, r.w, r.h);
  };
  ops["YUY2ToARGB"] = Packed422<YUY2ToARGB>(false);
  ops["UYVYToARGB"] = Packed422<UYVYToARGB>(false);
  ops["I400ToARGB"] = Single<I400ToARGB>(1, 4);
  ops["YToARGB"] = Single<YToARGB>(1, 4);
  ops["RGB565ToARGB"] = Single<RGB565ToARGB>(2, 4);
  ops["ARGB1555ToARGB"] = Single<ARGB1555ToARGB>(2, 4);
  ops["ARGB4444ToARGB"] = Single<ARGB4444ToARGB>(2, 4);
  ops["RGB24ToARGB"] = Single<RGB24ToARGB>(3, 4);
  ops["RAWToARGB"] = Single<RAWToARGB>(3, 4);

  ops["ARGBToI400"] = Single<ARGBToI400>(4, 1);
  ops["ARGBToI400Limited"] = Single<ARGBToI400Limited>(4, 1);
  ops["ARGBToJ420"] = ToPlanar3<ARGBToJ420>(2, true);
  ops["ARGBToI422"] = ToPlanar3<ARGBToI422>(2, false);
  ops["ARGBToI444"] = ToPlanar3<ARGBToI444>(1, false);
  ops["ARGBToI411"] = ToPlanar3<ARGBToI411>(4, false);
  ops["ARGBToNV12"] = ToSemiPlanar<ARGBToNV12>();
  ops["ARGBToNV21"] = ToSemiPlanar<ARGBToNV21>();
  ops["ARGBToYUY2"] = Packed422<ARGBToYUY2>(true);
  ops["ARGBToUYVY"] = Packed422<ARGBToUYVY>(true);
  ops["ARGBToRGB565"] = Single<ARGBToRGB565>(4, 2);
  ops["ARGBToARGB1555"] = Single<ARGBToARGB1555>(4, 2);
  ops["ARGBToARGB4444"] = Single<ARGBToARGB4444>(4, 2);
  ops["ARGBToRGB24"] = Single<ARGBToRGB24>(4, 3);
  ops["ARGBToRAW"] = Single<ARGBToRAW>(4, 3);
  ops["YUY2ToI422"] = [](const Request& r, Bytes* out) {
    const int h = Abs(r.h), cw = Half(r.w);
    // For w = 5, h = 2, cw is 3: 22 bytes in all, with U at 10 and V at 16, while each input row
    // takes 12.
    out->resize((r.w + 2 * cw) * h);
    uint8_t* y = out->data();
    return YUY2ToI422(r.in, 4 * cw, y, r.w, y + r.w * h, cw,
                      y + (r.w + cw) * h, cw, r.w, r.h);
  };

  ops["BGRAToARGB"] = Single<BGRAToARGB>(4, 4);
  ops["ARGBMirror"] = Single<ARGBMirror>(4, 4);
  ops["ARGBAttenuate"] = Single<ARGBAttenuate>(4, 4);
  ops["ARGBUnattenuate"] = Single<ARGBUnattenuate>(4, 4);
  ops["ARGBGrayTo"] = Single<ARGBGrayTo>(4, 4);
  ops["ARGBSepia"] = InPlace([](const Request& r, uint8_t* img) {
    return ARGBSepia(img, 4 * r.w, 0, 0, r.w, r.h);
  });
  ops["ARGBQuantize"] = InPlace([](const Request& r, uint8_t* img) {
    // p1 carries two arguments, the first in its low byte and the second above it: 8208 (0x2010)
    // passes 16 and 32.
    return ARGBQuantize(img, 4 * r.w, r.p0, r.p1 & 0xFF, r.p1 >> 8, 0, 0, r.w,
                        r.h);
  });
  ops["ARGBMultiply"] = [](const Request& r, Bytes* out) {
    out->resize(4 * r.w * Abs(r.h));
    // p0 is parsed as a signed int, so a 32-bit value with its top bit set arrives as a negative
    // number; -1 becomes 0xFFFFFFFF.
    return ARGBMultiply(r.in, 4 * r.w, out->data(), 4 * r.w, r.w, r.h,
                        static_cast<uint32_t>(r.p0));
  };
  ops["ARGBColorMatrix"] = WithBlock(16, [](const Request& r, const uint8_t* m,
                                            uint8_t* dst) {
    return ARGBColorMatrix(r.in, 4 * r.w, dst, 4 * r.w,
                           reinterpret_cast<const int8_t*>(m), r.w, r.h);
  });
  ops["ARGBColorTable"] = [](const Request& r, Bytes* out) {
    const int n = 4 * r.w * Abs(r.h);
    // The image is edited in place in `out`, while the table is read from the request, straight
    // after the image.
    out->assign(r.in, r.in + n);
    return ARGBColorTable(out->data(), 4 * r.w, r.in + n, 0, 0, r.w, r.h);
  };
  ops["ARGBLumaColorTable"] = WithBlock(32768, [](const Request& r,
                                                  const uint8_t* t,
                                                  uint8_t* dst) {
    return ARGBLumaColorTable(r.in, 4 * r.w, dst, 4 * r.w, t, r.w, r.h);
  });
  ops["ARGBPolynomial"] = WithBlock(64, [](const Request& r, const uint8_t* p,
                                           uint8_t* dst) {
    float poly[16];
    // Copied rather than cast, because reading the byte buffer through a float pointer would break
    // the aliasing rules. The sender must use this machine's float layout.
    std::memcpy(poly, p, sizeof(poly));
    return ARGBPolynomial(r.in, 4 * r.w, dst, 4 * r.w, poly, r.w, r.h);
  });
  ops["ARGBBlend"] = TwoImages<ARGBBlend>();
  ops["ARGBAddImages"] = TwoImages<ARGBAddImages>();
  ops["ARGBSubtractImages"] = TwoImages<ARGBSubtractImages>();
  ops["ARGBMultiplyImages"] = TwoImages<ARGBMultiplyImages>();
  ops["ARGBInterpolate"] = [](const Request& r, Bytes* out) {
    const int n = 4 * r.w * Abs(r.h);
    out->resize(n);
    return ARGBInterpolate(r.in, 4 * r.w, r.in + n, 4 * r.w, out->data(),
                           4 * r.w, r.w, r.h, r.p0);
  };
  ops["ARGBBlur"] = [](const Request& r, Bytes* out) {
    out->resize(4 * r.w * Abs(r.h));
    // Scratch rows for the blur, 2 * p0 + 2 of them, each 4 * w values. The stride passed below
    // counts int32_t elements, not bytes: w = 10 and p0 = 2 give 6 rows of 40.
    std::vector<int32_t> ring(static_cast<size_t>(4 * r.w) * (2 * r.p0 + 2));
    return ARGBBlur(r.in, 4 * r.w, out->data(), 4 * r.w, ring.data(), 4 * r.w,
                    r.w, r.h, r.p0);
  };
  ops["ARGBSobel"] = Single<ARGBSobel>(4, 4);
  ops["ARGBSobelXY"] = Single<ARGBSobelXY>(4, 4);
  ops["ARGBSobelToPlane"] = Single<ARGBSobelToPlane>(4, 1);
  return ops;
}

}  // namespace
}  // namespace yuv

int main() {
  // The model states the portable formulas; where a vector tier rounds
  // differently, yuv_test bounds the difference against this tier.
  yuv::RestrictCpuFlags(0);
  const auto ops = yuv::Ops();
  char line[256];
  // fgets stops right after the newline, so the fread below starts at the first payload byte.
  while (std::fgets(line, sizeof(line), stdin)) {
    char name[64];
    int w = 0, h = 0, p0 = 0, p1 = 0;
    long nbytes = 0;
    // %63s leaves room for the terminator in name[64]. A header that does not parse ends the run,
    // since without nbytes the start of the next request is unknown.
    if (std::sscanf(line, "%63s %d %d %d %d %ld", name, &w, &h, &p0, &p1,
                    &nbytes) != 6 ||
        nbytes < 0) {
      return 2;
    }
    // The extra byte keeps the vector non-empty, so in.data() points at real storage even when
    // nbytes is 0.
    std::vector<uint8_t> in(static_cast<size_t>(nbytes) + 1);
    if (nbytes && std::fread(in.data(), 1, nbytes, stdin) != static_cast<size_t>(nbytes))
      return 2;
    std::vector<uint8_t> out;
    // The payload has been read by now, so an unknown op can be answered with -1 and the stream
    // still stands at the next header.
    const auto it = ops.find(name);
    const int result =
        it == ops.end() ? -1 : it->second({w, h, p0, p1, in.data()}, &out);
    if (result != 0) {
      std::printf("-1\n");
    } else {
      std::printf("%zu\n", out.size());
      std::fwrite(out.data(), 1, out.size(), stdout);
    }
    // Stdout to a pipe is block buffered; without the flush, a caller waiting for this answer
    // before sending its next request would hang.
    std::fflush(stdout);
  }
  return 0;
}
