// Every whole-image function against itself on a plain layout: any width (1
// to 130 and 1001), any alignment of the planes (0 to 15 bytes), padded and
// contiguous strides, and negative heights must give the bytes of a call on
// contiguous aligned planes (turned upside down as the function's walk
// says), must write nothing outside the rows, and must not depend on the
// processor tier where the tiers are documented to agree.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "yuv/argb_filters.h"
#include "yuv/argb_functions.h"
#include "yuv/convert_argb.h"
#include "yuv/convert_from_argb.h"
#include "yuv/cpu_id.h"
#include "yuv/planar_functions.h"

namespace yuv {
namespace {

// Gives the size of one plane as functions of the image size: row_bytes turns a width in pixels
// into the bytes of a plane row, rows turns an image height into the plane's row count.
// PlaneBuffer allocates from it, RandomInputs fills from it and Expected flips by it, so a wrong
// shape in a case upsets all three. Plain function pointers let the shapes below be constexpr.
struct Shape {
  int (*row_bytes)(int width);
  int (*rows)(int height);
};

int Bytes1(int w) { return w; }
int Bytes2(int w) { return 2 * w; }
int Bytes3(int w) { return 3 * w; }
int Bytes4(int w) { return 4 * w; }
// Rounds up, because an odd last column still needs a chroma sample: width 5 gives 3, and plain w
// / 2 would leave the row one byte short.
int Half(int w) { return (w + 1) / 2; }
// One sample for four columns, again rounded up: width 5 gives 2, width 4 gives 1.
int Quarter(int w) { return (w + 3) / 4; }
// Two interleaved chroma bytes for each started pair of columns: width 5 gives 6, one more than
// the width.
int Pairs(int w) { return 2 * ((w + 1) / 2); }
// Packed 4:2:2 keeps two pixels in four bytes, and an odd width still takes a whole group: width 5
// gives 12 bytes, not 10.
int Groups(int w) { return 4 * ((w + 1) / 2); }
int AllRows(int h) { return h; }
int HalfRows(int h) { return (h + 1) / 2; }
// Each group is two luma rows followed by one chroma row, so height 3 needs two groups and gives 6
// rows.
int M420Rows(int h) { return 3 * ((h + 1) / 2); }  // whole groups

constexpr Shape kY{Bytes1, AllRows};
constexpr Shape k16{Bytes2, AllRows};
constexpr Shape k24{Bytes3, AllRows};
constexpr Shape kArgb{Bytes4, AllRows};
constexpr Shape kHalf{Half, AllRows};
constexpr Shape kQuarter{Quarter, AllRows};
// Halves columns and rows, whereas kHalf halves the columns only. An image of 5 by 3 has 3 by 2
// bytes here and 3 by 3 in kHalf.
constexpr Shape kHalf420{Half, HalfRows};
constexpr Shape kPairs420{Pairs, HalfRows};
constexpr Shape kPacked422{Groups, AllRows};
constexpr Shape kM420{Pairs, M420Rows};  // chroma rows hold whole pairs

// Pointers and strides in parallel: p[i] and s[i] belong to the i-th Shape of the case's inputs or
// outputs. Nothing is owned here; the memory belongs to the PlaneBuffers, which must outlive the
// call.
struct Planes {
  std::vector<uint8_t*> p;
  std::vector<int> s;
};

using Call = std::function<int(const Planes& in, const Planes& out, int w,
                               int h)>;

// Which side a function goes through from the last row up when the height is negative; kNone cases
// are not run with a flipped layout. The two walks differ once rows are taken in pairs: at height
// 3, a reversed source puts rows 2 and 1 into the first chroma row, while a reversed destination
// still pairs rows 0 and 1 and only stores the result lower down.
enum class Walk { kSource, kDestination, kNone };

// One function under test, with all that the three tests need to build its planes and judge its
// result. The order of inputs and outputs fixes the indices that the call uses. The cases are
// aggregates, so the trailing values in AllCases are positional: in_place, min_width,
// tiers_may_differ, checks. A field inserted among them would silently shift the meaning of those
// lists.
struct FunctionCase {
  const char* name;
  std::vector<Shape> inputs;
  std::vector<Shape> outputs;
  Walk walk;
  // Returns 0 on success; RunCase takes any other value as a failure.
  Call call;
  bool in_place = false;  // the output starts as a copy of input 0 (never walked)
  // Layouts narrower than this must make the call fail, and the layout test asserts exactly that.
  int min_width = 1;
  bool tiers_may_differ = false;  // a vector tier is documented to differ
  bool checks = true;  // returns -1 for null planes and empty sizes
};

// Test logs name the function, not the bytes of the case.
void PrintTo(const FunctionCase& c, std::ostream* os) { *os << c.name; }

const float kPolynomial[16] = {2.f,   -1.f,  0.f,   10.f,  1.2f,   0.9f,
                               1.f,   0.5f,  0.001f, 0.f,  -0.002f, 0.001f,
                               0.f,   1e-5f, 0.f,   0.f};
const int8_t kMatrix[16] = {40, 10, 10, 0, 10, 40, 10, 0,
                            10, 10, 40, 0, 0,  0,  0,  64};
// Each group of four indices swaps the two byte pairs of one pixel: 2, 3, 0, 1 for the first, then
// the same with 4 added for the next, up to 14, 15, 12, 13. The alignment permits an aligned
// vector load of the whole table.
alignas(16) const uint8_t kOddShuffler[16] = {2, 3, 0, 1, 6, 7, 4, 5,
                                              10, 11, 8, 9, 14, 15, 12, 13};

// The fixed seed makes the table the same on each run, as the standard fixes the output of
// mt19937; each entry is the low byte of one draw.
std::vector<uint8_t> MakeTable(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> t(n);
  for (auto& b : t) b = static_cast<uint8_t>(rng());
  return t;
}
const std::vector<uint8_t> kColorTable = MakeTable(1024, 5);
const std::vector<uint8_t> kLumaTable = MakeTable(32768, 6);

// Expands to two arguments, pointer then stride, so IN(1) becomes in.p[1], in.s[1]. It only fits
// inside an argument list, and the lambdas must name their parameters in and out.
#define IN(i) in.p[i], in.s[i]
#define OUT(i) out.p[i], out.s[i]

// Builds the table that the suite is instantiated from. To add a function, give its shapes in the
// order the lambda indexes them, the side it walks on a negative height, and the trailing flags
// only where they differ from the defaults. The walk matters even when both sides have the same
// shape, since the bad-argument test uses it to pick the strides it spoils.
std::vector<FunctionCase> AllCases() {
  std::vector<FunctionCase> c;
  // Conversions to packed pixels.
  c.push_back({"UYVYToARGB", {kPacked422}, {kArgb}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return UYVYToARGB(IN(0), OUT(0), w, h); }});
  c.push_back({"YUY2ToARGB", {kPacked422}, {kArgb}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return YUY2ToARGB(IN(0), OUT(0), w, h); }});
  c.push_back({"NV12ToARGB", {kY, kPairs420}, {kArgb}, Walk::kDestination,
               [](auto& in, auto& out, int w, int h) { return NV12ToARGB(IN(0), IN(1), OUT(0), w, h); }});
  c.push_back({"NV21ToARGB", {kY, kPairs420}, {kArgb}, Walk::kDestination,
               [](auto& in, auto& out, int w, int h) { return NV21ToARGB(IN(0), IN(1), OUT(0), w, h); }});
  // The walk must be the destination's here: turning an M420 input over row by row would move
  // chroma rows into luma places, so only the output can be flipped to get the expected bytes.
  c.push_back({"M420ToARGB", {kM420}, {kArgb}, Walk::kDestination,
               [](auto& in, auto& out, int w, int h) { return M420ToARGB(IN(0), OUT(0), w, h); }});
  c.push_back({"I444ToARGB", {kY, kY, kY}, {kArgb}, Walk::kDestination,
               [](auto& in, auto& out, int w, int h) { return I444ToARGB(IN(0), IN(1), IN(2), OUT(0), w, h); }});
  c.push_back({"I422ToARGB", {kY, kHalf, kHalf}, {kArgb}, Walk::kDestination,
               [](auto& in, auto& out, int w, int h) { return I422ToARGB(IN(0), IN(1), IN(2), OUT(0), w, h); }});
  c.push_back({"I411ToARGB", {kY, kQuarter, kQuarter}, {kArgb}, Walk::kDestination,
               [](auto& in, auto& out, int w, int h) { return I411ToARGB(IN(0), IN(1), IN(2), OUT(0), w, h); }});
  c.push_back({"I422ToBGRA", {kY, kHalf, kHalf}, {kArgb}, Walk::kDestination,
               [](auto& in, auto& out, int w, int h) { return I422ToBGRA(IN(0), IN(1), IN(2), OUT(0), w, h); }});
  c.push_back({"I422ToABGR", {kY, kHalf, kHalf}, {kArgb}, Walk::kDestination,
               [](auto& in, auto& out, int w, int h) { return I422ToABGR(IN(0), IN(1), IN(2), OUT(0), w, h); }});
  c.push_back({"I422ToRGBA", {kY, kHalf, kHalf}, {kArgb}, Walk::kDestination,
               [](auto& in, auto& out, int w, int h) { return I422ToRGBA(IN(0), IN(1), IN(2), OUT(0), w, h); }});
  c.push_back({"I400ToARGB", {kY}, {kArgb}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return I400ToARGB(IN(0), OUT(0), w, h); }});
  // Has the shapes of I400ToARGB but the other walk. Flipping full-height input or output rows
  // gives the same picture for such a row-by-row conversion, yet the stride set to INT_MIN in the
  // bad-argument test is the output's here and the input's there.
  c.push_back({"YToARGB", {kY}, {kArgb}, Walk::kDestination,
               [](auto& in, auto& out, int w, int h) { return YToARGB(IN(0), OUT(0), w, h); }});
  c.push_back({"RGB565ToARGB", {k16}, {kArgb}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return RGB565ToARGB(IN(0), OUT(0), w, h); }});
  c.push_back({"ARGB1555ToARGB", {k16}, {kArgb}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGB1555ToARGB(IN(0), OUT(0), w, h); }});
  c.push_back({"ARGB4444ToARGB", {k16}, {kArgb}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGB4444ToARGB(IN(0), OUT(0), w, h); }});
  c.push_back({"RGB24ToARGB", {k24}, {kArgb}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return RGB24ToARGB(IN(0), OUT(0), w, h); }});
  c.push_back({"RAWToARGB", {k24}, {kArgb}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return RAWToARGB(IN(0), OUT(0), w, h); }});
  c.push_back({"NV12ToRGB565", {kY, kPairs420}, {k16}, Walk::kDestination,
               [](auto& in, auto& out, int w, int h) { return NV12ToRGB565(IN(0), IN(1), OUT(0), w, h); }});
  c.push_back({"NV21ToRGB565", {kY, kPairs420}, {k16}, Walk::kDestination,
               [](auto& in, auto& out, int w, int h) { return NV21ToRGB565(IN(0), IN(1), OUT(0), w, h); }});

  // Conversions from packed pixels.
  c.push_back({"ARGBToI400", {kArgb}, {kY}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBToI400(IN(0), OUT(0), w, h); }});
  // The final true marks tiers that may round differently: the layout test then stays on the
  // portable tier, and the tier comparison is skipped.
  c.push_back({"ARGBToI400Limited", {kArgb}, {kY}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBToI400Limited(IN(0), OUT(0), w, h); },
               false, 1, true});
  c.push_back({"ARGBToJ420", {kArgb}, {kY, kHalf420, kHalf420}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBToJ420(IN(0), OUT(0), OUT(1), OUT(2), w, h); },
               false, 1, true});
  c.push_back({"ARGBToI422", {kArgb}, {kY, kHalf, kHalf}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBToI422(IN(0), OUT(0), OUT(1), OUT(2), w, h); },
               false, 1, true});
  c.push_back({"ARGBToI444", {kArgb}, {kY, kY, kY}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBToI444(IN(0), OUT(0), OUT(1), OUT(2), w, h); },
               false, 1, true});
  c.push_back({"ARGBToI411", {kArgb}, {kY, kQuarter, kQuarter}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBToI411(IN(0), OUT(0), OUT(1), OUT(2), w, h); },
               false, 1, true});
  c.push_back({"ARGBToNV12", {kArgb}, {kY, kPairs420}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBToNV12(IN(0), OUT(0), OUT(1), w, h); },
               false, 1, true});
  c.push_back({"ARGBToNV21", {kArgb}, {kY, kPairs420}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBToNV21(IN(0), OUT(0), OUT(1), w, h); },
               false, 1, true});
  c.push_back({"ARGBToYUY2", {kArgb}, {kPacked422}, Walk::kDestination,
               [](auto& in, auto& out, int w, int h) { return ARGBToYUY2(IN(0), OUT(0), w, h); },
               false, 1, true});
  c.push_back({"ARGBToUYVY", {kArgb}, {kPacked422}, Walk::kDestination,
               [](auto& in, auto& out, int w, int h) { return ARGBToUYVY(IN(0), OUT(0), w, h); },
               false, 1, true});
  c.push_back({"ARGBToRGB565", {kArgb}, {k16}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBToRGB565(IN(0), OUT(0), w, h); }});
  c.push_back({"ARGBToARGB1555", {kArgb}, {k16}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBToARGB1555(IN(0), OUT(0), w, h); }});
  c.push_back({"ARGBToARGB4444", {kArgb}, {k16}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBToARGB4444(IN(0), OUT(0), w, h); }});
  c.push_back({"ARGBToRGB24", {kArgb}, {k24}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBToRGB24(IN(0), OUT(0), w, h); }});
  c.push_back({"ARGBToRAW", {kArgb}, {k24}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBToRAW(IN(0), OUT(0), w, h); }});
  c.push_back({"UYVYToI422", {kPacked422}, {kY, kHalf, kHalf}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return UYVYToI422(IN(0), OUT(0), OUT(1), OUT(2), w, h); }});
  c.push_back({"YUY2ToI422", {kPacked422}, {kY, kHalf, kHalf}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return YUY2ToI422(IN(0), OUT(0), OUT(1), OUT(2), w, h); }});

  // Copies, shuffles, mirrors and fills.
  c.push_back({"CopyPlane", {kY}, {kY}, Walk::kNone,
               [](auto& in, auto& out, int w, int h) { CopyPlane(IN(0), OUT(0), w, h); return 0; },
               false, 1, false, false});
  c.push_back({"ARGBCopy", {kArgb}, {kArgb}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBCopy(IN(0), OUT(0), w, h); }});
  c.push_back({"I400Copy", {kY}, {kY}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return I400Copy(IN(0), OUT(0), w, h); }});
  c.push_back({"I444Copy", {kY, kY, kY}, {kY, kY, kY}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return I444Copy(IN(0), IN(1), IN(2), OUT(0), OUT(1), OUT(2), w, h); }});
  c.push_back({"I422Copy", {kY, kHalf, kHalf}, {kY, kHalf, kHalf}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return I422Copy(IN(0), IN(1), IN(2), OUT(0), OUT(1), OUT(2), w, h); }});
  c.push_back({"ARGBShuffle", {kArgb}, {kArgb}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBShuffle(IN(0), OUT(0), kOddShuffler, w, h); }});
  c.push_back({"BGRAToARGB", {kArgb}, {kArgb}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return BGRAToARGB(IN(0), OUT(0), w, h); }});
  c.push_back({"ARGBMirror", {kArgb}, {kArgb}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBMirror(IN(0), OUT(0), w, h); }});
  c.push_back({"I400Mirror", {kY}, {kY}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return I400Mirror(IN(0), OUT(0), w, h); }});
  c.push_back({"I420Mirror", {kY, kHalf420, kHalf420}, {kY, kHalf420, kHalf420}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return I420Mirror(IN(0), IN(1), IN(2), OUT(0), OUT(1), OUT(2), w, h); }});
  // Has no input planes, so the loops over inputs run zero times and the test compares only what
  // the fill leaves in the output rows.
  c.push_back({"ARGBRect", {}, {kArgb}, Walk::kNone,
               [](auto&, auto& out, int w, int h) { return ARGBRect(OUT(0), 0, 0, w, h, 0x80C0FF10u); }});
  c.push_back({"SetPlane", {}, {kY}, Walk::kNone,
               [](auto&, auto& out, int w, int h) { SetPlane(OUT(0), w, h, 0x37); return 0; },
               false, 1, false, false});
  // Input 0 is only the starting content of the output, and the function reads input 1. Output
  // bytes that the function leaves alone thus come from known random data, and a negative height
  // turns over input 1 but not the seeded image.
  c.push_back({"ARGBCopyAlpha", {kArgb, kArgb}, {kArgb}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBCopyAlpha(IN(1), OUT(0), w, h); },
               true});
  c.push_back({"ARGBCopyYToAlpha", {kArgb, kY}, {kArgb}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBCopyYToAlpha(IN(1), OUT(0), w, h); },
               true});

  // Colour and alpha operations.
  c.push_back({"ARGBAttenuate", {kArgb}, {kArgb}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBAttenuate(IN(0), OUT(0), w, h); }});
  c.push_back({"ARGBUnattenuate", {kArgb}, {kArgb}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBUnattenuate(IN(0), OUT(0), w, h); },
               false, 1, true});
  c.push_back({"ARGBGrayTo", {kArgb}, {kArgb}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBGrayTo(IN(0), OUT(0), w, h); }});
  // Works on the output plane alone, which RunCase has loaded with input 0; the lambda leaves its
  // input parameter unnamed for that reason. The two zeros start the rectangle at the top left
  // corner.
  c.push_back({"ARGBGray", {kArgb}, {kArgb}, Walk::kNone,
               [](auto&, auto& out, int w, int h) { return ARGBGray(OUT(0), 0, 0, w, h); }, true});
  c.push_back({"ARGBSepia", {kArgb}, {kArgb}, Walk::kNone,
               [](auto&, auto& out, int w, int h) { return ARGBSepia(OUT(0), 0, 0, w, h); }, true});
  c.push_back({"ARGBColorMatrix", {kArgb}, {kArgb}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBColorMatrix(IN(0), OUT(0), kMatrix, w, h); }});
  c.push_back({"RGBColorMatrix", {kArgb}, {kArgb}, Walk::kNone,
               [](auto&, auto& out, int w, int h) { return RGBColorMatrix(OUT(0), kMatrix, 0, 0, w, h); }, true});
  c.push_back({"ARGBColorTable", {kArgb}, {kArgb}, Walk::kNone,
               [](auto&, auto& out, int w, int h) { return ARGBColorTable(OUT(0), kColorTable.data(), 0, 0, w, h); }, true});
  c.push_back({"ARGBColorTableWithAlpha", {kArgb}, {kArgb}, Walk::kNone,
               [](auto&, auto& out, int w, int h) { return ARGBColorTableWithAlpha(OUT(0), kColorTable.data(), 0, 0, w, h); }, true});
  // Integer division makes the scale 2730, the 16.16 fixed-point reciprocal of the 24 that follows
  // it, rounded down.
  c.push_back({"ARGBQuantize", {kArgb}, {kArgb}, Walk::kNone,
               [](auto&, auto& out, int w, int h) { return ARGBQuantize(OUT(0), 65536 / 24, 24, 8, 0, 0, w, h); }, true});
  c.push_back({"ARGBMultiply", {kArgb}, {kArgb}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBMultiply(IN(0), OUT(0), w, h, 0x80FF40C0u); }});
  c.push_back({"ARGBLumaColorTable", {kArgb}, {kArgb}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBLumaColorTable(IN(0), OUT(0), kLumaTable.data(), w, h); }});
  c.push_back({"ARGBPolynomial", {kArgb}, {kArgb}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBPolynomial(IN(0), OUT(0), kPolynomial, w, h); }});

  // Blending and two-image arithmetic.
  c.push_back({"ARGBBlend", {kArgb, kArgb}, {kArgb}, Walk::kDestination,
               [](auto& in, auto& out, int w, int h) { return ARGBBlend(IN(0), IN(1), OUT(0), w, h); },
               false, 1, true});
  c.push_back({"ARGBInterpolate", {kArgb, kArgb}, {kArgb}, Walk::kDestination,
               [](auto& in, auto& out, int w, int h) { return ARGBInterpolate(IN(0), IN(1), OUT(0), w, h, 77); },
               false, 1, true});
  c.push_back({"ARGBAddImages", {kArgb, kArgb}, {kArgb}, Walk::kDestination,
               [](auto& in, auto& out, int w, int h) { return ARGBAddImages(IN(0), IN(1), OUT(0), w, h); }});
  c.push_back({"ARGBSubtractImages", {kArgb, kArgb}, {kArgb}, Walk::kDestination,
               [](auto& in, auto& out, int w, int h) { return ARGBSubtractImages(IN(0), IN(1), OUT(0), w, h); }});
  c.push_back({"ARGBMultiplyImages", {kArgb, kArgb}, {kArgb}, Walk::kDestination,
               [](auto& in, auto& out, int w, int h) { return ARGBMultiplyImages(IN(0), IN(1), OUT(0), w, h); }});

  // Box blur and Sobel.
  c.push_back({"ARGBBlur", {kArgb}, {kArgb}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) {
                 // The bad-argument test calls this with widths 0 and -3. Without the fallback to
                 // 4, width -3 would give -12, which turns into a huge size_t and makes the vector
                 // throw before ARGBBlur could reject the width.
                 const int stride = w > 0 ? 4 * w : 4;
                 // Scratch space made afresh for each call, so no sums carry over between layouts.
                 // Width 8 gives a stride of 32 elements and 32 * 12 + 4 = 388 in all.
                 std::vector<int32_t> cumsum(static_cast<size_t>(stride) * 12 + 4);
                 return ARGBBlur(IN(0), OUT(0), cumsum.data(), stride, w, h, 5);
               },
               false, 4, true});
  c.push_back({"ARGBSobel", {kArgb}, {kArgb}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBSobel(IN(0), OUT(0), w, h); }});
  c.push_back({"ARGBSobelToPlane", {kArgb}, {kY}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBSobelToPlane(IN(0), OUT(0), w, h); }});
  c.push_back({"ARGBSobelXY", {kArgb}, {kArgb}, Walk::kSource,
               [](auto& in, auto& out, int w, int h) { return ARGBSobelXY(IN(0), OUT(0), w, h); }});
  return c;
}

