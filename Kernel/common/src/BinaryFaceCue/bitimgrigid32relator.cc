/*
 * Scores how consistently blocks of one bit image move when searched in another. The public sim
 * checks the classes and runs the one-direction sim once, or both ways round for an average; that
 * one checks sizes and grid, lets matchBlock find each block's shift, and passes the row-major
 * shifts to vfh_dispGridScore. Its grid checks are what keep matchBlock's unchecked reads inside
 * both images.
 */
#include "Kernel/common/src/BinaryFaceCue/bitimgrigid32relator.h"

#include "Kernel/common/src/BinaryFaceCue/bitimgcue.h"
#include "Kernel/common/src/BinaryFaceCue/bitimgrelator.h"
#include "Kernel/common/src/BinaryFaceCue/imagehelpers.h"

namespace {

const int32 kVersion = 101;
const char kSimSig[] = "float vfh_BitImgRigid32Relator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const";
const char kOneSig[] =
    "float vfh_BitImgRigid32Relator::sim( const vfh_BitImgCue& cue1A, const vfh_BitImgCue& cue2A ) const";

}  // namespace

VFH_COMMON_MEMBERS(vfh_BitImgRigid32Relator, evc_Relator, vfh_CID_BitImgRigid32Relator)

vfh_BitImgRigid32Relator& vfh_BitImgRigid32Relator::operator=(const vfh_BitImgRigid32Relator& relatorA) {
  // The work arrays are not copied, as sim refills them. A new stored field must be added here
  // too, because read hands over its result through this operator.
  if (&relatorA == this) return *this;
  xbE = relatorA.xbE;
  ybE = relatorA.ybE;
  colsE = relatorA.colsE;
  rowsE = relatorA.rowsE;
  maxDevE = relatorA.maxDevE;
  symmetricE = relatorA.symmetricE;
  return *this;
}

esm_OutStream& vfh_BitImgRigid32Relator::write(esm_OutStream& outA) const {
  using vfh_internal::writeField;
  vfh_internal::writeHead(*this, outA, kVersion);
  writeField(outA, "xb =    ", [&] { outA.write(xbE); });
  writeField(outA, "yb =    ", [&] { outA.write(ybE); });
  writeField(outA, "cols = ", [&] { outA.write(colsE); });
  writeField(outA, "rows = ", [&] { outA.write(rowsE); });
  writeField(outA, "max dev = ", [&] { outA.write(maxDevE); });
  writeField(outA, "symmetric = ", [&] { outA.write(symmetricE); });
  return outA;
}

esm_InStream& vfh_BitImgRigid32Relator::read(esm_InStream& inA) {
  using vfh_internal::expectKey;
  const int32 version = vfh_internal::readHead(*this, inA, kVersion);
  // Parsing goes into a copy, so an exception part way leaves this relator's fields unchanged. The
  // copy also supplies symmetricE when version 1.00 has no such key.
  vfh_BitImgRigid32Relator read(*this);
  expectKey(inA, "xb =");
  inA.read(read.xbE);
  expectKey(inA, "yb =");
  inA.read(read.ybE);
  expectKey(inA, "cols =");
  inA.read(read.colsE);
  expectKey(inA, "rows =");
  inA.read(read.rowsE);
  expectKey(inA, "max dev =");
  inA.read(read.maxDevE);
  if (version >= 101) {
    expectKey(inA, "symmetric =");
    inA.read(read.symmetricE);
  }
  operator=(read);
  return inA;
}

