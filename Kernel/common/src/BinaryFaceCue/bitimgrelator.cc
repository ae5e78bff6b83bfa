#include "Kernel/common/src/BinaryFaceCue/bitimgrelator.h"

#include <algorithm>

#include "Kernel/common/src/BinaryFaceCue/bitimgcue.h"
#include "Kernel/common/src/BinaryFaceCue/converter_internal.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/rbftype.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Tensor/alttype.h"
#include "Kernel/common/src/Tensor/intconv.h"

namespace {

const int32 kVersion = 100;
const char kSimSig[] = "float vfh_BitImgRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const";

// The root of a cell's region, halving the path on the way.
int32 rootOf(ebs_IntArr& parentA, int32 iA) {
  while (parentA[iA] != iA) {
    parentA[iA] = parentA[parentA[iA]];
    iA = parentA[iA];
  }
  return iA;
}

int32 clamp(int64 valueA, int64 highA, int64 lowA) {
  // The lower bound wins when the image is too small for both.
  const int64 v = std::max(std::min(valueA, highA), lowA);
  return static_cast<int32>(std::max<int64>(std::min<int64>(v, INT32_MAX), INT32_MIN));
}

}  // namespace

float vfh_dispGridScore(const ets_Int2DVecArr& dispA, int32 rowsA, int32 colsA, int32 maxDevA, ebs_IntArr& labelA) {
  if (rowsA <= 0 || colsA <= 0) return 0.0f;
  const int64 cells = static_cast<int64>(rowsA) * colsA;
  if (cells > dispA.size()) {
    throw ert_Error("float vfh_dispGridScore( const ets_Int2DVecArr& dispA, int32 rowsA, int32 colsA, int32 maxDevA, "
                    "ebs_IntArr& labelA ):\n%i x %i grid for %i displacements",
                    rowsA, colsA, dispA.size());
  }
  const int32 n = static_cast<int32>(cells);
  // Each cell starts alone; a join unites two regions. T is the square of
  // max dev in 64 bits: as an int32 product a stored max dev beyond 46340
  // would wrap (to a negative threshold no pair passes, scoring 0 where every
  // pair is within the tolerance: a plainly wrong result). It is compared as
  // a double, as the squared difference is.
  labelA.size(n);
  for (int32 i = 0; i < n; ++i) labelA[i] = i;
  ert_TmplArr<uint8> joined;
  joined.size(n);
  for (int32 i = 0; i < n; ++i) joined[i] = 0;
  const double t = static_cast<double>(static_cast<int64>(maxDevA) * maxDevA);
  auto join = [&](int32 aA, int32 bA) {
    const double dx = static_cast<double>(dispA[aA].x) - dispA[bA].x;
    const double dy = static_cast<double>(dispA[aA].y) - dispA[bA].y;
    if (!(dx * dx + dy * dy < t)) return;
    joined[aA] = 1;
    joined[bA] = 1;
    const int32 ra = rootOf(labelA, aA);
    const int32 rb = rootOf(labelA, bA);
    if (ra != rb) labelA[rb] = ra;
  };
  for (int32 r = 0; r < rowsA; ++r) {
    for (int32 c = 0; c + 1 < colsA; ++c) join(r * colsA + c, r * colsA + c + 1);
  }
  for (int32 r = 0; r + 1 < rowsA; ++r) {
    for (int32 c = 0; c < colsA; ++c) join(r * colsA + c, (r + 1) * colsA + c);
  }
  // Region sizes, counted at their roots; cells never joined form none.
  ert_TmplArr<int32> counts;
  counts.size(n);
  for (int32 i = 0; i < n; ++i) counts[i] = 0;
  for (int32 i = 0; i < n; ++i) {
    if (joined[i] != 0) ++counts[rootOf(labelA, i)];
  }
  int64 s = 0;
  for (int32 i = 0; i < n; ++i) {
    if (counts[i] > 2) s += counts[i] - 2;
  }
  const float score = static_cast<float>(s) / static_cast<float>(n);
  return score < 1.0f ? score : 1.0f;
}

VFH_COMMON_MEMBERS(vfh_BitImgRelator, evc_Relator, vfh_CID_BitImgRelator)

vfh_BitImgRelator& vfh_BitImgRelator::operator=(const vfh_BitImgRelator& relatorA) {
  // The source may be the object this member holds (outer = *outer.member),
  // or a member of it, which assigning the member released while the rest of
  // the source was still to be read: what it holds is kept until the end.
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  if (&relatorA == this) return *this;
  patchWidthE = relatorA.patchWidthE;
  searchWidthE = relatorA.searchWidthE;
  colsE = relatorA.colsE;
  maxDevE = relatorA.maxDevE;
  refGraphE = relatorA.refGraphE;
  patchBitE = relatorA.patchBitE;
  return *this;
}