#undef IN
#undef OUT

// Fills each buffer before use, so a byte outside the rows that no longer holds this value must
// have been written.
constexpr uint8_t kSentinel = 0xA5;
constexpr int kSlack = 64;

// One plane in its own buffer: `offset` bytes in, rows `stride` apart, slack
// around so that stray writes land on sentinels.
struct PlaneBuffer {
  // Holds the slack, the alignment gap and the rows in one block; base() finds the first row
  // inside it.
  std::vector<uint8_t> bytes;
  int offset = 0, stride = 0, row_bytes = 0, rows = 0;

  // Expects a positive height, as rows goes into the allocation size. For width 5, shape kHalf and
  // pad 3, row_bytes is 3 and stride 6. The 16 extra bytes cover the at most 15 that rounding up
  // in base() uses, so at least kSlack sentinels remain on both sides of the rows whatever address
  // the vector gets.
  PlaneBuffer(const Shape& shape, int w, int h, int offset_in, int pad)
      : offset(offset_in), row_bytes(shape.row_bytes(w)), rows(shape.rows(h)) {
    stride = row_bytes + pad;
    // Aligned base, so that `offset` is the real misalignment.
    bytes.assign(static_cast<size_t>(stride) * rows + offset + 2 * kSlack + 16,
                 kSentinel);
  }
  // Skips the front slack, rounds up to a multiple of 16 and only then adds the offset. With data
  // at 0x1008, raw is 0x1048, the aligned address 0x1050, and offset 5 gives 0x1055. Adding the
  // offset before rounding would lose the misalignment.
  uint8_t* base() {
    const uintptr_t raw = reinterpret_cast<uintptr_t>(bytes.data()) + kSlack;
    return reinterpret_cast<uint8_t*>((raw + 15) & ~uintptr_t{15}) + offset;
  }
  uint8_t* row(int y) { return base() + static_cast<ptrdiff_t>(y) * stride; }

