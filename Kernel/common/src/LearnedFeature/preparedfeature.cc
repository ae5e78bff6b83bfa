/*
 * Runs a feature over many windows of summed tables faster than its own evaluate, by turning the
 * compact members of a sequence into flat arrays of atoms, corners and cell factors. prepare()
 * sorts the members into kinds, and a stage is laid out when it is first needed, with offsets
 * relative to a window's table pointer for one pitch. The evaluate() forms take one window through
 * the members, evaluateWindows() takes many windows stage by stage in lanes, and the row methods
 * serve the leading members along a row. current() tells whether the preparation still fits the
 * feature, and repitch() moves it to another pitch. Const methods write the shared layout and
 * scratch arrays without a lock, so concurrent callers need an object each.
 */
#include "Kernel/common/src/LearnedFeature/preparedfeature.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <typeinfo>

#include "Kernel/common/src/LearnedFeature/compactdata_internal.h"
#include "Kernel/common/src/LearnedFeature/compactquadfeature.h"
#include "Kernel/common/src/LearnedFeature/compactrectfeature.h"
#include "Kernel/common/src/LearnedFeature/compactwavefeature.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/rowstage.h"
#include "Kernel/common/src/LearnedFeature/sequence.h"

namespace vlf_internal {

namespace {

// Offsets are int32: an atom reaches at most 1275 rows below the window's
// corner, so pitches up to this bound keep them far from overflow.
const int32 kMaxPitch = 1 << 20;

// The stage layout of a compact feature: every stage run non-negative and
// inside the atoms, else false (the feature then runs by itself).
bool stageLayout(const vlf_CompactFeature& featureA, int32 atomsA, int32 runStagesA, std::vector<int32>& firstA) {
  firstA.assign(static_cast<size_t>(runStagesA > 0 ? runStagesA : 0), 0);
  int64 first = 0;
  for (int32 s = 0; s < runStagesA; ++s) {
    const int32 size = featureA.stageSizeArrE[s];
    // The running total is 64 bits wide, so adding a size cannot overflow before the comparison.
    // Sizes 3, 5, 2 with 10 atoms give the first atoms 0, 3, 8; with 9 atoms the last stage fails,
    // as 8 + 2 > 9.
    if (size < 0 || first + size > atomsA) return false;
    firstA[static_cast<size_t>(s)] = static_cast<int32>(first);
    first += size;
  }
  // Each stage that runs also needs its rejection threshold, which the cascades read without a
  // further check.
  return featureA.rejThrArrE.size() >= runStagesA;
}

// An atom's box corners (top left, top right, bottom left, bottom right)
// as table offsets for pitchA.
template <class Atom>
void boxOffsets(Atom& atomA, int32 pitchA) {
  // With pitch 100, rows 2 and 10 and columns 3 and 11 this gives 203, 211, 1003 and 1011. The
  // order fixes the signs +, -, -, + with which the box sum reads them.
  atomA.box[0] = atomA.boxRow[0] * pitchA + atomA.boxCol[0];
  atomA.box[1] = atomA.boxRow[0] * pitchA + atomA.boxCol[1];
  atomA.box[2] = atomA.boxRow[1] * pitchA + atomA.boxCol[0];
  atomA.box[3] = atomA.boxRow[1] * pitchA + atomA.boxCol[1];
}

// Waves of more columns than this run by themselves (their cell factors
// would take 2 x cols^2 floats per atom).
const int32 kMaxWaveCols = 64;

// The one-window forms of the wave atom, which the eight-lane kernel
// matches lane by lane (the quad atom's is rowstage's). The energy for the
// window at sumA, sqrA (cellsA: the cell factors); meanFactorA is the
// feature's 1 / cols^2.
float waveEnergyAt(const PreparedWaveAtom& atomA, const float* cellsA, const uint32* sumA, const uint32* sqrA,
                   float meanFactorA) {
  // layOut() sets cols to 0 for an atom whose window factors do not fit their table. Such an atom
  // has no cell factors, so it must leave here with energy 0.
  if (atomA.cols == 0) return 0.0f;
  auto box = [&](const uint32* tA) {
    // Unsigned arithmetic wraps, so the box sum is right even where the table's entries have
    // wrapped, as long as the sum itself fits 32 bits.
    return tA[atomA.box[0]] - tA[atomA.box[1]] - tA[atomA.box[2]] + tA[atomA.box[3]];
  };
  const float s = static_cast<float>(box(sumA));
  const float q = static_cast<float>(box(sqrA));
  // This is n squared times the variance, found without a division. Pixels 1, 1, 3, 3 have s = 8
  // and q = 20, so d = 20 * 4 - 64 = 16, which is 4 * 4 times the variance 1. The floor is on the
  // same scale.
  const float d = q * atomA.n - s * s;
  if (d <= atomA.floor) return 0.0f;
  // The box holds cols * cols cells, so 1 / cols^2 of its sum is the mean cell sum. Subtracting it
  // from each cell removes the window's brightness.
  const float mean = meanFactorA * s;
  const int32 cols = atomA.cols;
  const float* cell = cellsA + atomA.firstCell;
  // An atom's factors lie as cols * cols pairs followed by cols window factors. With 4 columns the
  // pairs take 32 floats and the window factors start at index 32.
  const float* gauss = cell + 2 * cols * cols;
  float sumA2 = 0.0f;
  float sumB2 = 0.0f;
  for (int32 j = 0; j < cols; ++j) {
    const uint32* upper = sumA + atomA.top + j * atomA.rowStep;
    const uint32* lower = upper + atomA.rowStep;
    float a = 0.0f;
    float b = 0.0f;
    // The difference between the lower and upper table rows is carried from cell to cell. A cell's
    // sum is the difference at its right edge minus the one at its left, so each further cell
    // costs only two table reads.
    uint32 leftDiff = lower[0] - upper[0];
    for (int32 i = 0; i < cols; ++i) {
      const int32 right = (i + 1) * atomA.colStep;
      const uint32 rightDiff = lower[right] - upper[right];
      float v = static_cast<float>(static_cast<int32>(rightDiff - leftDiff)) - mean;
      if (atomA.window != 0) v = v * gauss[i];
      a = a + cell[2 * (j * cols + i)] * v;
      b = b + cell[2 * (j * cols + i) + 1] * v;
      leftDiff = rightDiff;
    }
    // The window is separable: the column factor was applied to each cell, and the row factor is
    // applied once to the row's sums. The same cols factors serve both directions.
    if (atomA.window != 0) {
      a = a * gauss[j];
      b = b * gauss[j];
    }
    sumA2 = sumA2 + a;
    sumB2 = sumB2 + b;
  }
  // Scaling the pixels by k multiplies both the numerator and d by k squared, so apart from
  // rounding the energy does not depend on contrast. Keep the order of the float operations here,
  // since the lane kernels have to give the same results.
  return (sumA2 * sumA2 + sumB2 * sumB2) / d;
}

float waveAtomActivityAt(const PreparedWaveAtom& atomA, const float* cellsA, const uint32* sumA, const uint32* sqrA,
                         float meanFactorA) {
  const float r = waveEnergyAt(atomA, cellsA, sumA, sqrA, meanFactorA);
  return atomA.act[binOf(roundToInt32OrMin((r + atomA.argOffset) * atomA.argWeight), atomA.thr)];
}

// The argument's offset and weight, the bin thresholds (the 16th is
// padding) and the bins' activities of a quad or wave atom.
template <class DataT, class AtomT>
void takeBins(const DataT& dataA, AtomT& atomA) {
  atomA.argOffset = dataA.argOffsetE;
  atomA.argWeight = dataA.argWeightE;
  for (int32 b = 0; b < 15; ++b) atomA.thr[b] = dataA.thrArrE[b];
  atomA.thr[15] = 0;
  // 15 thresholds separate 16 bins. Activities are decoded here once, which leaves a window with
  // only a lookup.
  for (int32 b = 0; b < 16; ++b) atomA.act[b] = codeActivity(dataA.actArrE[b], dataA.actShiftE);
}

}  // namespace

// Keeps pointers to the feature and its members, so they must outlive this object or its next
// prepare(). Everything derived earlier is dropped, including the offsets banked for other
// pitches; no stage is laid out yet.
void PreparedFeature::prepare(const vlf_Feature& featureA, int32 pitchA) {
  featureE = &featureA;
  pitchE = pitchA;
  memberE.clear();
  rectE.clear();
  quadE.clear();
  waveE.clear();
  cellE.clear();
  cornerE.clear();
  cornerAtE.clear();
  splitPitchE[0].clear();
  splitPitchE[1].clear();
  bankE.clear();
  bankPitchE.clear();
  bankUsedE.clear();
  workE.reset();
  // The exact class is required, because a derived class could evaluate differently. With another
  // class, or a pitch outside 1 to kMaxPitch, nothing more is prepared and the plain evaluate()
  // forms call the feature itself.
  sequenceE = typeid(featureA) == typeid(vlf_Sequence) && pitchA > 0 && pitchA <= kMaxPitch;
  rowStageE = false;
  rowQuadE = false;
  rowWholeE = false;
  rowQuadPlannedE = false;
  if (!sequenceE) return;
  const vlf_Sequence& sequence = static_cast<const vlf_Sequence&>(featureA);
  activeSizeE = sequence.activeSize();
  sizeE = sequence.size();
  // Members past the active size do not run, and an active size beyond the member count is cut: 5
  // active of 3 members gives 3.
  runCountE = activeSizeE < sequence.size() ? activeSizeE : sequence.size();
  for (int32 i = 0; i < runCountE; ++i) {
    Member m;
    m.feature = &sequence.member(i);
    m.activeStages = m.feature->activeStages();
    m.atoms = m.feature->atoms();
    std::vector<int32> first;
    if (typeid(*m.feature) == typeid(vlf_CompactRectFeature)) {
      const auto& f = static_cast<const vlf_CompactRectFeature&>(*m.feature);
      // A rect member with more active stages than it has is left as kOther and runs through its
      // own evaluate(). The quad and wave members below cut the count instead: 5 active of 3
      // stages run as 3.
      if (f.activeStagesE <= f.stages() && stageLayout(f, f.atomArrE.size(), f.activeStagesE, first)) {
        m.kind = kRect;
        m.runStages = f.activeStagesE;
      }
    } else if (typeid(*m.feature) == typeid(vlf_CompactQuadFeature)) {
      const auto& f = static_cast<const vlf_CompactQuadFeature&>(*m.feature);
      const int32 n = f.activeStagesE < f.stages() ? f.activeStagesE : f.stages();
      if (stageLayout(f, f.atomArrE.size(), n, first)) {
        m.kind = kQuad;
        m.runStages = n;
      }
    } else if (typeid(*m.feature) == typeid(vlf_CompactWaveFeature)) {
      const auto& f = static_cast<const vlf_CompactWaveFeature&>(*m.feature);
      const int32 n = f.activeStagesE < f.stages() ? f.activeStagesE : f.stages();
      // Waves can also accept early, so they need an acceptance threshold for each stage that
      // runs, besides the rejection thresholds stageLayout() checks.
      if (f.colsE <= kMaxWaveCols && stageLayout(f, f.atomArrE.size(), n, first) && f.accThrArrE.size() >= n) {
        m.kind = kWave;
        m.runStages = n;
        m.meanFactor = f.meanFactor();
      }
    }
    if (m.kind != kOther) {
      const auto& compact = static_cast<const vlf_CompactFeature&>(*m.feature);
      // The sizes are remembered so that current() can notice a changed layout. This must come
      // before the move below, which empties first.
      for (size_t st = 0; st < first.size(); ++st) m.stageSizes.push_back(compact.stageSizeArrE[static_cast<int32>(st)]);
      m.featureFirst = std::move(first);
      // -1 stands for a stage that is not laid out yet. layOut() replaces it with the index of the
      // stage's first atom, so ensureStage() has to come before a read of stageStart.
      m.stageStart.assign(m.featureFirst.size(), -1);
    }
    memberE.push_back(std::move(m));
  }
  // The row methods take member 0 to be a rect with at least one stage. The quad shortcut also
  // needs that rect to have exactly one stage, since it starts from the activity after stage 0.
  // With a single member, the rect's stages decide the whole sequence.
  rowStageE = !memberE.empty() && memberE[0].kind == kRect && memberE[0].runStages > 0;
  rowQuadE = rowStageE && memberE[0].runStages == 1 && memberE.size() > 1 && memberE[1].kind == kQuad &&
             memberE[1].runStages > 0;
  rowWholeE = rowStageE && memberE.size() == 1;
  if (rowStageE) {
    // The stage test from activity 0 (never NaN: the sum is finite),
    // false from some sum on; bisected over int32.
    const float thr = static_cast<const vlf_CompactRectFeature&>(*memberE[0].feature).rejThrArrE[0];
    auto rejects = [&](int64 sumA) { return addStageSum(0.0f, static_cast<int32>(sumA)) < thr; };
    // Sums below lo reject and hi passes, until both meet. If sums up to 41 reject, the search
    // ends at 42. The upper end is one past INT32_MAX and means that no sum passes, which is why
    // the bounds are 64 bits wide. If even the lowest sum passes, the next line leaves nothing to
    // search.
    int64 lo = INT32_MIN, hi = static_cast<int64>(INT32_MAX) + 1;
    if (!rejects(lo)) hi = lo;
    while (lo < hi) {
      const int64 mid = lo + (hi - lo) / 2;
      if (rejects(mid)) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    firstPassE = hi;
  }
}

void PreparedFeature::boxAt(QuadAtom& atomA) const { boxOffsets(atomA, pitchE); }

// Besides the box, a wave needs the offset of its grid's top left corner and the distance between
// cell rows: cells 3 rows high at pitch 100 are 300 entries apart.
void PreparedFeature::boxAt(WaveAtom& atomA) const {
  boxOffsets(atomA, pitchE);
  atomA.top = atomA.row * pitchE + atomA.col;
  atomA.rowStep = atomA.cellRows * pitchE;
}

// Recomputes the pitch-dependent offsets from the given indexes to the end of the arrays. cornerE
// and cornerAtE run in parallel, entry k of one being the row and column of entry k of the other.
// Rect atoms refer to their corners by index only, so they need no change.
void PreparedFeature::relocateFrom(size_t cornerA, size_t quadA, size_t waveA) const {
  for (size_t k = cornerA; k < cornerE.size(); ++k) cornerE[k].offset = cornerAtE[k].row * pitchE + cornerAtE[k].col;
  for (size_t k = quadA; k < quadE.size(); ++k) boxAt(quadE[k]);
  for (size_t k = waveA; k < waveE.size(); ++k) boxAt(waveE[k]);
}

// Tells whether the preparation still matches the feature's structure: same object, same counts,
// same members and same stage sizes. Values inside the atoms are not compared, so after editing
// them in place a caller has to call prepare() again.
bool PreparedFeature::current(const vlf_Feature& featureA) const {
  if (featureE != &featureA) return false;
  if (!sequenceE) return true;
  const vlf_Sequence& sequence = static_cast<const vlf_Sequence&>(featureA);
  // Comparing the counts first keeps the member indexes below within the sequence.
  if (sequence.activeSize() != activeSizeE || sequence.size() != sizeE) return false;
  for (size_t i = 0; i < memberE.size(); ++i) {
    const vlf_Feature& member = sequence.member(static_cast<int32>(i));
    const Member& m = memberE[i];
    if (&member != m.feature || member.activeStages() != m.activeStages || member.atoms() != m.atoms) return false;
    if (m.kind == kOther) continue;
    const auto& compact = static_cast<const vlf_CompactFeature&>(member);
    // Stages may have been removed since prepare(), so the array's length is checked before its
    // entries are read.
    if (compact.stageSizeArrE.size() < static_cast<int32>(m.stageSizes.size())) return false;
    for (size_t st = 0; st < m.stageSizes.size(); ++st) {
      if (compact.stageSizeArrE[static_cast<int32>(st)] != m.stageSizes[st]) return false;
    }
  }
  return true;
}

// Switches to another pitch while keeping the layout work. With room for two banks, going from 640
// to 800 and back to 640 stashes the 640 offsets, derives those for 800, then swaps the 640 ones
// back in. Atom indexes are the same for every pitch, so stageStart stays valid.
void PreparedFeature::repitch(int32 pitchA) {
  if (!sequenceE || pitchA <= 0 || pitchA > kMaxPitch) {
    prepare(*featureE, pitchA);
    return;
  }
  if (pitchA == pitchE) return;
  // The current offsets go to a bank of their own (a free one, else the
  // longest unused), the new pitch's come from its bank when it has one.
  auto bankOf = [&](int32 pitchA2) -> size_t {
    // Returns the number of banks when there is no match. Pitch 0 marks a free bank, which cannot
    // clash with a real pitch because prepared sequences have a positive one.
    const auto at = std::find(bankPitchE.begin(), bankPitchE.end(), pitchA2);
    return static_cast<size_t>(at - bankPitchE.begin());
  };
  size_t stash = bankOf(0);
  if (stash == bankE.size() && bankE.size() < kBanks) {
    bankE.emplace_back();
    bankPitchE.push_back(0);
    bankUsedE.push_back(0);
  } else if (stash == bankE.size()) {
    // The clock value is larger at each stash, so the smallest one belongs to the bank that was
    // filled longest ago.
    stash = static_cast<size_t>(std::min_element(bankUsedE.begin(), bankUsedE.end()) - bankUsedE.begin());
  }
  Bank& s = bankE[stash];
  // The bank is relabelled before the new pitch is looked up. If the bank being reused held that
  // very pitch, the lookup then misses it and the offsets are derived again, rather than taken
  // from a bank whose content has just been replaced.
  bankPitchE[stash] = pitchE;
  bankUsedE[stash] = ++bankClockE;
  // Swapping avoids copying and keeps the vectors' memory in use. What comes back is the bank's
  // old content, which must not be used: below it is either swapped away into the emptied bank or
  // cleared.
  std::swap(s.corners, cornerE);
  std::swap(s.quads, quadE);
  std::swap(s.waves, waveE);
  pitchE = pitchA;
  const size_t kept = bankOf(pitchA);
  if (kept != bankE.size()) {
    Bank& k = bankE[kept];
    std::swap(k.corners, cornerE);
    std::swap(k.quads, quadE);
    std::swap(k.waves, waveE);
    bankPitchE[kept] = 0;
  } else {
    cornerE.clear();
    quadE.clear();
    waveE.clear();
  }
  // Atoms laid out since this pitch was left: taken from the stash (which
  // holds them all) with this pitch's offsets.
  const size_t corners = cornerE.size(), quads = quadE.size(), waves = waveE.size();
  // Atoms are only ever appended between two prepare() calls, so the kept arrays are a prefix of
  // the stashed ones. If this pitch was left at 100 corners and there are now 140, entries 100 to
  // 139 are copied and only those get new offsets.
  cornerE.insert(cornerE.end(), s.corners.begin() + static_cast<ptrdiff_t>(corners), s.corners.end());
  quadE.insert(quadE.end(), s.quads.begin() + static_cast<ptrdiff_t>(quads), s.quads.end());
  waveE.insert(waveE.end(), s.waves.begin() + static_cast<ptrdiff_t>(waves), s.waves.end());
  relocateFrom(corners, quads, waves);
}

// Appends one stage's atoms, with their corners or cell factors, to the shared arrays. The arrays
// may move in memory when they grow, so callers must take data() pointers after the stage is laid
// out, not before.
void PreparedFeature::layOut(Member& memberA, int32 stageA) const {
  const size_t s = static_cast<size_t>(stageA);
  const int32 pitch = pitchE;
  const int32 first = memberA.featureFirst[s];
  const int32 end = first + static_cast<const vlf_CompactFeature&>(*memberA.feature).stageSizeArrE[stageA];
  memberA.stageStart[s] =
      static_cast<int32>(memberA.kind == kRect ? rectE.size() : (memberA.kind == kWave ? waveE.size() : quadE.size()));
  if (memberA.kind == kRect) {
    const auto& f = static_cast<const vlf_CompactRectFeature&>(*memberA.feature);
    for (int32 i = first; i < end; ++i) {
      const vlf_CompactRectData& a = f.atomArrE[i];
      PreparedRectAtom r;
      r.firstCorner = static_cast<int32>(cornerE.size());
      r.corners = 0;
      // The pattern sum times the arg weight, in 32 bits that wrap, as
      // weighted boxes: each box's weight may carry the arg weight.
      if (a.typeE < vlf_CompactRectData::kTypes) {
        const RectBoxes& k = rectBoxes(a.typeE);
        for (int32 b = 0; b < k.count; ++b) {
          const RectBox& box = k.box[b];
          const uint32 weight = static_cast<uint32>(box.weight) * a.argWeightE;
          // Boxes are given in units of the atom's cell. With yE 4, hE 3 and box rows 1 to 3 the
          // table rows are 4 + 3 = 7 and 4 + 9 = 13.
          const int32 rows[2] = {a.yE + box.row0 * a.hE, a.yE + box.row1 * a.hE};
          const int32 cols[2] = {a.xE + box.col0 * a.wE, a.xE + box.col1 * a.wE};
          for (int32 c = 0; c < 4; ++c) {
            const int32 row = rows[c / 2], col = cols[c % 2];
            // c / 2 picks the row and c % 2 the column, so c runs top left, top right, bottom
            // left, bottom right. The first and last are added and the other two subtracted; 0u -
            // weight is the negative in wrapping 32-bit arithmetic.
            cornerE.push_back({static_cast<int32>(row * pitch + col), c == 0 || c == 3 ? weight : 0u - weight});
            cornerAtE.push_back({row, col});
          }
        }
        r.corners = 4 * k.count;
      }
      r.argOffset = static_cast<uint32>(a.argOffsetE);
      for (int32 b = 0; b < 16; ++b) r.code[b] = shiftedCode(a.actArrE[b], a.actShiftE);
      rectE.push_back(r);
    }
  } else if (memberA.kind == kQuad) {
    const auto& f = static_cast<const vlf_CompactQuadFeature&>(*memberA.feature);
    for (int32 i = first; i < end; ++i) {
      const vlf_CompactQuadData& a = f.atomArrE[i];
      QuadAtom q{};
      const int32 x0 = a.xE, y0 = a.yE;
      q.boxRow[0] = y0;
      // A quad atom covers 4 x 4 cells of wE x hE pixels. Cells of 2 x 3 make a box 8 wide and 12
      // high, whose 96 pixels equal 16 * 2 * 3.
      q.boxRow[1] = y0 + 4 * a.hE;
      q.boxCol[0] = x0;
      q.boxCol[1] = x0 + 4 * a.wE;
      boxAt(q);
      q.n = static_cast<float>(16 * a.wE * a.hE);
      // The variance limit is multiplied by n squared, to be compared with n times the squares'
      // sum minus the squared sum, so no window needs a division for the test.
      q.floor = q.n * q.n * f.minVarianceE;
      q.firstCorner = static_cast<int32>(cornerE.size());
      q.corners = 0;
      for (int32 row = 0; row < 5; ++row) {
        for (int32 c = 0; c < 5; ++c) {
          const int8 weight = a.cornerWeightArrE[row * 5 + c];
          // The 4 x 4 cells share a grid of 5 x 5 corners. A corner of weight 0 adds nothing, so
          // leaving it out saves a table read per window.
          if (weight == 0) continue;
          const int32 r = y0 + row * a.hE, col = x0 + c * a.wE;
          // The weight is widened with its sign before it becomes unsigned: -1 turns into
          // 0xffffffff, and multiplying by that subtracts modulo 2^32.
          cornerE.push_back({static_cast<int32>(r * pitch + col), static_cast<uint32>(static_cast<int32>(weight))});
          cornerAtE.push_back({r, col});
          ++q.corners;
        }
      }
      takeBins(a, q);
      quadE.push_back(q);
    }
  } else if (memberA.kind == kWave) {
    const auto& f = static_cast<const vlf_CompactWaveFeature&>(*memberA.feature);
    const int32 cols = f.colsE;
    const float* sine = vlf_CompactWaveData::phaseTable();
    const float* gauss = vlf_CompactWaveData::gaussTable();
    for (int32 i = first; i < end; ++i) {
      const vlf_CompactWaveData& a = f.atomArrE[i];
      WaveAtom w;
      // cols 0 switches the atom off. The atom is still stored, because a stage's atoms are found
      // by counting on from its first one.
      w.cols = cols >= 1 && a.windowInTable(cols) ? cols : 0;
      w.boxRow[0] = a.yE;
      w.boxRow[1] = a.yE + cols * a.hE;
      w.boxCol[0] = a.xE;
      w.boxCol[1] = a.xE + cols * a.wE;
      w.row = a.yE;
      w.col = a.xE;
      w.cellRows = a.hE;
      w.colStep = a.wE;
      boxAt(w);
      // The product is formed in 64 bits, so large cells cannot overflow it before the conversion
      // to float.
      w.n = static_cast<float>(static_cast<int64>(cols) * cols * a.wE * a.hE);
      w.floor = vlf_CompactWaveData::varianceFloor(w.n, f.minVarianceE);
      w.window = a.gaussStepE != 0 ? 1 : 0;
      w.firstCell = static_cast<int32>(cellE.size());
      if (w.cols > 0) {
        // The phase of cell (i, j) as the energy walks it: bytes that wrap,
        // 0 on the grid's centre.
        const uint32 kx = static_cast<uint32>(static_cast<int32>(a.kxE));
        const uint32 ky = static_cast<uint32>(static_cast<int32>(a.kyE));
        const uint32 even = (cols & 1) == 0 ? 1u : 0u;
        const uint32 halfCols = static_cast<uint32>(cols >> 1);
        // With 4 columns, kxE 10 and kyE 0, the start is 5 - 20 = -15 and the columns get the
        // phases -15, -5, 5, 15. With 3 columns there is no half step, and they get -10, 0, 10. In
        // both cases the phases are symmetric about the centre. Negative values wrap, and the mask
        // below brings them into the table.
        const uint32 p0 = even * static_cast<uint32>(a.kxE >> 1) - halfCols * kx +
                          even * static_cast<uint32>(a.kyE >> 1) - halfCols * ky;
        for (int32 j = 0; j < cols; ++j) {
          uint32 p = p0 + static_cast<uint32>(j) * ky;
          for (int32 c = 0; c < cols; ++c) {
            cellE.push_back(sine[p & 255]);
            // 64 is a quarter of the table's 256 steps, so the second factor of a pair is the
            // first one's wave moved by a quarter turn. Squaring and adding the two sums gives an
            // energy that hardly depends on the wave's position.
            cellE.push_back(sine[(p + 64) & 255]);
            p += kx;
          }
        }
        // The window factors follow the pairs even when the step is 0. waveEnergyAt() then ignores
        // them, but the arrangement is the same for each atom.
        for (int32 c = 0; c < cols; ++c) cellE.push_back(gauss[a.gaussStartE + c * a.gaussStepE]);
      }
      takeBins(a, w);
      waveE.push_back(w);
    }
  }
}

int32 PreparedFeature::rectStageSum(const Member& memberA, int32 stageA, const uint32* tableA, int32 scaleA) const {
  const size_t s = static_cast<size_t>(stageA);
  ensureStage(memberA, stageA);
  const auto& f = static_cast<const vlf_CompactRectFeature&>(*memberA.feature);
  return rectStageSumAt(rectE.data() + memberA.stageStart[s], f.stageSizeArrE[stageA], cornerE.data(), tableA,
                        scaleA);
}

// Works out each window's scale along a row, with window i lying i * stepA table entries to the
// right of the first. A window whose variance is too low or NaN gets okA 0 and scale 0; its scale
// must not be used.
void PreparedFeature::rowScales(const vlf_Patch& firstA, int32 stepA, int32 countA, int32* scaleA,
                                uint8* okA) const {
  const auto& f = static_cast<const vlf_CompactRectFeature&>(*memberE[0].feature);
  vlf_Patch window = firstA;
  for (int32 i = 0; i < countA; ++i) {
    window.sumPtrE = firstA.sumPtrE + static_cast<int64>(i) * stepA;
    window.sqrSumPtrE = firstA.sqrSumPtrE + static_cast<int64>(i) * stepA;
    const float var = f.windowVariance(window);
    okA[i] = var < f.minVarianceE || std::isnan(var) ? 0 : 1;
    scaleA[i] = okA[i] != 0 ? vlf_CompactRectFeature::scaleOfVariance(var) : 0;
  }
}

// On a rejection this fills in the opinion without running the member. stageE and confidenceE are
// left alone, since runRect() would add 0 passed stages and no margin. Without a rejection the
// opinion is untouched.
bool PreparedFeature::firstStageRejects(int32 stageSumA, vlf_Opinion& opinionA) const {
  if (!firstStageRejects(stageSumA)) return false;
  // runRect's answer for a rejection at stage 0, from a fresh opinion.
  opinionA.stagesE += static_cast<uint32>(memberE[0].runStages);
  opinionA.activityE = addStageSum(opinionA.activityE, stageSumA);
  opinionA.statusE = -1;
  return true;
}

float PreparedFeature::firstThreshold(int32 stageA) const {
  return static_cast<const vlf_CompactRectFeature&>(*memberE[0].feature).rejThrArrE[stageA];
}

// Sums one stage of the first member for countA windows of a row. The stage has to be laid out
// before either path, because both the atom pointer and the split corners depend on stageStart.
void PreparedFeature::rowStageSums(const vlf_Patch& firstA, int32 stepA, int32 countA, const int32* scaleA,
                                   int32* sumA, int32 stageA, const SplitRow* splitA) const {
  const Member& m = memberE[0];
  ensureStage(m, stageA);
  const auto& f = static_cast<const vlf_CompactRectFeature&>(*m.feature);
  const PreparedRectAtom* atoms = rectE.data() + m.stageStart[static_cast<size_t>(stageA)];
  // Split tables serve only a step of 2 and offsets made for their own pitch. In other cases the
  // plain table gives the sums.
  if (splitA != nullptr && stepA == 2 && splitA->pitch == pitchE) {
    // Windows two columns apart are one entry apart on split tables.
    rectStageRow(atoms, f.stageSizeArrE[stageA], splitCorners(stageA, splitA->parity), splitA->sum, 1, countA, scaleA,
                 sumA);
    return;
  }
  rectStageRow(atoms, f.stageSizeArrE[stageA], cornerE.data(), reinterpret_cast<const uint32*>(firstA.sumPtrE), stepA,
               countA, scaleA, sumA);
}

// Returns the first member's corners with offsets into the split tables of one column parity. They
// are cached per stage with the pitch they were made for, and 0 means not made. The stage must
// already be laid out, and the pointer holds only until a later call for the same parity enlarges
// the array.
const PreparedCorner* PreparedFeature::splitCorners(int32 stageA, int32 parityA) const {
  const Member& m = memberE[0];
  const size_t s = static_cast<size_t>(stageA);
  const size_t p = static_cast<size_t>(parityA & 1);
  std::vector<int32>& pitches = splitPitchE[p];
  if (pitches.size() <= s) pitches.resize(s + 1, 0);
  std::vector<PreparedCorner>& split = splitCornerE[p];
  if (pitches[s] != pitchE) {
    const PreparedRectAtom* atoms = rectE.data() + m.stageStart[s];
    const int32 count = static_cast<const vlf_CompactRectFeature&>(*m.feature).stageSizeArrE[stageA];
    // The array is as long as cornerE and uses the same indexes, so an atom's firstCorner works
    // for both. Only this stage's entries are filled; others wait for their own call.
    split.resize(cornerE.size());
    for (int32 n = 0; n < count; ++n) {
      for (int32 k = atoms[n].firstCorner; k < atoms[n].firstCorner + atoms[n].corners; ++k) {
        const RowCol at = cornerAtE[static_cast<size_t>(k)];
        split[static_cast<size_t>(k)] = {static_cast<int32>(splitOffset(at.row, at.col, pitchE, parityA & 1)),
                                         cornerE[static_cast<size_t>(k)].weight};
      }
    }
    pitches[s] = pitchE;
  }
  return split.data();
}

// Tests the listed windows against the second member's first stage. It needs rowQuadE: a first
// member with a single stage, so that sumA alone gives the activity with which the quad begins.
void PreparedFeature::rowQuadRejects(const vlf_Patch& firstA, int32 stepA, const int32* windowA, const int32* sumA,
                                     int32 countA, uint8* rejectA) const {
  if (countA <= 0) return;
  const Member& m = memberE[1];
  ensureStage(m, 0);
  const auto& f = static_cast<const vlf_CompactQuadFeature&>(*m.feature);
  const size_t n = static_cast<size_t>(countA);
  rowStartE.resize(n);
  // The activity the first member leaves: its one stage from a fresh opinion.
  for (size_t k = 0; k < n; ++k) rowStartE[k] = addStageSum(0.0f, sumA[k]);
  const QuadAtom* atoms = quadE.data() + m.stageStart[0];
  // The plan is made at the first use and kept until prepare() clears the flag.
  if (!rowQuadPlannedE) {
    planQuadStage(atoms, f.stageSizeArrE[0], rowQuadPlanE);
    rowQuadPlannedE = true;
  }
  quadStageRejects(rowQuadPlanE, atoms, cornerE.data(), reinterpret_cast<const uint32*>(firstA.sumPtrE),
                   reinterpret_cast<const uint32*>(firstA.sqrSumPtrE), stepA, windowA, rowStartE.data(), countA,
                   f.rejThrArrE[0], rejectA);
}

// Runs the first member's stages from 1 on, sumA holding the sums of stage 0. Survivors are packed
// to the front of windowA and their number is returned: windows 3, 7, 9 with 7 rejected leave 3, 9
// and return 2. With a single stage the list comes back unchanged.
int32 PreparedFeature::rowPassStages(const vlf_Patch& firstA, int32 stepA, const int32* scaleA, int32* windowA,
                                     const int32* sumA, int32 countA) const {
  if (countA <= 0) return 0;
  const Member& m = memberE[0];
  const auto& f = static_cast<const vlf_CompactRectFeature&>(*m.feature);
  const size_t n = static_cast<size_t>(countA);
  // runRect's activities, from a fresh opinion.
  rowStartE.resize(n);
  rowListSumE.resize(n);
  float* act = rowStartE.data();
  int32* sums = rowListSumE.data();
  for (size_t k = 0; k < n; ++k) act[k] = addStageSum(0.0f, sumA[k]);
  const uint32* table = reinterpret_cast<const uint32*>(firstA.sumPtrE);
  int32 running = countA;
  for (int32 s = 1; s < m.runStages && running > 0; ++s) {
    ensureStage(m, s);
    const PreparedRectAtom* atoms = rectE.data() + m.stageStart[static_cast<size_t>(s)];
    const int32 atomCount = f.stageSizeArrE[s];
    // Window by window: gathered vector loads of the same entries measured
    // slower than these sums.
    for (int32 k = 0; k < running; ++k) {
      const int32 w = windowA[k];
      // sums and act go by place in the list, while scaleA goes by window number, since the list
      // shrinks and the scales stay where they are.
      sums[k] = rectStageSumAt(atoms, atomCount, cornerE.data(), table + static_cast<int64>(w) * stepA, scaleA[w]);
    }
    const float thr = f.rejThrArrE[s];
    int32 kept = 0;
    for (int32 k = 0; k < running; ++k) {
      const float a = addStageSum(act[k], sums[k]);
      // A comparison with NaN is false, so the threshold test alone would let it pass; it has to
      // be rejected explicitly. kept never exceeds k, so packing in place overwrites only entries
      // already read.
      if (a < thr || std::isnan(a)) continue;
      act[kept] = a;
      windowA[kept++] = windowA[k];
    }
    running = kept;
  }
  return running;
}

// Adds the stage's atoms to the activity reached so far. The stage must be laid out already. Atoms
// are added one at a time in order, because float sums depend on it.
float PreparedFeature::quadStage(const Member& memberA, int32 stageA, const uint32* sumA, const uint32* sqrA,
                                 float aA) const {
  const int32 first = memberA.stageStart[static_cast<size_t>(stageA)];
  const int32 end = first + static_cast<const vlf_CompactFeature&>(*memberA.feature).stageSizeArrE[stageA];
  for (int32 i = first; i < end; ++i) {
    aA = aA + quadAtomActivityAt(quadE[static_cast<size_t>(i)], cornerE.data(), sumA, sqrA);
  }
  return aA;
}

float PreparedFeature::waveStage(const Member& memberA, int32 stageA, const uint32* sumA, const uint32* sqrA,
                                 float aA) const {
  const int32 first = memberA.stageStart[static_cast<size_t>(stageA)];
  const int32 end = first + static_cast<const vlf_CompactFeature&>(*memberA.feature).stageSizeArrE[stageA];
  for (int32 i = first; i < end; ++i) {
    aA = aA + waveAtomActivityAt(waveE[static_cast<size_t>(i)], cellE.data(), sumA, sqrA, memberA.meanFactor);
  }
  return aA;
}

// Runs a rect member's stages on one window. The scale comes from the caller's known values, else
// from the given inverse deviation, else from the window's variance. Only the last way includes
// the variance test, so a caller who passes known values must have done it.
int32 PreparedFeature::runRect(const Member& memberA, const vlf_Patch& patchA, vlf_Opinion& opinionA,
                               bool withInvDevA, float invDevA, const Known* knownA) const {
  const auto& f = static_cast<const vlf_CompactRectFeature&>(*memberA.feature);
  int32 scale;
  if (knownA != nullptr) {
    scale = knownA->scale;
  } else if (withInvDevA) {
    scale = vlf_CompactRectFeature::scaleOfInvDev(invDevA);
  } else {
    const float var = f.windowVariance(patchA);
    if (var < f.minVarianceE || std::isnan(var)) {
      // Only the status changes here; the stage counts, activity and confidence keep their values.
      opinionA.statusE = -1;
      return -1;
    }
    scale = vlf_CompactRectFeature::scaleOfVariance(var);
  }
  const uint32* table = reinterpret_cast<const uint32*>(patchA.sumPtrE);
  const float* thr = f.rejThrArrE.data;
  float a = opinionA.activityE;
  float c = opinionA.confidenceE;
  int32 status = 0;
  int32 passed = 0;
  for (; passed < memberA.runStages; ++passed) {
    // Sums the caller already has are read with a stride. With stride 8, stage 2 is at sums[16]; a
    // single known sum uses stride 0 and one stage. Later stages are summed from the table.
    const int32 sum = knownA != nullptr && passed < knownA->stages ? knownA->sums[passed * knownA->stride]
                                                                   : rectStageSum(memberA, passed, table, scale);
    a = addStageSum(a, sum);
    if (a < thr[passed] || std::isnan(a)) {
      status = -1;
      break;
    }
    c = addMargin(c, a, thr[passed]);
  }
  // stagesE grows by the stages the member could run, stageE by those passed. A rejection at index
  // 2 of 5 adds 5 and 2; passing all of them adds 5 and 5.
  opinionA.stagesE += static_cast<uint32>(memberA.runStages);
  opinionA.stageE += static_cast<uint32>(status < 0 ? passed : memberA.runStages);
  opinionA.activityE = a;
  opinionA.confidenceE = c;
  opinionA.statusE = status;
  return status;
}

int32 PreparedFeature::runQuad(const Member& memberA, const vlf_Patch& patchA, vlf_Opinion& opinionA) const {
  const auto& f = static_cast<const vlf_CompactQuadFeature&>(*memberA.feature);
  const uint32* sum = reinterpret_cast<const uint32*>(patchA.sumPtrE);
  const uint32* sqr = reinterpret_cast<const uint32*>(patchA.sqrSumPtrE);
  // quadCascade() asks for the activity after a stage only when it gets there, so a stage no
  // window reaches is not laid out.
  return quadCascade(memberA.runStages, f.rejThrArrE.data, opinionA, [&](int32 sA, float aA) {
    ensureStage(memberA, sA);
    return quadStage(memberA, sA, sum, sqr, aA);
  });
}

int32 PreparedFeature::runWave(const Member& memberA, const vlf_Patch& patchA, vlf_Opinion& opinionA) const {
  const auto& f = static_cast<const vlf_CompactWaveFeature&>(*memberA.feature);
  const uint32* sum = reinterpret_cast<const uint32*>(patchA.sumPtrE);
  const uint32* sqr = reinterpret_cast<const uint32*>(patchA.sqrSumPtrE);
  // Unlike the quad cascade, this one also gets acceptance thresholds, so a wave member can end
  // the sequence early with a positive status.
  return waveCascade(memberA.runStages, f.rejThrArrE.data, f.accThrArrE.data, opinionA, [&](int32 sA, float aA) {
    ensureStage(memberA, sA);
    return waveStage(memberA, sA, sum, sqr, aA);
  });
}

int32 PreparedFeature::runMembers(const vlf_Patch& patchA, vlf_Opinion& opinionA, bool withInvDevA,
                                  float invDevA, const Known* knownA) const {
  for (const Member& m : memberE) {
    int32 status;
    if (m.kind == kRect) {
      // The known scale and sums belong to the first member only. A later rect member has its own
      // atoms and area and must work out its own.
      status = runRect(m, patchA, opinionA, withInvDevA, invDevA, &m == &memberE[0] ? knownA : nullptr);
    } else if (m.kind == kQuad) {
      status = runQuad(m, patchA, opinionA);
    } else if (m.kind == kWave) {
      status = runWave(m, patchA, opinionA);
    } else {
      status = withInvDevA ? m.feature->evaluate(patchA, opinionA, invDevA) : m.feature->evaluate(patchA, opinionA);
    }
    // Status 0 passes the window on to the next member. A rejection or an early acceptance is
    // final, and the opinion already holds it.
    if (status != 0) break;
  }
  return opinionA.statusE;
}

int32 PreparedFeature::evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA) const {
  if (!sequenceE) return featureE->evaluate(patchA, opinionA);
  return runMembers(patchA, opinionA, false, 0.0f, nullptr);
}

// For callers who have already worked out the first member's scale and stage 0 sum. The first
// member has to be a prepared rect. The sum's address is used only during this call.
int32 PreparedFeature::evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA, int32 scaleA,
                                int32 stageSumA) const {
  const Known known = {scaleA, &stageSumA, 0, 1};
  return runMembers(patchA, opinionA, false, 0.0f, &known);
}

