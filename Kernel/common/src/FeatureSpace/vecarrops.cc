#include "Kernel/common/src/FeatureSpace/vecarrops.h"

#include <cmath>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/FeatureSpace/fs_internal.h"

namespace {

// Blocks below one element would never advance the block loop (a hang) and
// divide the block count by zero.
void checkBlockSize(int32 blockSizeA, const char* signatureA) {
  if (blockSizeA < 1) throw ert_Error("%s:\nblock size %i is below 1", signatureA, blockSizeA);
}

ets_FloatVec subVec(const ets_FloatVec& vecA, int32 countA, int32 positionA) {
  const int32 n = vecA.size();
  const int32 start = positionA < 0 ? 0 : (positionA > n ? n : positionA);
  int32 count = countA < 0 ? 0 : countA;
  if (count > n - start) count = n - start;
  ets_FloatVec sub;
  sub.size(count);
  for (int32 i = 0; i < count; ++i) sub[i] = vecA[start + i];
  return sub;
}

// The squared lengths of the mapped vectors in double: their sum, or their
// product when productA is set.
double squaresInDouble(const ets_FloatVecArr& vecArrA, const ets_FloatMat& matA, bool productA) {
  double result = productA ? 1.0 : 0.0;
  for (int32 i = 0; i < vecArrA.size(); ++i) {
    const ets_FloatVec w = matA * vecArrA[i];
    double squares = 0.0;
    for (int32 j = 0; j < w.size(); ++j) squares += static_cast<double>(w[j]) * w[j];
    result = productA ? result * squares : result + squares;
  }
  return result;
}

}  // namespace

void vfs_normalize(ets_FloatVecArr& vecArrA) {
  for (int32 i = 0; i < vecArrA.size(); ++i) vecArrA[i].normalize();
}

void vfs_blockNormalize(ets_FloatVec& vecA, int32 blockSizeA) {
  checkBlockSize(blockSizeA, "void vfs_blockNormalize( ets_FloatVec& vecA, int32 blockSizeA )");
  const int32 n = vecA.size();
  for (int32 first = 0; first < n; first += blockSizeA) {
    const int32 end = n - first > blockSizeA ? first + blockSizeA : n;
    float s = 0.0f;
    for (int32 j = first; j < end; ++j) s += vecA[j] * vecA[j];
    if (s == 0.0f || std::isinf(s)) {
      // A block of finite elements whose float sum of squares overflowed came
      // out zero, and one of tiny elements (1e-25) unchanged: such a block is
      // scaled as a vector is, on its elements over the largest.
      ets_FloatVec block;
      block.size(end - first);
      for (int32 j = first; j < end; ++j) block[j - first] = vecA[j];
      block.normalize();
      for (int32 j = first; j < end; ++j) vecA[j] = block[j - first];
      continue;
    }
    // An all-zero block has no direction: it stays zero instead of NaN.
    if (!(s > 0.0f)) continue;
    const float scale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(s)));
    for (int32 j = first; j < end; ++j) vecA[j] *= scale;
  }
}

float vfs_blockSim(const ets_FloatVec& vec1A, const ets_FloatVec& vec2A, int32 blockSizeA, float fractionA,
                   ebs_FloatArr& blockSimArrA) {
  static const char* const kSignature =
      "float vfs_blockSim( const ets_FloatVec& vec1A, const ets_FloatVec& vec2A, int32 blockSizeA, float fractionA, "
      "ebs_FloatArr& blockSimArrA )";
  checkBlockSize(blockSizeA, kSignature);
  const int32 n = vec1A.size();
  // A shorter vec2A would be read past; a longer one is read to n.
  if (vec2A.size() < n) throw ert_Error("%s:\nvec2A (%i) is shorter than vec1A (%i)", kSignature, vec2A.size(), n);
  const int32 blocks = n / blockSizeA + (n % blockSizeA != 0 ? 1 : 0);
  ebs_FloatArr values;
  values.size(blocks);
  for (int32 b = 0; b < blocks; ++b) {
    const int32 first = b * blockSizeA;
    const int32 end = n - first > blockSizeA ? first + blockSizeA : n;
    float d = 0.0f;
    for (int32 j = first; j < end; ++j) d += vec1A[j] * vec2A[j];
    values[b] = d > 0.0f ? d : 0.0f;
  }
  blockSimArrA.sort(values, 1);
  // A fraction outside [0, 1] (or NaN) takes no more blocks than there are.
  // The product saturates first: a fraction of 1e20 or NaN made the plain
  // conversion undefined before the bounds below could hold it.
  int32 count = ebs_truncToInt32(static_cast<float>(blocks) * fractionA);
  if (!(count >= 0)) count = 0;
  if (count > blocks) count = blocks;
  ebs_FloatArr best;
  best.subArr(blockSimArrA, 0, count);
  return best.mean();
}