  // Takes rows packed without padding, at least row_bytes * rows bytes of them. It copies row by
  // row, so the padding keeps its sentinels and StrayWrites still works afterwards.
  void Fill(const std::vector<uint8_t>& compact) {
    for (int y = 0; y < rows; ++y)
      std::memcpy(row(y), compact.data() + static_cast<size_t>(y) * row_bytes,
                  row_bytes);
  }
  // The inverse of Fill: drops offset and padding, so outputs of layouts with different strides
  // can be compared with a plain ==.
  std::vector<uint8_t> Compact() {
    std::vector<uint8_t> out(static_cast<size_t>(row_bytes) * rows);
    for (int y = 0; y < rows; ++y)
      std::memcpy(out.data() + static_cast<size_t>(y) * row_bytes, row(y),
                  row_bytes);
    return out;
  }
  // Counts bytes outside the rows that are no longer sentinels.
  int StrayWrites() {
    // Marks the bytes that belong to rows first; what is left is the front and back slack, the
    // alignment gap and the padding between rows. A function that writes a full vector past the
    // end of a row is therefore caught even in the middle of the image.
    std::vector<bool> inside(bytes.size(), false);
    for (int y = 0; y < rows; ++y) {
      const size_t start = static_cast<size_t>(row(y) - bytes.data());
      for (int x = 0; x < row_bytes; ++x) inside[start + x] = true;
    }
    int stray = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
      if (!inside[i] && bytes[i] != kSentinel) ++stray;
    return stray;
  }
};