int32 PreparedFeature::evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA, int32 scaleA, const int32* sumsA,
                                int32 strideA, int32 stagesA) const {
  const Known known = {scaleA, sumsA, strideA, stagesA};
  return runMembers(patchA, opinionA, false, 0.0f, &known);
}

// The opinion goes into workE, which the next call of this kind resets. For the first member the
// known scale takes precedence, so invDevA matters only to the members after it.
int32 PreparedFeature::evaluate(const vlf_Patch& patchA, float invDevA, int32 scaleA, int32 stageSumA) const {
  const Known known = {scaleA, &stageSumA, 0, 1};
  workE.reset();
  return runMembers(patchA, workE, true, invDevA, &known);
}

int32 PreparedFeature::evaluate(const vlf_Patch& patchA, float invDevA) const {
  if (!sequenceE) return featureE->evaluate(patchA, invDevA);
  workE.reset();
  // Without active members no stage would set a status, so the rejection is returned directly.
  if (activeSizeE <= 0) return -1;
  return runMembers(patchA, workE, true, invDevA, nullptr);
}

const vlf_CompactRectFeature* PreparedFeature::firstRect() const {
  if (!sequenceE || memberE.empty() || memberE[0].kind != kRect) return nullptr;
  return static_cast<const vlf_CompactRectFeature*>(memberE[0].feature);
}