ets_SparseMat vfs_reversalMat(int32 sizeA) {
  ets_SparseMat mat;
  mat.setIdentity(sizeA);
  ets_FloatVec one;
  one.size(1);
  one[0] = 1.0f;
  for (int32 k = 0; k < sizeA; ++k) mat.setSpan(k, sizeA - 1 - k, one);
  return mat;
}

float vfs_rmsLength(const ets_FloatVecArr& vecArrA, const ets_FloatMat& matA) {
  const int32 n = vecArrA.size();
  if (n == 0) return 0.0f;
  float s = 0.0f;
  for (int32 i = 0; i < n; ++i) {
    const ets_FloatVec w = matA * vecArrA[i];
    s += ebs_dot(w.data, w.data, w.size());
  }
  const float rms = static_cast<float>(std::sqrt(static_cast<double>(s / static_cast<float>(n))));
  if (rms != 0.0f && !std::isinf(rms)) return rms;
  // Mapped vectors whose float squares overflowed (lengths of 2e19) gave an
  // infinite root mean square, and tiny ones (1e-25) 0: for those the sum of
  // squares is taken in double.
  const double squares = squaresInDouble(vecArrA, matA, false);
  return vfs_internal::narrowed(std::sqrt(squares / n));
}

float vfs_sqrLengthProduct(const ets_FloatVecArr& vecArrA, const ets_FloatMat& matA) {
  float product = 1.0f;
  for (int32 i = 0; i < vecArrA.size(); ++i) {
    const ets_FloatVec w = matA * vecArrA[i];
    product *= ebs_dot(w.data, w.data, w.size());
  }
  // A factor or partial product beyond float made the product inf, 0 or
  // NaN where it is finite (squared lengths 1e40 and 1e-40 give 1): those
  // are formed in double.
  if (!std::isfinite(product) || product == 0.0f) return vfs_internal::narrowed(squaresInDouble(vecArrA, matA, true));
  return product;
}

void vfs_map(ets_FloatVecArr& vecArrA, const ets_VectorMap& mapA) {
  // A map that is the array itself (a matrix mapping its own rows) read the
  // rows already replaced and gave wrong vectors from the second on: the
  // array's own transform takes every image from the rows as they were.
  vecArrA.transform(mapA);
}