uint32 vfh_BitImgRigid32Relator::matchBlock(int32 bxA, int32 byA, const uint32* img1A, const uint32* img2A,
                                            int32 widthA, int32& dxA, int32& dyA) {
  uint32 p[32];
  uint32 a[96];
  uint32 b[96];
  const int64 w = widthA;
  for (int32 k = 0; k < 32; ++k) p[k] = img1A[(32 * static_cast<int64>(byA) + k) * w + bxA];
  auto column = [&](uint32* outA, int64 colA) {
    for (int32 k = 0; k < 96; ++k) outA[k] = img2A[(32 * (static_cast<int64>(byA) - 1) + k) * w + colA];
  };
  // The window starts one word, 32 pixels, left of the block: a holds the visible 32 columns, b
  // the word that slides in from the right.
  column(a, static_cast<int64>(bxA) - 1);
  column(b, bxA);
  // At most 1024 bits can differ, so the first window tried always sets dxA and dyA.
  uint32 best = 0xFFFFFFFFu;
  for (int32 s = -32; s <= 32; ++s) {
    for (int32 j = 0; j <= 64; ++j) {
      const uint32 e = static_cast<uint32>(vfh_bitDistance32(p, a + j));
      if (e < best) {
        best = e;
        dxA = s;
        dyA = j - 32;
      }
    }
    // One pixel to the right: the pair (b above a) as one 64-bit row.
    for (int32 k = 0; k < 96; ++k) {
      // Bit 0 is the leftmost pixel, so a right shift moves the window right and b's lowest bit
      // enters at a's top.
      a[k] = (a[k] >> 1) | (b[k] << 31);
      b[k] >>= 1;
    }
    // After 32 shifts a equals the block's own word column and b is used up; the next column must
    // be loaded before shift 0.
    if (s == -1) column(b, static_cast<int64>(bxA) + 1);
  }
  return best;
}

float vfh_BitImgRigid32Relator::sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const {
  const vfh_BitImgCue* cue1 = dynamic_cast<const vfh_BitImgCue*>(&cue1A);
  const vfh_BitImgCue* cue2 = dynamic_cast<const vfh_BitImgCue*>(&cue2A);
  const ebs_ClassId& own = vfh_classIdOf(vfh_CID_BitImgCue);
  if (cue1 == nullptr || cue2 == nullptr || !cue1A.isA(own) || !cue2A.isA(own)) {
    throw ert_Error("%s: cues must be vfh_BitImgCue", kSimSig);
  }
  if (!symmetricE) return sim(*cue1, *cue2);
  return (sim(*cue1, *cue2) + sim(*cue2, *cue1)) * 0.5f;
}

float vfh_BitImgRigid32Relator::sim(const vfh_BitImgCue& cue1A, const vfh_BitImgCue& cue2A) const {
  // Equal word counts alone would let rows of one image be read with the
  // other's width: both extents must agree.
  if (cue1A.imageE.size() != cue2A.imageE.size() || cue1A.imageE.width() != cue2A.imageE.width() ||
      cue1A.imageE.height() != cue2A.imageE.height()) {
    throw ert_Error("%s: cues have different size", kOneSig);
  }
  const int32 w = cue1A.imageE.width();
  const int32 h = cue1A.imageE.height();
  // Columns xb - 1 to xb + cols are read: xb = 1 with 6 columns needs 8 words. The 64-bit sum
  // cannot overflow.
  if (xbE <= 0 || w < static_cast<int64>(xbE) + colsE + 1) {
    throw ert_Error("%s: grid does not fit into image: xb = %i, cols = %i, width = %i", kOneSig, xbE, colsE, w);
  }
  if (ybE <= 0 || h < (static_cast<int64>(ybE) + rowsE + 1) * 32) {
    throw ert_Error("%s: grid does not fit into image: yb = %i, rows = %i, height = %i", kOneSig, ybE, rowsE, h);
  }
  // Tested after the fit, so an empty grid with xb or yb at 0 still raises.
  if (colsE <= 0 || rowsE <= 0) return 0.0f;
  dispArrE.size(colsE * rowsE);
  const uint32* img1 = reinterpret_cast<const uint32*>(cue1A.imageE.data);
  const uint32* img2 = reinterpret_cast<const uint32*>(cue2A.imageE.data);
  for (int32 r = 0; r < rowsE; ++r) {
    for (int32 c = 0; c < colsE; ++c) {
      int32 dx = 0;
      int32 dy = 0;
      // The returned bit count is dropped: only the shifts affect the score, not how well a block
      // matched.
      matchBlock(xbE + c, ybE + r, img1, img2, w, dx, dy);
      dispArrE[r * colsE + c] = ets_Int2DVec(dx, dy);
    }
  }
  return vfh_dispGridScore(dispArrE, rowsE, colsE, maxDevE, labelArrE);
}