// Works on packed planes only: compact must hold exactly rows * row_bytes bytes. Rows A, B, C
// become C, B, A, with the bytes inside each row in their old order.
std::vector<uint8_t> FlipRows(const std::vector<uint8_t>& compact,
                              int row_bytes, int rows) {
  std::vector<uint8_t> out(compact.size());
  for (int y = 0; y < rows; ++y)
    std::memcpy(out.data() + static_cast<size_t>(y) * row_bytes,
                compact.data() + static_cast<size_t>(rows - 1 - y) * row_bytes,
                row_bytes);
  return out;
}

// One way to place an image: width in pixels, height with its sign (negative turns the image
// over), offset as bytes past a 16-byte boundary, and pad as extra bytes after each row. Pad 0
// makes the rows contiguous.
struct Layout {
  int width, height, offset, pad;
};

// Runs the case on the given layout with the given compact inputs; returns
// the compact outputs (empty when the call failed).
std::vector<std::vector<uint8_t>> RunCase(const FunctionCase& fc,
                                      const std::vector<std::vector<uint8_t>>& inputs,
                                      const Layout& layout, int* stray) {
  // Buffers are sized by the magnitude, while the call further down receives the signed height.
  const int h = layout.height < 0 ? -layout.height : layout.height;
  std::vector<PlaneBuffer> in, out;
  Planes in_planes, out_planes;
  for (size_t i = 0; i < fc.inputs.size(); ++i) {
    // Steps the offset by 5 for each plane, so the planes of one call are misaligned differently:
    // at layout offset 14 the inputs sit at 14, 3 and 8.
    in.emplace_back(fc.inputs[i], layout.width, h, (layout.offset + 5 * i) % 16,
                    layout.pad);
  }
  for (size_t i = 0; i < fc.outputs.size(); ++i) {
    // Another step and start than for the inputs: at layout offset 4 the outputs sit at 11, 14 and
    // 1. Input i and output i never share an alignment, since their offsets differ by the odd
    // number 2 * i - 7.
    out.emplace_back(fc.outputs[i], layout.width, h,
                     (layout.offset + 3 * i + 7) % 16, layout.pad);
  }
  // Pointers are taken only now, once the vector of buffers has stopped growing.
  for (size_t i = 0; i < in.size(); ++i) {
    in[i].Fill(inputs[i]);
    in_planes.p.push_back(in[i].base());
    in_planes.s.push_back(in[i].stride);
  }
  for (size_t i = 0; i < out.size(); ++i) {
    // Fill uses the output's own row size on input 0's bytes, so an in-place case must give output
    // 0 the same shape as input 0.
    if (fc.in_place && i == 0) out[i].Fill(inputs[0]);
    out_planes.p.push_back(out[i].base());
    out_planes.s.push_back(out[i].stride);
  }
  // Each case has at least one output, so an empty result can only mean failure. *stray is not set
  // on this path, which is why callers start it at 0.
  if (fc.call(in_planes, out_planes, layout.width, layout.height) != 0) return {};
  std::vector<std::vector<uint8_t>> result;
  *stray = 0;
  for (auto& o : out) {
    result.push_back(o.Compact());
    *stray += o.StrayWrites();
  }
  return result;
}