void vfs_mapChain(ets_FloatVecArr& vecArrA, const ebs_ObjectCollection& mapArrA) {
  const int32 maps = mapArrA.size();
  for (int32 m = 0; m < maps; ++m) {
    ebs_ObjectPtr map = mapArrA.objectPtr(m);
    // An empty element or another class would be dereferenced or downcast.
    if (dynamic_cast<const ets_VectorMap*>(map.get()) == nullptr) {
      throw ert_Error("void vfs_mapChain( ets_FloatVecArr& vecArrA, const ebs_ObjectCollection& mapArrA ):\nelement %i "
                      "holds no vector map",
                      m);
    }
  }
  // A map of the chain that is the array itself (or borrows its rows) read
  // the rows already replaced: every image is then taken from the rows as
  // they were, and stored after.
  bool mapsOwnRows = false;
  for (int32 m = 0; m < maps; ++m) {
    const ets_FloatVecArr* rows = dynamic_cast<const ets_FloatVecArr*>(&mapArrA.object(m));
    mapsOwnRows = mapsOwnRows || (rows != nullptr && vecArrA.holdsPartOf(*rows));
  }
  ets_FloatVecArr images(mapsOwnRows ? vecArrA.size() : 0);
  for (int32 i = 0; i < vecArrA.size(); ++i) {
    ets_FloatVec t = vecArrA[i];
    for (int32 m = 0; m < maps; ++m) t = static_cast<const ets_VectorMap&>(mapArrA.object(m)).map(t);
    if (mapsOwnRows) {
      images[i] = t;
    } else {
      vecArrA[i] = t;
    }
  }
  if (mapsOwnRows) {
    for (int32 i = 0; i < vecArrA.size(); ++i) vecArrA[i] = images[i];
  }
}

ebs_FloatArr vfs_component(const ets_FloatVecArr& vecArrA, int32 indexA) {
  ebs_FloatArr result;
  result.size(vecArrA.size());
  for (int32 i = 0; i < vecArrA.size(); ++i) {
    // An index outside the vector would be read past it.
    if (indexA < 0 || indexA >= vecArrA[i].size()) {
      throw ert_Error("ebs_FloatArr vfs_component( const ets_FloatVecArr& vecArrA, int32 indexA ):\nindex %i is outside "
                      "vector %i of %i elements",
                      indexA, i, vecArrA[i].size());
    }
    result[i] = vecArrA[i][indexA];
  }
  return result;
}

ebs_FloatArr vfs_ranges(const ets_FloatVecArr& vecArrA) {
  // The first vector gives the size: an empty array would be read past.
  if (vecArrA.size() == 0) throw ert_Error("ebs_FloatArr vfs_ranges( const ets_FloatVecArr& vecArrA ):\narray is empty");
  const int32 d = vecArrA[0].size();
  ebs_FloatArr result;
  result.size(2 * d);
  for (int32 k = 0; k < d; ++k) {
    const ebs_FloatArr component = vfs_component(vecArrA, k);
    result[2 * k] = component.min();
    result[2 * k + 1] = component.max();
  }
  return result;
}

ets_FloatVecArr vfs_subVecs(const ets_FloatVecArr& vecArrA, int32 countA, int32 positionA) {
  ets_FloatVecArr result;
  vfs_subVecs(vecArrA, countA, positionA, result);
  return result;
}

void vfs_subVecs(const ets_FloatVecArr& srcArrA, int32 countA, int32 positionA, ets_FloatVecArr& dstArrA) {
  if (&srcArrA == &dstArrA) {
    const ets_FloatVecArr copy(srcArrA);
    vfs_subVecs(copy, countA, positionA, dstArrA);
    return;
  }
  dstArrA.size(srcArrA.size());
  for (int32 i = 0; i < srcArrA.size(); ++i) dstArrA[i] = subVec(srcArrA[i], countA, positionA);
}

ebs_ObjectArr vfs_subVecs(const ebs_ObjectArr& classArrA, int32 countA, int32 positionA) {
  ebs_ObjectArr result;
  result.size(classArrA.size());
  for (int32 k = 0; k < classArrA.size(); ++k) {
    ebs_ObjectPtr element = classArrA.objectPtr(k);
    const ets_FloatVecArr* vecArr = dynamic_cast<const ets_FloatVecArr*>(element.get());
    // An empty element or another class would be dereferenced or downcast.
    if (vecArr == nullptr) {
      throw ert_Error("ebs_ObjectArr vfs_subVecs( const ebs_ObjectArr& classArrA, int32 countA, int32 positionA ):\n"
                      "element %i holds no ets_FloatVecArr",
                      k);
    }
    result.set(k, vfs_subVecs(*vecArr, countA, positionA));
  }
  return result;
}