// Runs many windows member by member, where evaluate() runs one window through all members.
// Scratch arrays are indexed by the window's number in windowsA, and laneTaskE lists the numbers
// still running. A window leaves the list when a member gives it a nonzero status.
void PreparedFeature::evaluateWindows(const vlf_Patch* const* windowsA, int32 countA, vlf_Opinion* opinionsA,
                                      const WindowVariances* variancesA) const {
  if (countA <= 0) return;
  if (!sequenceE) {
    for (int32 i = 0; i < countA; ++i) featureE->evaluate(*windowsA[i], opinionsA[i]);
    return;
  }
  const size_t n = static_cast<size_t>(countA);
  laneTaskE.resize(n);
  taskPlaceE.resize(n);
  taskScaleE.resize(n);
  taskActE.resize(n);
  taskConfE.resize(n);
  taskPassedE.resize(n);
  taskStatusE.resize(n);
  // Running windows in table order (rows, then columns), so that windows
  // side by side fall into one lane group.
  for (int32 i = 0; i < countA; ++i) {
    const vlf_Patch& w = *windowsA[i];
    laneTaskE[static_cast<size_t>(i)] = i;
    // The third value is the last column where the window still fits: an image 640 wide and a
    // window 24 wide give 616.
    taskPlaceE[static_cast<size_t>(i)] = {w.xE, w.yE, w.imgWidthE - w.widthE};
  }
  auto before = [&](int32 aA, int32 bA) {
    const Place& a = taskPlaceE[static_cast<size_t>(aA)];
    const Place& b = taskPlaceE[static_cast<size_t>(bA)];
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  };
  // Callers often hand them over in that order.
  if (!std::is_sorted(laneTaskE.begin(), laneTaskE.end(), before)) {
    std::sort(laneTaskE.begin(), laneTaskE.end(), before);
  }
  runningE = countA;
  // The groups from an earlier call describe other windows and must be built anew.
  groupsStaleE = true;
  for (const Member& m : memberE) {
    if (runningE == 0) break;
    if (m.kind == kRect) {
      rectWindows(m, windowsA, opinionsA, variancesA);
    } else if (m.kind == kQuad) {
      quadWindows(m, windowsA, opinionsA);
    } else if (m.kind == kWave) {
      waveWindows(m, windowsA, opinionsA);
    } else {
      keepRunning([&](int32 iA) { return m.feature->evaluate(*windowsA[iA], opinionsA[iA]) == 0; });
    }
  }
}