// The same seed, width and height give the same bytes. One generator runs through the planes in
// order, so they differ from each other. The height must be the magnitude, as it sizes the planes:
// NV12 at 5 by 3 gets 15 luma bytes and 12 chroma bytes.
std::vector<std::vector<uint8_t>> RandomInputs(const FunctionCase& fc, int w,
                                               int h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::vector<uint8_t>> inputs;
  for (const Shape& s : fc.inputs) {
    std::vector<uint8_t> plane(static_cast<size_t>(s.row_bytes(w)) * s.rows(h));
    for (auto& b : plane) b = static_cast<uint8_t>(rng());
    inputs.push_back(std::move(plane));
  }
  return inputs;
}

// The expected outputs of a layout: the same call on contiguous, aligned
// planes with a positive height, turned upside down as the walk says.
std::vector<std::vector<uint8_t>> Expected(
    const FunctionCase& fc, std::vector<std::vector<uint8_t>> inputs,
    const Layout& layout) {
  const int h = layout.height < 0 ? -layout.height : layout.height;
  const bool flip = layout.height < 0;
  // Reading from the last row up equals a plain call on inputs turned over beforehand. Input 0 of
  // an in-place case is left out, because it reaches the function through the output plane and is
  // not walked.
  if (flip && fc.walk == Walk::kSource) {
    for (size_t i = fc.in_place ? 1 : 0; i < inputs.size(); ++i)
      inputs[i] = FlipRows(inputs[i], fc.inputs[i].row_bytes(layout.width),
                           fc.inputs[i].rows(h));
  }
  int stray = 0;
  // The height passed on is positive, so the reference call itself never takes the flipping path
  // under test.
  auto out = RunCase(fc, inputs, {layout.width, h, 0, 0}, &stray);
  // For a destination walk the rows are computed in normal order and only stored from the bottom
  // up, so the flip comes after the call. If the call failed, out is empty and the loop does
  // nothing.
  if (flip && fc.walk == Walk::kDestination) {
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = FlipRows(out[i], fc.outputs[i].row_bytes(layout.width),
                        fc.outputs[i].rows(h));
  }
  return out;
}

