#include "Kernel/common/src/Converter/featurevectorcreator.h"

#include <cmath>
#include <cstring>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Converter/converterlib.h"
#include "Kernel/common/src/Converter/vcv_internal.h"
#include "Kernel/common/src/Tensor/tensorlib.h"
#include "Kernel/common/src/Tensor/vectormap.h"

namespace {

// The open creator calls on this thread and what their budget has left.
thread_local int32 tOpenCreatorCalls = 0;
thread_local int64 tCallPixelsLeft = 0;

}  // namespace

vcv_CallBudget::vcv_CallBudget() {
  if (tOpenCreatorCalls++ == 0) tCallPixelsLeft = vcv_kMaxCallPixels;
}

vcv_CallBudget::~vcv_CallBudget() { --tOpenCreatorCalls; }

bool vcv_CallBudget::take(int64 pixelsA) {
  if (tOpenCreatorCalls == 0) return true;
  if (pixelsA > tCallPixelsLeft) return false;
  tCallPixelsLeft -= pixelsA;
  return true;
}

using vcv_internal::checkedSource;

namespace {

const int32 kVersion = 100;

bool isText(const esm_OutStream& outA) { return outA.ioType() == esm_IO_ASCII; }

}  // namespace

// vcv_FeatureVectorCreator

vcv_FeatureVectorCreator::vcv_FeatureVectorCreator(const vcv_FeatureVectorCreator& creatorA)
    : ert_RefCounted(), ebs_Object() {
  operator=(creatorA);
}

vcv_FeatureVectorCreator::vcv_FeatureVectorCreator(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vcv_FeatureVectorCreator::operator=(const ebs_Object& objectA) {
  return operator=(checkedSource<vcv_FeatureVectorCreator>(
      objectA, vcv_CID_FeatureVectorCreator,
      "ebs_Object& vcv_FeatureVectorCreator::operator=( const ebs_Object& objectA )"));
}

bool vcv_FeatureVectorCreator::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vcv_classIdOf(vcv_CID_FeatureVectorCreator));
}

const ebs_ClassId& vcv_FeatureVectorCreator::classId() const { return vcv_classIdOf(vcv_CID_FeatureVectorCreator); }

// vcv_FvcCatArr

vcv_FvcCatArr::vcv_FvcCatArr() {
  // Shrinking keeps the buffers: later calls reuse the capacity reached.
  tmpVecE.fitMemory = false;
  catVecE.fitMemory = false;
}

vcv_FvcCatArr::vcv_FvcCatArr(const vcv_FvcCatArr& arrA) : ert_RefCounted(), vcv_FeatureVectorCreator() {
  tmpVecE.fitMemory = false;
  catVecE.fitMemory = false;
  operator=(arrA);
}

vcv_FvcCatArr::vcv_FvcCatArr(const ebs_Object& objectA) : vcv_FvcCatArr() { operator=(objectA); }

ebs_Object& vcv_FvcCatArr::operator=(const ebs_Object& objectA) {
  return operator=(checkedSource<vcv_FvcCatArr>(objectA, vcv_CID_FvcCatArr,
                                                "ebs_Object& vcv_FvcCatArr::operator=( const ebs_Object& objectA )"));
}

vcv_FeatureVectorCreator& vcv_FvcCatArr::operator=(const vcv_FeatureVectorCreator& creatorA) {
  operator=(static_cast<const ebs_Object&>(creatorA));
  return *this;
}

vcv_FvcCatArr& vcv_FvcCatArr::operator=(const vcv_FvcCatArr& arrA) {
  if (this == &arrA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectArr formerArr(arrE, 1);
  const ebs_ObjectPtr formerVecMap = vecMapE.ptr();
  arrE = arrA.arrE;  // element-wise clones
  vecMapE = arrA.vecMapE;
  return *this;
}

const ebs_ClassId& vcv_FvcCatArr::classId() const { return vcv_classIdOf(vcv_CID_FvcCatArr); }

esm_OutStream& vcv_FvcCatArr::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  const bool text = isText(outA);
  if (text) outA.write("arr =     ");
  arrE.write(outA);
  if (text) outA.newLine().write("vec map = ");
  vecMapE.write(outA);
  if (text) outA.newLine();
  return outA;
}

