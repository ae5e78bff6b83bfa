// Stages of laid-out cascades for a row of windows at once. The first stage
// of a rectangle cascade: the integer stage sum of windows whose tables
// start stepA entries apart. The kernels give each window exactly what the
// one-window sum gives (32-bit products and sums that wrap, the bin of the
// top byte clamped to 0 .. 15, the shifted codes): the portable loop, and on
// processors with AVX2 eight windows side by side (its own file, compiled
// for AVX2 alone and chosen at run time). A quad stage for chosen windows of
// a row: whether it rejects each, as the one-window form decides.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_ROWSTAGE_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_ROWSTAGE_H_

#include "Kernel/common/src/Basic/types.h"

namespace vlf_internal {

// One weighted integral-table entry of an atom: the offset from the
// window's top-left entry and the corner weight times the arg weight.
struct PreparedCorner {
  int32 offset;
  uint32 weight;
};

// A rectangle atom: its corners, arg offset and shifted bin codes. The
// corners come in fours, the boxes of its pattern: top left, top right,
// bottom left, bottom right weighing w, -w, -w, w (w the box's weight times
// the arg weight), so that the kernels take one product per box.
struct PreparedRectAtom {
  int32 firstCorner;
  int32 corners;
  uint32 argOffset;
  int32 code[16];
};

// A quad atom: its box of 4 x 4 cells (the table offsets of the box's
// corners, their rows and columns), the weighted corners of the cell grid,
// the box's pixel count and variance floor, the argument's offset and
// weight, the bin thresholds (thr[15] is padding) and the bins'
// activities.
struct PreparedQuadAtom {
  int32 box[4];
  int32 boxRow[2];
  int32 boxCol[2];
  int32 firstCorner;
  int32 corners;
  float n;
  float floor;
  float argOffset;
  float argWeight;
  uint8 thr[16];
  float act[16];
};

// The activity of one quad atom of the window whose tables start at sumA
// and sqrA: the weighted grid sum over the box's deviation (0 where the
// box's variance is not above the floor), binned.
float quadAtomActivityAt(const PreparedQuadAtom& atomA, const PreparedCorner* cornersA, const uint32* sumA,
                         const uint32* sqrA);

// A quad stage's plan for quadStageRejects, from its atoms' bins alone (so
// worked out once per stage, whatever the table pitch): bounded where the
// stage has 2 .. 16 atoms and every bin's activity is finite; then each
// atom's least and most activity and the atoms' order, widest spread first.
struct QuadStagePlan {
  int32 atoms = 0;
  bool bounded = false;
  float low[16];
  float high[16];
  int32 order[16];
};
void planQuadStage(const PreparedQuadAtom* atomsA, int32 atomCountA, QuadStagePlan& planA);

// Whether a quad stage rejects listed windows of a row: for k < countA,
// window windowA[ k ] (its tables at sumA and sqrA plus windowA[ k ] *
// stepA), entering with activity startA[ k ], gets rejectA[ k ] 1 where its
// activity after atomsA[ 0 .. atomCountA - 1 ] (added one by one, as the
// cascade adds them) is below thrA, else 0. Where every bin's activity is
// finite, the atoms whose bins spread widest run first and, from the
// second atom on, a window is decided as soon as the atoms not yet run, at
// their least and their most, cannot change the answer (a float sum never
// falls as a term grows, in every rounding mode): the answer is always the
// full sum's.
void quadStageRejects(const PreparedQuadAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                      const uint32* sumA, const uint32* sqrA, int32 stepA, const int32* windowA, const float* startA,
                      int32 countA, float thrA, uint8* rejectA);
// The same with the stage's plan (planQuadStage of atomsA, atomCountA).
void quadStageRejects(const QuadStagePlan& planA, const PreparedQuadAtom* atomsA, const PreparedCorner* cornersA,
                      const uint32* sumA, const uint32* sqrA, int32 stepA, const int32* windowA, const float* startA,
                      int32 countA, float thrA, uint8* rejectA);

// activityA[ q ] = quadAtomActivityAt( atomA, cornersA, sumA + atA[ q ],
// sqrA + atA[ q ] ) for q < countA: windows side by side, two at a time
// (SSE2) or, where the processor has AVX2, four at a time (its own file).
void quadAtomActivities(const PreparedQuadAtom& atomA, const PreparedCorner* cornersA, const uint32* sumA,
                        const uint32* sqrA, const int64* atA, int32 countA, float* activityA);
void quadAtomActivitiesPortable(const PreparedQuadAtom& atomA, const PreparedCorner* cornersA, const uint32* sumA,
                                const uint32* sqrA, const int64* atA, int32 countA, float* activityA);
void quadAtomActivitiesAvx2(const PreparedQuadAtom& atomA, const PreparedCorner* cornersA, const uint32* sumA,
                            const uint32* sqrA, const int64* atA, int32 countA, float* activityA);

// The windows i < countA whose okA[ i ] is set and whose first stage sum
// sumA[ i ] is at least firstPassA, in order: their indices in listedA and
// sums in listedSumA; returns how many. Both need room for countA + 7
// entries: the vector kernel stores groups of eight.
int32 listPassing(const int32* sumA, const uint8* okA, int32 countA, int64 firstPassA, int32* listedA,
                  int32* listedSumA);
int32 listPassingPortable(const int32* sumA, const uint8* okA, int32 countA, int64 firstPassA, int32* listedA,
                          int32* listedSumA);
int32 listPassingAvx2(const int32* sumA, const uint8* okA, int32 countA, int64 firstPassA, int32* listedA,
                      int32* listedSumA);

// A window's variance test and inverse deviation from its corner entries
// (sumA and sqrA; widthA entries across, heightPitchA = height x pitch
// down): true where the variance (float, from the 32-bit corner sums that
// wrap, times invAreaA) is above minVarianceA, with invDevA = 1 / its root
// (rounded once from double); otherwise false and invDevA untouched.
bool windowInvDevAt(const uint32* sumA, const uint32* sqrA, int64 widthA, int64 heightPitchA, float invAreaA,
                    float minVarianceA, float& invDevA);
// The same for countA windows of a row, stepA entries apart: okA[ i ] the
// test, invDevA[ i ] the inverse deviation (0 where the test fails) and
// scaleA[ i ] the rectangle features' normaliser of it (0 where it fails).
void rowInvDev(const uint32* sumA, const uint32* sqrA, int64 widthA, int64 heightPitchA, float invAreaA,
               float minVarianceA, int32 stepA, int32 countA, uint8* okA, float* invDevA, int32* scaleA);
void rowInvDevPortable(const uint32* sumA, const uint32* sqrA, int64 widthA, int64 heightPitchA, float invAreaA,
                       float minVarianceA, int32 stepA, int32 countA, uint8* okA, float* invDevA, int32* scaleA);
void rowInvDevAvx2(const uint32* sumA, const uint32* sqrA, int64 widthA, int64 heightPitchA, float invAreaA,
                   float minVarianceA, int32 stepA, int32 countA, uint8* okA, float* invDevA, int32* scaleA);
// Sixteen windows side by side where the processor has AVX-512 (its own
// file); rows shorter than sixteen go to the AVX2 kernel.
void rowInvDevAvx512(const uint32* sumA, const uint32* sqrA, int64 widthA, int64 heightPitchA, float invAreaA,
                     float minVarianceA, int32 stepA, int32 countA, uint8* okA, float* invDevA, int32* scaleA);

// The stage sum of one window: atomsA[ 0 .. atomCountA - 1 ] at tableA
// with the normaliser scaleA.
inline int32 rectStageSumAt(const PreparedRectAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                            const uint32* tableA, int32 scaleA) {
  const uint32 scale = static_cast<uint32>(scaleA);
  uint32 total = 0;
  for (int32 i = 0; i < atomCountA; ++i) {
    const PreparedRectAtom& a = atomsA[i];
    const PreparedCorner* c = cornersA + a.firstCorner;
    uint32 response = 0;
    for (int32 k = 0; k + 3 < a.corners; k += 4) {
      response += c[k].weight * (tableA[c[k].offset] - tableA[c[k + 1].offset] - tableA[c[k + 2].offset] +
                                 tableA[c[k + 3].offset]);
    }
    int32 bin = static_cast<int32>(response * scale + a.argOffset) >> 24;
    bin = bin < 0 ? 0 : (bin > 15 ? 15 : bin);
    total += static_cast<uint32>(a.code[bin]);
  }
  return static_cast<int32>(total);
}

// rectStageSumAt( atomsA, atomCountA, cornersA, tableA, 0 ): the sum of
// every window whose normaliser is 0 (its variance test failed), which
// reads no table entry. Out of line, so that the vector files call the
// portable code.
int32 rectStageFlatSum(const PreparedRectAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                       const uint32* tableA);

// sumA[ i ] = rectStageSumAt( ..., tableA + i * stepA, scaleA[ i ] ) for
// i < countA (stepA >= 1), by the fastest kernel the processor runs.
// With stepA 2 the vector kernels load entries in pairs, so they read the
// entry one past each corner of the last window: the tables must hold it
// (the scan keeps half a step of margin to the right, so they do). The
// same holds for rowInvDev.
void rectStageRow(const PreparedRectAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                  const uint32* tableA, int32 stepA, int32 countA, const int32* scaleA, int32* sumA);

// The kernels themselves (the AVX2 one only where the processor has AVX2).
void rectStageRowPortable(const PreparedRectAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                          const uint32* tableA, int32 stepA, int32 countA, const int32* scaleA, int32* sumA);
void rectStageRowAvx2(const PreparedRectAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                      const uint32* tableA, int32 stepA, int32 countA, const int32* scaleA, int32* sumA);
// Sixteen windows side by side where the processor has AVX-512 (its own
// file); rows shorter than sixteen go to the AVX2 kernel.
void rectStageRowAvx512(const PreparedRectAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                        const uint32* tableA, int32 stepA, int32 countA, const int32* scaleA, int32* sumA);
bool rowStageHasAvx2();
bool rowStageHasAvx512();

// Tables split by column parity: each row keeps its pitch, its entries of
// even columns first ((pitch + 1) / 2 of them), then those of odd columns.
// A row of windows two columns apart then reads, per corner, entries one
// apart: the row kernels take it at step 1, with plain loads (no entries
// picked out of pairs) and the corners' offsets for the split layout
// (splitOffset). The same numbers, only placed elsewhere. The place of
// column colA (0 <= colA < pitchA) within its split row:
inline int32 splitColumn(int32 colA, int32 pitchA) { return (colA & 1) * ((pitchA + 1) / 2) + (colA >> 1); }
// A row of windows two columns apart on a split sum table: the entries of
// the first window's top-left corner row, from the column pair of the
// window's column on (column x's pair at x / 2), the pitch and the parity
// of the window's column.
struct SplitRow {
  const uint32* sum = nullptr;
  int32 pitch = 0;
  int32 parity = 0;
};
// The split offset of the corner rowA rows down and colA columns right of
// the window's top-left corner (colA >= 0, parityA + colA < pitchA) from
// SplitRow's entries: window k of the row finds it k entries further on.
inline int64 splitOffset(int32 rowA, int32 colA, int32 pitchA, int32 parityA) {
  return static_cast<int64>(rowA) * pitchA + splitColumn(parityA + colA, pitchA);
}

// For the vector row kernels: fnA.template operator()< kStep >() with
// kStep 1 or 2 for those window steps and 0 for any other, so that the
// step's branch stays out of the kernels' loops.
template <class Fn>
inline void byStep(int32 stepA, Fn&& fnA) {
  if (stepA == 1) {
    fnA.template operator()<1>();
  } else if (stepA == 2) {
    fnA.template operator()<2>();
  } else {
    fnA.template operator()<0>();
  }
}

// groupA( i ) for the windows from i on, kWidth at a time; a short rest
// again as the last group (overlapping, the same answers), or through
// restA( i ) when the row is shorter than kWidth.
template <int kWidth, class Group, class Rest>
inline void byGroups(int32 countA, Group&& groupA, Rest&& restA) {
  int32 i = 0;
  for (; i + kWidth <= countA; i += kWidth) groupA(i);
  if (i == countA) return;
  if (countA >= kWidth) {
    groupA(countA - kWidth);
    return;
  }
  restA(i);
}

}  // namespace vlf_internal

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_ROWSTAGE_H_