std::vector<Layout> Layouts(const FunctionCase& fc) {
  std::vector<Layout> layouts;
  const int heights[] = {1, 2, 3, 5};
  // Sweeps the widths while the other values vary with them. Width 7 gives height 5, negated to -5
  // unless the walk is kNone, with offset 7 and pad 1; width 9 gives -2, offset 9 and contiguous
  // rows. Only odd widths are flipped, so the negative heights here are -2 and -5, the positive
  // ones of walked cases 1 and 3.
  for (int w = 1; w <= 130; ++w) {
    int h = heights[w % 4];
    if (fc.walk != Walk::kNone && w % 2) h = -h;
    layouts.push_back({w, h, w % 16, (w % 3 == 0) ? 0 : (w % 7) + 1});
  }
  // Tries all 16 alignments at a few widths. Odd offsets get contiguous rows and, for walked
  // cases, height -3; even offsets get 16 bytes of padding and height 3.
  for (int w : {1, 17, 64, 1001}) {
    for (int offset = 0; offset < 16; ++offset) {
      const int h = (fc.walk != Walk::kNone && offset % 2) ? -3 : 3;
      layouts.push_back({w, h, offset, offset % 2 ? 0 : 16});
    }
  }
  return layouts;
}

// Holds no state; it only ties the three tests to the FunctionCase that GetParam returns, so each
// function appears as three separate tests.
class ImageGeometry : public ::testing::TestWithParam<FunctionCase> {};