// Calls keepA once for each running window and packs those it keeps to the front, in their order.
// The lane groups become stale only if a window has left.
template <class Keep>
void PreparedFeature::keepRunning(Keep keepA) const {
  const int32 running = runningE;
  int32* task = laneTaskE.data();
  int32 kept = 0;
  for (int32 k = 0; k < running; ++k) {
    const int32 i = task[k];
    if (keepA(i)) task[kept++] = i;
  }
  if (kept != running) groupsStaleE = true;
  runningE = kept;
}

// Sorts the running windows into groups of four neighbouring columns in a row. Columns 10, 11, 13,
// 15 give one group starting at 10 with lane 2 empty, and 15 opens the next group. This relies on
// laneTaskE being in table order.
void PreparedFeature::groupLanes(const vlf_Patch* const* windowsA) const {
  laneBatchE.clear();
  aloneE.clear();
  // Up to four groups to a batch: one or two fill eight lanes, three or
  // four sixteen; a missing group repeats the last one, its lanes unwanted.
  LaneBatch* batch = nullptr;
  int32 groups = 0;
  auto close = [&]() {
    // One group is filled up to two and three to four, because the kernels take only those sizes.
    // A copied group points to valid table entries, and its tasks of -1 make its results be
    // ignored.
    batch->lanes.groups = groups <= 2 ? 2 : 4;
    for (int32 h = groups; h < batch->lanes.groups; ++h) {
      batch->lanes.sum[h] = batch->lanes.sum[groups - 1];
      batch->lanes.sqr[h] = batch->lanes.sqr[groups - 1];
      for (int32 l = 0; l < 4; ++l) batch->task[4 * h + l] = -1;
    }
    groups = 0;
  };
  const int32 running = runningE;
  for (int32 k = 0; k < running;) {
    const int32 i = laneTaskE[static_cast<size_t>(k)];
    const Place& w = taskPlaceE[static_cast<size_t>(i)];
    // Every lane's window inside the image (where the tables cover it):
    // a group at the right edge starts further left.
    const int32 start = std::min(w.x, w.lastX - 3);
    if (start < 0 || w.x > w.lastX) {
      // No room for four windows side by side: this window alone.
      aloneE.push_back(i);
      ++k;
      continue;
    }
    if (groups == 0) {
      laneBatchE.emplace_back();
      // Adding a batch can move the earlier ones in memory, so the pointer is taken again each
      // time.
      batch = &laneBatchE.back();
    }
    int32* task = batch->task + 4 * groups;
    for (int32 l = 0; l < 4; ++l) task[l] = -1;
    // Lane 0 belongs to column start, so the window's own pointer is moved back by its distance
    // from there.
    batch->lanes.sum[groups] = reinterpret_cast<const uint32*>(windowsA[i]->sumPtrE) - (w.x - start);
    batch->lanes.sqr[groups] = reinterpret_cast<const uint32*>(windowsA[i]->sqrSumPtrE) - (w.x - start);
    for (; k < running; ++k) {
      const int32 j = laneTaskE[static_cast<size_t>(k)];
      const Place& v = taskPlaceE[static_cast<size_t>(j)];
      if (v.y != w.y || v.x > start + 3) break;
      task[v.x - start] = j;
    }
    if (++groups == 4) close();
  }
  if (groups > 0) close();
}

