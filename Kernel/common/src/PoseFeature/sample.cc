#include "Kernel/common/src/PoseFeature/sample.h"

#include <cmath>
#include <cstdint>

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/streamref.h"
#include "Kernel/common/src/BitFeature/feature_internal.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/PoseFeature/posefeaturelib.h"
#include "Kernel/common/src/Tensor/floatvec.h"

namespace {

const int32 kVersion = 100;

// widthA x heightA as a pixel count, refused when it leaves int32.
int32 pixelCount(const char* signatureA, int32 widthA, int32 heightA) {
  const int64 n = static_cast<int64>(widthA) * heightA;
  if (widthA < 0 || heightA < 0 || n > INT32_MAX) {
    vbf_internal::refuse(signatureA, "%i x %i is not a patch size", widthA, heightA);
  }
  return static_cast<int32>(n);
}

}  // namespace

ebs_Object& vpf_Sample::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<vpf_Sample>(objectA, vpf_classIdOf(vpf_CID_Sample)));
}

vpf_Sample& vpf_Sample::operator=(const vpf_Sample& sampleA) {
  if (&sampleA == this) return *this;
  dataE = sampleA.dataE;
  avgE = sampleA.avgE;
  invDevE = sampleA.invDevE;
  return *this;
}

bool vpf_Sample::operator==(const ebs_Object& objectA) const { return objectA.isA(vpf_classIdOf(vpf_CID_Sample)); }

const ebs_ClassId& vpf_Sample::classId() const { return vpf_classIdOf(vpf_CID_Sample); }

void vpf_Sample::init() {
  avgE = 0.0f;
  invDevE = 0.0f;
}

void vpf_Sample::finish(int64 countA, uint64 sumA, uint64 sqrSumA) {
  // Without pixels there is no mean (1 / 0 would give infinities and NaN).
  if (countA <= 0) {
    init();
    return;
  }
  const float r = static_cast<float>(1.0 / static_cast<double>(countA));
  avgE = static_cast<float>(sumA) * r;
  const float meanSquare = static_cast<float>(sqrSumA) * r;
  const float dev = std::sqrt(meanSquare - avgE * avgE);
  // A variance that rounding made negative gives NaN: no deviation.
  invDevE = dev > 0.0f ? static_cast<float>(1.0 / static_cast<double>(dev)) : 0.0f;
}

void vpf_Sample::assign(const uint8* patchA, int32 imageWidthA, int32 widthA, int32 heightA) {
  const int32 n = pixelCount("void vpf_Sample::assign( const uint8* patchA, int32 imageWidthA, int32 widthA, int32 "
                             "heightA )",
                             widthA, heightA);
  // patchA may lie in this sample's own bytes (a window of them): resizing
  // released them before they were read, and rows copied over one another
  // overwrote bytes still to be read. They are copied aside first.
  ebs_ByteArr own;
  if (dataE.size() > 0 && reinterpret_cast<uintptr_t>(patchA) >= reinterpret_cast<uintptr_t>(dataE.data) &&
      reinterpret_cast<uintptr_t>(patchA) < reinterpret_cast<uintptr_t>(dataE.data + dataE.size())) {
    own = dataE;
    patchA = own.data + (patchA - dataE.data);
  }
  dataE.size(n);
  // In 64 bits: from 66052 pixels of 255 on the sum of squares passed 2^32
  // and wrapped (a patch of two halves 0 and 255 had no deviation). Below
  // that the sums are the same, and so are their floats.
  uint64 s = 0;
  uint64 q = 0;
  for (int32 y = 0; y < heightA; ++y) {
    const uint8* row = patchA + static_cast<int64>(y) * imageWidthA;
    uint8* out = dataE.data + static_cast<int64>(y) * widthA;
    for (int32 x = 0; x < widthA; ++x) {
      out[x] = row[x];
      s += row[x];
      q += static_cast<uint64>(row[x]) * row[x];
    }
  }
  finish(n, s, q);
}