// Keeps the portable tier for one scope, then detects the processor again.
struct PortableTierScope {
  PortableTierScope() { RestrictCpuFlags(0); }
  // Runs as well when a failed ASSERT returns from the test early, so the following tests do not
  // inherit the portable tier.
  ~PortableTierScope() { InitCpuFlags(); }
};

TEST_P(ImageGeometry, AnyLayoutGivesThePlainLayoutsBytes) {
  const FunctionCase& fc = GetParam();
  // Layouts differ in width and alignment, so they may take different tiers:
  // where tiers round differently, compare the layouts on one tier.
  std::optional<PortableTierScope> portable;
  // The optional lives until the end of the test, so both the tested call and the reference call
  // of each layout run under the same restriction.
  if (fc.tiers_may_differ) portable.emplace();
  uint32_t seed = 1;
  for (const Layout& layout : Layouts(fc)) {
    SCOPED_TRACE(::testing::Message()
                 << "width " << layout.width << " height " << layout.height
                 << " offset " << layout.offset << " pad " << layout.pad
                 << " seed " << seed);
    const int h = layout.height < 0 ? -layout.height : layout.height;
    // The trace above has already recorded the seed before this increment, so a failure message
    // names the seed that reproduces these inputs.
    const auto inputs = RandomInputs(fc, layout.width, h, seed++);
    int stray = 0;
    const auto got = RunCase(fc, inputs, layout, &stray);
    // Only ARGBBlur sets a minimum above 1, so its layouts of width 1 to 3 end here; there are no
    // outputs to compare.
    if (layout.width < fc.min_width) {
      EXPECT_TRUE(got.empty()) << "too narrow: must fail";
      continue;
    }
    // Fatal, unlike the stray check after it: without outputs the comparison below has nothing to
    // work on.
    ASSERT_FALSE(got.empty()) << "call failed";
    EXPECT_EQ(stray, 0) << "bytes written outside the rows";
    const auto expected = Expected(fc, inputs, layout);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
      ASSERT_EQ(got[i], expected[i]) << "output plane " << i;
  }
}