// Runs one stage on the running windows and keeps those keepA accepts. inA is indexed by window
// number. oneA computes a single window and lanesA a whole batch, and keepA receives either
// result, so the tests are written only once.
template <class T, class One, class Lanes, class Keep>
void PreparedFeature::stageOverWindows(const vlf_Patch* const* windowsA, const T* inA, One oneA, Lanes lanesA,
                                       Keep keepA) const {
  const int32 running = runningE;
  int32* task = laneTaskE.data();
  int32 kept = 0;
  if (!windowLanes()) {
    for (int32 k = 0; k < running; ++k) {
      const int32 i = task[k];
      if (keepA(i, oneA(i))) task[kept++] = i;
    }
  } else {
    // The groups change only where windows stop running.
    if (groupsStaleE) {
      groupLanes(windowsA);
      groupsStaleE = false;
    }
    // Those that stay: the batches' in table order, then the windows
    // alone (never in a group, so the groups come out as from the table
    // order).
    for (const LaneBatch& b : laneBatchE) {
      const int32 lanes = 4 * b.lanes.groups;
      T in[16], out[16];
      // Lanes without a window get a default input. The kernel computes them all the same, and the
      // check for i >= 0 below drops the results.
      for (int32 l = 0; l < lanes; ++l) in[l] = b.task[l] >= 0 ? inA[b.task[l]] : T();
      lanesA(b.lanes, in, out);
      for (int32 l = 0; l < lanes; ++l) {
        const int32 i = b.task[l];
        // The batches hold their own copies of the window numbers, so laneTaskE can be overwritten
        // while they are walked.
        if (i >= 0 && keepA(i, out[l])) task[kept++] = i;
      }
    }
    for (int32 i : aloneE) {
      if (keepA(i, oneA(i))) task[kept++] = i;
    }
  }
  if (kept != running) groupsStaleE = true;
  runningE = kept;
}