esm_InStream& vcv_FvcCatArr::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  if (inA.ioType() == esm_IO_ASCII) {
    inA.expect("arr =");
    arrE.read(inA);
    // Optional: without it the map stays as it was.
    if (inA.match("vec map =")) vecMapE.read(inA);
  } else {
    arrE.read(inA);
    vecMapE.read(inA);
  }
  checkConsistency();
  return inA;
}

void vcv_FvcCatArr::checkConsistency() const {
  static const char* const kSig = "void vcv_FvcCatArr::checkConsistency() const";
  const ebs_ClassId& creatorClass = vcv_classIdOf(vcv_CID_FeatureVectorCreator);
  for (int32 i = 0; i < arrE.size(); ++i) {
    const ebs_Object* member = arrE[i].get();
    if (member == nullptr || !member->isA(creatorClass)) {
      throw ert_Error("%s:\ninvalid fvc object '%s' in arrE[ %i ]\n", kSig,
                      member != nullptr ? member->classId().name : "NULL", i);
    }
  }
  if (!vecMapE.isNull() && !vecMapE.get()->isA(ets_classIdOf(ets_CID_VectorMap))) {
    throw ert_Error("%s:\ninvalid vecMapE '%s'", kSig, vecMapE.get()->classId().name);
  }
}

float vcv_FvcCatArr::process(const eim_Image& imageA, const egp_SpatialGraph& graphA, ets_FloatVec& vecA) const {
  // The members share the call's budget.
  const vcv_CallBudget call;
  // Members are checked here too: assignment and direct edits do not run
  // the read's check, and a member must never be cast unchecked.
  checkConsistency();
  catVecE.size(0);
  float sum = 0.0f;
  // The same sum in double: finite values near the float limit overflow the
  // float sum (their mean is finite).
  double wideSum = 0.0;
  const int32 n = arrE.size();
  for (int32 i = 0; i < n; ++i) {
    const float value = static_cast<const vcv_FeatureVectorCreator&>(*arrE[i].get()).process(imageA, graphA, tmpVecE);
    // The concatenated size in 64-bit: refused with the array's allocation
    // error instead of wrapping.
    const int64 total = static_cast<int64>(catVecE.size()) + tmpVecE.size();
    if (total > 0x7fffffff) {
      throw ert_Error("%s:\nFailed to allocate %lli units of %i bytes\n", "void ert_TmplArr<Type>::size( int32 sizeA )",
                      static_cast<long long>(total), 4);
    }
    const int32 old = catVecE.size();
    if (total > catVecE.allocatedSize && old > 0) {
      // Sizing beyond the capacity starts a new buffer: the elements so far
      // are carried over.
      ets_FloatVec kept(catVecE);
      catVecE.size(static_cast<int32>(total));
      memcpy(catVecE.data, kept.data, sizeof(float) * static_cast<size_t>(old));
    } else {
      catVecE.size(static_cast<int32>(total));
    }
    if (tmpVecE.size() > 0) memcpy(catVecE.data + old, tmpVecE.data, sizeof(float) * static_cast<size_t>(tmpVecE.size()));
    sum += value;
    wideSum += value;
  }
  if (!vecMapE.isNull()) {
    ets_FloatVec mapped;
    static_cast<const ets_VectorMap&>(*vecMapE.get()).map(catVecE, mapped);
    vecA = mapped;
  } else {
    vecA = catVecE;
  }
  if (n == 0) return 0.0f;
  const float mean = sum / static_cast<float>(n);
  // Members of values near the float limit gave an infinite or NaN mean
  // although every value was finite: the mean of the double sum is finite.
  // Every other chain keeps the float mean.
  if (!std::isfinite(mean) && std::isfinite(wideSum)) return static_cast<float>(wideSum / n);
  return mean;
}