TEST_P(ImageGeometry, PortableTierGivesTheSameBytes) {
  const FunctionCase& fc = GetParam();
  if (fc.tiers_may_differ) GTEST_SKIP() << "a vector tier may differ here";
  // Mixes multiples of 16 with widths that leave a remainder, so both whole vector blocks and row
  // tails are compared.
  for (int w : {7, 16, 33, 64, 999}) {
    SCOPED_TRACE(w);
    const auto inputs = RandomInputs(fc, w, 3, 77 + w);
    int stray = 0;
    // Both calls use the same inputs and the same layout, so the processor tier is all that
    // changes between them. The detected tier is restored before the comparison, ahead of the next
    // width and later tests.
    InitCpuFlags();
    const auto best = RunCase(fc, inputs, {w, 3, 0, 0}, &stray);
    RestrictCpuFlags(0);
    const auto portable = RunCase(fc, inputs, {w, 3, 0, 0}, &stray);
    InitCpuFlags();
    EXPECT_EQ(best, portable);
  }
}

TEST_P(ImageGeometry, BadArgumentsFailWithoutWriting) {
  const FunctionCase& fc = GetParam();
  if (!fc.checks) GTEST_SKIP() << "trusts its arguments";
  // Width 8 is above the largest min_width in the table, which is 4, so a -1 below comes from the
  // spoiled argument and not from a narrow image.
  const int w = 8, h = 4;
  const auto inputs = RandomInputs(fc, w, h, 3);
  std::vector<PlaneBuffer> in, out;
  Planes in_planes, out_planes;
  for (const Shape& s : fc.inputs) in.emplace_back(s, w, h, 0, 0);
  for (const Shape& s : fc.outputs) out.emplace_back(s, w, h, 0, 0);
  for (size_t i = 0; i < in.size(); ++i) {
    in[i].Fill(inputs[i]);
    in_planes.p.push_back(in[i].base());
    in_planes.s.push_back(in[i].stride);
  }
  // Outputs are not seeded here, even for in-place cases, so their rows hold sentinels too.
  for (auto& o : out) {
    out_planes.p.push_back(o.base());
    out_planes.s.push_back(o.stride);
  }
  // Checks whole buffers, rows included: a rejected call must not have written even one byte where
  // output would normally go.
  auto untouched = [&] {
    for (auto& o : out)
      for (uint8_t b : o.bytes)
        if (b != kSentinel) return false;
    return true;
  };
  EXPECT_EQ(fc.call(in_planes, out_planes, 0, h), -1);
  EXPECT_EQ(fc.call(in_planes, out_planes, -3, h), -1);
  EXPECT_EQ(fc.call(in_planes, out_planes, w, 0), -1);
  // A negative height turns the image over; INT_MIN has none an int holds.
  EXPECT_EQ(fc.call(in_planes, out_planes, w, std::numeric_limits<int>::min()), -1);
  // It walks the planes of one side from their last rows by the negated
  // stride, and a stride of INT_MIN has no magnitude an int holds: each such
  // plane in turn, in a child, as the check build stops at the overflow.
  if (fc.walk != Walk::kNone) {
    const bool source = fc.walk == Walk::kSource;
    // A reference, so the spoiled stride is seen by the call below, which takes in_planes and
    // out_planes themselves.
    Planes& walked = source ? in_planes : out_planes;
    // Starts at 1 for in-place cases with a source walk: their input 0 is never passed to the
    // function, so spoiling its stride would test nothing.
    for (size_t i = source && fc.in_place ? 1 : 0; i < walked.s.size(); ++i) {
      const int kept = walked.s[i];
      walked.s[i] = std::numeric_limits<int>::min();
      // The child exits with 0 only if the call returned -1 and left the outputs alone. The
      // buffers must be examined inside the child, because its writes do not show in the parent's
      // memory. Height -h is what makes the function walk from the last row.
      EXPECT_EXIT(std::exit(fc.call(in_planes, out_planes, w, -h) == -1 && untouched() ? 0 : 1),
                  ::testing::ExitedWithCode(0), "")
          << (source ? "input " : "output ") << i << " of stride INT_MIN";
      // Put back at once, so the next round spoils one stride only and the null checks below run
      // with valid strides.
      walked.s[i] = kept;
    }
  }
  // Spoils one pointer at a time in a copy, so a function that tests only some of its outputs is
  // found out by index.
  for (size_t i = 0; i < out_planes.p.size(); ++i) {
    Planes nulled = out_planes;
    nulled.p[i] = nullptr;
    EXPECT_EQ(fc.call(in_planes, nulled, w, h), -1) << "output " << i;
  }
  // In-place operations take their image through the output plane; their
  // inputs only seed it.
  if (!fc.in_place || fc.inputs.size() > 1) {
    // ARGBCopyAlpha and ARGBCopyYToAlpha are tried with input 1 null only, ARGBGray and its like
    // with none.
    for (size_t i = fc.in_place ? 1 : 0; i < in_planes.p.size(); ++i) {
      Planes nulled = in_planes;
      nulled.p[i] = nullptr;
      EXPECT_EQ(fc.call(nulled, out_planes, w, h), -1) << "input " << i;
    }
  }
  // Covers all the calls made in this process at once, including those where one plane was null
  // and the others could have been written.
  EXPECT_TRUE(untouched());
}

// The case name becomes the end of the test name, so it must be unique in the table and consist of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(AllFunctions, ImageGeometry,
                         ::testing::ValuesIn(AllCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yuv