void PreparedFeature::rectWindows(const Member& memberA, const vlf_Patch* const* windowsA,
                                  vlf_Opinion* opinionsA, const WindowVariances* variancesA) const {
  const auto& f = static_cast<const vlf_CompactRectFeature&>(*memberA.feature);
  // The variances known where worked out for this area (the same bits
  // give the same variance).
  const WindowVariances* known =
      variancesA != nullptr && std::memcmp(&variancesA->invArea, &f.invAreaE, sizeof(float)) == 0 ? variancesA
                                                                                                  : nullptr;
  // runRect's variance test: a window that fails ends its run here, its
  // opinion otherwise untouched.
  keepRunning([&](int32 iA) {
    const float var = known != nullptr ? known->variance[iA] : f.windowVariance(*windowsA[iA]);
    if (var < f.minVarianceE || std::isnan(var)) {
      opinionsA[iA].statusE = -1;
      return false;
    }
    taskScaleE[static_cast<size_t>(iA)] =
        known != nullptr ? known->scale[iA] : vlf_CompactRectFeature::scaleOfVariance(var);
    taskActE[static_cast<size_t>(iA)] = opinionsA[iA].activityE;
    taskConfE[static_cast<size_t>(iA)] = opinionsA[iA].confidenceE;
    // -1 means not rejected so far; a rejection stores its stage index.
    taskPassedE[static_cast<size_t>(iA)] = -1;
    return true;
  });
  // Rejected windows drop out of laneTaskE during the stages, but their opinions are written at
  // the end too. This copy remembers who began. Windows that failed the variance test are not in
  // it.
  enteredE.assign(laneTaskE.begin(), laneTaskE.begin() + runningE);
  const float* thr = f.rejThrArrE.data;
  const bool wide = laneKernels() == LaneKernels::kAvx512;
  for (int32 s = 0; s < memberA.runStages && runningE > 0; ++s) {
    ensureStage(memberA, s);
    const PreparedRectAtom* atoms = rectE.data() + memberA.stageStart[static_cast<size_t>(s)];
    const int32 count = f.stageSizeArrE[s];
    stageOverWindows(
        windowsA, taskScaleE.data(),
        [&](int32 iA) {
          return rectStageSumAt(atoms, count, cornerE.data(), reinterpret_cast<const uint32*>(windowsA[iA]->sumPtrE),
                                taskScaleE[static_cast<size_t>(iA)]);
        },
        [&](const LaneWindows& wA, const int32* scaleA, int32* sumA) {
#if defined(__x86_64__) || defined(__i386__)
          (wide ? rectStageLanesAvx512 : rectStageLanesAvx2)(atoms, count, cornerE.data(), wA, scaleA, sumA);
#endif
        },
        [&](int32 iA, int32 sumA) {
          const size_t i = static_cast<size_t>(iA);
          const float a = addStageSum(taskActE[i], sumA);
          taskActE[i] = a;
          if (a < thr[s] || std::isnan(a)) {
            taskPassedE[i] = s;
            return false;
          }
          // The margin is added only after the test, so a rejecting stage leaves the confidence as
          // it was, as in runRect().
          taskConfE[i] = addMargin(taskConfE[i], a, thr[s]);
          return true;
        });
  }
  for (int32 iA : enteredE) {
    const size_t i = static_cast<size_t>(iA);
    vlf_Opinion& o = opinionsA[iA];
    const bool rejected = taskPassedE[i] >= 0;
    o.stagesE += static_cast<uint32>(memberA.runStages);
    o.stageE += static_cast<uint32>(rejected ? taskPassedE[i] : memberA.runStages);
    o.activityE = taskActE[i];
    o.confidenceE = taskConfE[i];
    o.statusE = rejected ? -1 : 0;
  }
}