esm_OutStream& vfh_BitImgRelator::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  using vfh_internal::writeField;
  vfh_internal::writeHead(*this, outA, kVersion);
  writeField(outA, "patch width =  ", [&] { outA.write(patchWidthE); });
  writeField(outA, "search width = ", [&] { outA.write(searchWidthE); });
  writeField(outA, "max dev =      ", [&] { outA.write(maxDevE); });
  writeField(outA, "ref graph =    ", [&] { refGraphE.write(outA); });
  writeField(outA, "patch bit =    ", [&] { outA.write(patchBitE); });
  writeField(outA, "cols =         ", [&] { outA.write(colsE); });
  return outA;
}

esm_InStream& vfh_BitImgRelator::read(esm_InStream& inA) {
  using vfh_internal::expectKey;
  esm_InStream::Nesting nesting(inA);
  vfh_internal::readHead(*this, inA, kVersion);
  vfh_BitImgRelator read;
  expectKey(inA, "patch width =");
  inA.read(read.patchWidthE);
  expectKey(inA, "search width =");
  inA.read(read.searchWidthE);
  expectKey(inA, "max dev =");
  inA.read(read.maxDevE);
  expectKey(inA, "ref graph =");
  read.refGraphE.read(inA);
  expectKey(inA, "patch bit =");
  inA.read(read.patchBitE);
  expectKey(inA, "cols =");
  inA.read(read.colsE);
  // Taken as stored: sim assigns the reference to the work graph, whose
  // class-checked assignment refuses another class, and refuses a patch bit
  // outside -1 .. 31 (a shift by it would be undefined).
  operator=(read);
  return inA;
}

float vfh_BitImgRelator::sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const {
  const vfh_BitImgCue* cue1 = dynamic_cast<const vfh_BitImgCue*>(&cue1A);
  const vfh_BitImgCue* cue2 = dynamic_cast<const vfh_BitImgCue*>(&cue2A);
  const ebs_ClassId& own = vfh_classIdOf(vfh_CID_BitImgCue);
  if (cue1 == nullptr || cue2 == nullptr || !cue1A.isA(own) || !cue2A.isA(own)) {
    throw ert_Error("%s: cues must be vfh_BitImgCue", kSimSig);
  }
  if (patchWidthE != 16 && patchWidthE != 32) {
    throw ert_Error("%s:\npatch width %i is not supported", kSimSig, patchWidthE);
  }
  const int32 hp = patchWidthE >> 1;
  const int32 hs = searchWidthE >> 1;
  if (refGraphE.isNull()) throw ert_Error("%s:\nref graph holds nothing, no egp_SpatialGraph", kSimSig);
  workGraphE = *refGraphE.get();
  const egp_SpatialGraph& landmarks = vfh_internal::refGraphOf(cue1->refGraphE, kSimSig);
  const ebs_BitField all(0xffffffffu);
  egp_rbfMap2D(workGraphE, landmarks, rbfMapE, ets_RIGID_MIRROR, ege_RBF_THIN_PLATE_SPLINE);
  workGraphE.mapXY(rbfMapE, all);
  const ebs_BitField selection = vfh_internal::patchSelection(patchBitE, kSimSig);
  const ege_Cluster2D points = workGraphE.cluster2D(selection);
  const int32 n = points.size();
  if (colsE <= 0 || n == 0) return 0.0f;
  const int32 rows = n / colsE;
  if (static_cast<int64>(rows) * colsE != n) throw ert_Error("%s:\ncols, rows mismatch", kSimSig);
  const int64 h = (static_cast<int64>(searchWidthE) + patchWidthE) >> 1;
  const int64 w = cue1->widthE;
  const int64 height = cue1->imageE.height();
  pointArrE.size(n);
  dispArrE.size(n);
  uint32 patch[32];
  for (int32 i = 0; i < n; ++i) {
    const int32 x = clamp(ets_truncToInt32(points[i].x), w - 1 - h, h + 1);
    const int32 y = clamp(ets_truncToInt32(points[i].y), height - 1 - h, h + 1);
    pointArrE[i] = ets_Int2DVec(x, y);
    const int32 px = x - hp;
    const int32 py = y - hp;
    const int32 sx = clamp(static_cast<int64>(px) - hs, INT32_MAX, INT32_MIN);
    const int32 sy = clamp(static_cast<int64>(py) - hs, INT32_MAX, INT32_MIN);
    int32 bx = 0;
    int32 by = 0;
    if (patchWidthE == 32) {
      cue1->getPatch32(px, py, patch);
      cue2->search32(sx, sy, searchWidthE, searchWidthE, patch, bx, by);
    } else {
      cue1->getPatch16(px, py, patch);
      cue2->search16(sx, sy, searchWidthE, searchWidthE, patch, bx, by);
    }
    dispArrE[i] = ets_Int2DVec(ets_wrapSub(bx, px), ets_wrapSub(by, py));
  }
  return vfh_dispGridScore(dispArrE, rows, colsE, maxDevE, labelArrE);
}