void vpf_Sample::assign(const ebs_FloatArr& floatArrA, int32 widthA, int32 heightA) {
  const char* signature = "void vpf_Sample::assign( const ebs_FloatArr& floatArrA, int32 widthA, int32 heightA )";
  const int32 n = pixelCount(signature, widthA, heightA);
  // A shorter source would be read past its end.
  if (floatArrA.size() < n) {
    vbf_internal::refuse(signature, "%i floats for a %i x %i patch", floatArrA.size(), widthA, heightA);
  }
  dataE.size(n);
  const float lo = floatArrA.min();
  const float hi = floatArrA.max();
  const float scale = lo < hi ? static_cast<float>(255.0 / (static_cast<double>(hi) - static_cast<double>(lo))) : 0.0f;
  // Finite values closer together than 255 / FLT_MAX made the scale
  // infinite, and every value above the lowest the byte 255: those are
  // scaled in double.
  const double fineScale = lo < hi && std::isfinite(lo) && std::isfinite(hi) && std::isinf(scale)
                               ? 255.0 / (static_cast<double>(hi) - static_cast<double>(lo))
                               : 0.0;
  uint64 s = 0;
  uint64 q = 0;
  for (int32 i = 0; i < n; ++i) {
    float v = fineScale != 0.0 ? static_cast<float>((static_cast<double>(floatArrA[i]) - lo) * fineScale)
                               : (floatArrA[i] - lo) * scale;
    // A value further from the minimum than the float range (1e38 over
    // -3e38) made the difference infinite, so the byte 255 for every value
    // above the middle: that difference is taken in double, every other
    // value keeps its float steps.
    if (std::isinf(v) && std::isfinite(floatArrA[i]) && std::isfinite(scale)) {
      v = static_cast<float>((static_cast<double>(floatArrA[i]) - static_cast<double>(lo)) * scale);
    }
    // In [0, 255] for finite values (truncated); NaN and infinite values,
    // whose conversion would be undefined, are held to that range.
    const uint32 b = v >= 1.0f ? (v < 255.0f ? static_cast<uint32>(v) : 255u) : 0u;
    dataE[i] = static_cast<uint8>(b);
    s += b;
    q += static_cast<uint64>(b) * b;
  }
  finish(n, s, q);
}

void vpf_Sample::normalizedVec(ets_FloatVec& vecA) const {
  vecA.size(dataE.size());
  for (int32 i = 0; i < dataE.size(); ++i) vecA[i] = (static_cast<float>(dataE[i]) - avgE) * invDevE;
}

void vpf_Sample::saveNormalized(const char* fileA, int32 widthA, int32 heightA) const {
  const char* signature = "void vpf_Sample::saveNormalized( const char* fileA, int32 widthA, int32 heightA ) const";
  const int32 n = pixelCount(signature, widthA, heightA);
  if (n != dataE.size()) vbf_internal::refuse(signature, "%i x %i does not hold %i bytes", widthA, heightA, dataE.size());
  ets_FloatVec v;
  normalizedVec(v);
  float dot = 0.0f;
  for (int32 i = 0; i < v.size(); ++i) dot += v[i] * v[i];
  esm_stdOut.write(std::sqrt(dot));
  esm_stdOut.put(' ');
  esm_stdOut.write(v.mean());
  esm_stdOut.put(' ');
  esm_stdOut.write(v.min());
  esm_stdOut.put(' ');
  esm_stdOut.write(v.max());
  esm_stdOut.put('\n');
  eim_ByteImage image(widthA, heightA);
  for (int32 i = 0; i < n; ++i) {
    const float g = 30.0f * v[i] + 128.0f;
    image.data[i] = g > 255.0f ? 255 : g >= 0.0f ? static_cast<uint8>(g) : 0;
  }
  image.save(fileA, esm_IO_BMP);
}

void vpf_Sample::saveData(const char* fileA, int32 widthA, int32 heightA) const {
  const char* signature = "void vpf_Sample::saveData( const char* fileA, int32 widthA, int32 heightA ) const";
  const int32 n = pixelCount(signature, widthA, heightA);
  if (n > dataE.size()) vbf_internal::refuse(signature, "%i x %i exceeds %i bytes", widthA, heightA, dataE.size());
  eim_ByteImage image(widthA, heightA);
  for (int32 i = 0; i < n; ++i) image.data[i] = dataE[i];
  image.save(fileA, esm_IO_PNG);
}

esm_OutStream& vpf_Sample::write(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, kVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.object("data =", 10, dataE);
  fields.value("avg =", 10, avgE);
  fields.value("inv dev =", 10, invDevE);
  return outA;
}

esm_InStream& vpf_Sample::read(esm_InStream& inA) {
  vbf_internal::readHead(*this, inA, kVersion);
  vpf_Sample stored;
  vbf_internal::FieldReader fields(inA);
  fields.object("data =", stored.dataE);
  fields.value("avg =", stored.avgE);
  fields.value("inv dev =", stored.invDevE);
  operator=(stored);
  return inA;
}