// The stage loop shared by quad and wave members. Activities and confidences are kept in the
// scratch arrays while the stages run and go into the opinions at the end, for each window that
// entered, whether it was rejected, accepted or passed.
template <class One, class Lanes>
void PreparedFeature::activityWindows(const Member& memberA, vlf_Opinion* opinionsA, const float* rejA,
                                      const float* accA, const vlf_Patch* const* windowsA, One oneA,
                                      Lanes lanesA) const {
  const int32 n = memberA.runStages;
  enteredE.assign(laneTaskE.begin(), laneTaskE.begin() + runningE);
  for (int32 iA : enteredE) {
    const size_t i = static_cast<size_t>(iA);
    taskActE[i] = opinionsA[iA].activityE;
    taskConfE[i] = opinionsA[iA].confidenceE;
    // Starts as a full pass with status 0. Only a window that ends early has these two replaced
    // below.
    taskPassedE[i] = n > 0 ? n : 0;
    taskStatusE[i] = 0;
  }
  for (int32 s = 0; s < n && runningE > 0; ++s) {
    ensureStage(memberA, s);
    // The cascades' tests: a NaN activity passes on.
    stageOverWindows(
        windowsA, taskActE.data(),
        [&](int32 iA) {
          const vlf_Patch& w = *windowsA[iA];
          return oneA(s, reinterpret_cast<const uint32*>(w.sumPtrE), reinterpret_cast<const uint32*>(w.sqrSumPtrE),
                      taskActE[static_cast<size_t>(iA)]);
        },
        [&](const LaneWindows& wA, const float* inA, float* outA) {
          // The kernels add to the activity in place, so the output must first hold the activities
          // reached so far.
          std::copy(inA, inA + 4 * wA.groups, outA);
          lanesA(s, wA, outA);
        },
        [&](int32 iA, float aA) {
          const size_t i = static_cast<size_t>(iA);
          taskActE[i] = aA;
          if (aA < rejA[s]) {
            taskStatusE[i] = -1;
            taskPassedE[i] = s;
            return false;
          }
          taskConfE[i] = addMargin(taskConfE[i], aA, rejA[s]);
          // Acceptance is tested after the margin is added, so the accepting stage counts in the
          // confidence but not in the number of passed stages. With limits 0.5 and 2, an activity
          // of 2.5 gives status 1 and ends the window's run. Quads pass no acceptance thresholds.
          if (accA != nullptr && aA > accA[s]) {
            taskStatusE[i] = 1;
            taskPassedE[i] = s;
            return false;
          }
          return true;
        });
  }
  for (int32 iA : enteredE) {
    const size_t i = static_cast<size_t>(iA);
    vlf_Opinion& o = opinionsA[iA];
    o.stagesE += static_cast<uint32>(n);
    o.stageE += static_cast<uint32>(taskPassedE[i]);
    o.activityE = taskActE[i];
    o.confidenceE = taskConfE[i];
    o.statusE = taskStatusE[i];
  }
}

// Quads only reject, hence the null acceptance thresholds. Both callbacks read stageStart, which
// activityWindows() has made valid through ensureStage() before it calls them.
void PreparedFeature::quadWindows(const Member& memberA, const vlf_Patch* const* windowsA,
                                  vlf_Opinion* opinionsA) const {
  const auto& f = static_cast<const vlf_CompactQuadFeature&>(*memberA.feature);
  const bool wide = laneKernels() == LaneKernels::kAvx512;
  activityWindows(
      memberA, opinionsA, f.rejThrArrE.data, nullptr, windowsA,
      [&](int32 sA, const uint32* sumA, const uint32* sqrA, float aA) { return quadStage(memberA, sA, sumA, sqrA, aA); },
      [&](int32 sA, const LaneWindows& wA, float* activityA) {
#if defined(__x86_64__) || defined(__i386__)
        (wide ? quadStageLanesAvx512 : quadStageLanesAvx2)(quadE.data() + memberA.stageStart[static_cast<size_t>(sA)], f.stageSizeArrE[sA],
                           cornerE.data(), wA, activityA);
#endif
      });
}

// Works as quadWindows() does, but with acceptance thresholds, and the kernels get the cell
// factors and the member's mean factor instead of corners.
void PreparedFeature::waveWindows(const Member& memberA, const vlf_Patch* const* windowsA,
                                  vlf_Opinion* opinionsA) const {
  const auto& f = static_cast<const vlf_CompactWaveFeature&>(*memberA.feature);
  const bool wide = laneKernels() == LaneKernels::kAvx512;
  activityWindows(
      memberA, opinionsA, f.rejThrArrE.data, f.accThrArrE.data, windowsA,
      [&](int32 sA, const uint32* sumA, const uint32* sqrA, float aA) { return waveStage(memberA, sA, sumA, sqrA, aA); },
      [&](int32 sA, const LaneWindows& wA, float* activityA) {
#if defined(__x86_64__) || defined(__i386__)
        (wide ? waveStageLanesAvx512 : waveStageLanesAvx2)(waveE.data() + memberA.stageStart[static_cast<size_t>(sA)], f.stageSizeArrE[sA],
                           cellE.data(), memberA.meanFactor, wA, activityA);
#endif
      });
}

}  // namespace vlf_internal
