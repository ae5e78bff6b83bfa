#include "Kernel/common/src/NeuralNet/nnlib.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/floatarrarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/NeuralNet/activityscheme.h"
#include "Kernel/common/src/NeuralNet/boosted.h"
#include "Kernel/common/src/NeuralNet/fastmlpnet.h"
#include "Kernel/common/src/NeuralNet/learnparam.h"
#include "Kernel/common/src/NeuralNet/mlplayer.h"
#include "Kernel/common/src/NeuralNet/mlpnet.h"
#include "Kernel/common/src/NeuralNet/mlpnode.h"
#include "Kernel/common/src/NeuralNet/trainparam.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

const int32 kNeuralNetClassCount = 14;

// enn_Node precedes its base enn_Net: the registry binds bases by name once
// the whole table is in, so the order is free.
constinit ebs_ClassId g_neuralNetClasses[kNeuralNetClassCount] = {
    {0xd000, "enn_NoClass", "enn_NoClass"},
    {0xd001, "enn_Node", "enn_Net"},
    {0xd002, "enn_Layer", "ebs_Object"},
    {0xd003, "enn_Net", "ebs_Object"},
    {0xd004, "enn_LearnParam", "ebs_Object"},
    {0xd005, "enn_MlpNode", "enn_Node"},
    {0xd006, "enn_MlpLayer", "enn_Layer"},
    {0xd007, "enn_MlpNet", "enn_Net"},
    {0xd008, "enn_MlpLearnParam", "enn_LearnParam"},
    {0xd009, "enn_FastMlpNet", "enn_Net"},
    {0xd00a, "enn_TrainParam", "ebs_Object"},
    {0xd00b, "enn_ActivityScheme", "ebs_Object"},
    {0xd00c, "enn_BoostedClassifier", "enn_Net"},
    {0xd00d, "enn_AdaBoostParam", "ebs_Object"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
[[maybe_unused]] ebs_Object* make() {
  return new Type();
}

// One creator per position; null is the library's refusal. The abstract
// bases stay null for good; a class whose code has not arrived yet joins by
// filling its line.
constinit const Creator g_creators[kNeuralNetClassCount] = {
    nullptr,                    // 0xd000 enn_NoClass
    nullptr,                    // 0xd001 enn_Node (abstract)
    nullptr,                    // 0xd002 enn_Layer (abstract)
    nullptr,                    // 0xd003 enn_Net (abstract)
    nullptr,                    // 0xd004 enn_LearnParam (base only)
    make<enn_MlpNode>,          // 0xd005
    make<enn_MlpLayer>,         // 0xd006
    make<enn_MlpNet>,           // 0xd007
    make<enn_MlpLearnParam>,    // 0xd008
    make<enn_FastMlpNet>,       // 0xd009
    make<enn_TrainParam>,       // 0xd00a
    make<enn_ActivityScheme>,   // 0xd00b
    make<enn_BoostedClassifier>,  // 0xd00c
    make<enn_AdaBoostParam>,    // 0xd00d
};

bool g_registered = false;
bool g_initDone = false;

[[noreturn]] void refuse(uint32 positionA) {
  throw ert_Error("ebs_Object* enn_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_neuralNetClasses[positionA].name);
}

const char kGetElementSig[] = "const ebs_Object& enn_getElement( const ebs_Object& arrA, int32 indexA )";

[[noreturn]] void unrecognised(const ebs_Object& arrA) {
  throw ert_Error("%s:\narrA (%s) is not a recognized array type", kGetElementSig, arrA.classId().name);
}

}  // namespace

int32 enn_classCount() { return kNeuralNetClassCount; }

const ebs_ClassId& enn_classIdOf(uint32 classIdA) {
  uint32 position = classIdA & 0xfff;
  return g_neuralNetClasses[position < static_cast<uint32>(kNeuralNetClassCount) ? position : 0];
}

ebs_Object* enn_create(uint32 classIdA) {
  if (classIdA - 0xd000u < static_cast<uint32>(kNeuralNetClassCount)) {
    uint32 position = classIdA - 0xd000u;
    if (g_creators[position] != nullptr) return g_creators[position]();
    refuse(position);
  }
  uint32 position = classIdA & 0xfff;
  if (position >= static_cast<uint32>(kNeuralNetClassCount)) {
    throw ert_Error("ebs_Object* enn_create( uint32 classIdA ): cannot create class of type number '%u' class is not "
                    "registred",
                    classIdA);
  }
  refuse(position);
}

void enn_registerClasses() {
  // The flag is set first: a call made while the registration runs, or after
  // it failed, returns at once instead of registering twice.
  if (g_registered) return;
  g_registered = true;
  ebs_registerLib(13, g_neuralNetClasses, kNeuralNetClassCount, enn_create);
}

void enn_init() {
  if (g_initDone) return;
  g_initDone = true;
  ets_init();
  enn_registerClasses();
}

int32 enn_elementCount(const ebs_Object& arrA) {
  switch (arrA.classId().number) {
    case ebs_CID_ObjectList:
      return static_cast<const ebs_ObjectList&>(arrA).size();
    case ebs_CID_ObjectArr:
      return static_cast<const ebs_ObjectArr&>(arrA).size();
    case ebs_CID_FloatArrArr:
      return static_cast<const ebs_FloatArrArr&>(arrA).size();
    case ets_CID_FloatVecArr:
      return static_cast<const ets_FloatVecArr&>(arrA).size();
    default:
      unrecognised(arrA);
  }
}

const ebs_Object& enn_getElement(const ebs_Object& arrA, int32 indexA) {
  // The index is checked although callers should pass a valid one: an index
  // outside 0 .. count - 1 (a collection read from stored data that holds
  // fewer samples than the caller's references) would read past the
  // collection's elements, or walk the list's cursor off its ends.
  int32 count = enn_elementCount(arrA);
  if (indexA < 0 || indexA >= count) {
    throw ert_Error("%s:\nindexA %i out of range [0, %i)", kGetElementSig, indexA, count);
  }
  switch (arrA.classId().number) {
    case ebs_CID_ObjectList:
      return static_cast<const ebs_ObjectList&>(arrA).object(indexA);
    case ebs_CID_ObjectArr:
      return static_cast<const ebs_ObjectArr&>(arrA).object(indexA);
    case ebs_CID_FloatArrArr:
      return static_cast<const ebs_FloatArrArr&>(arrA)[indexA];
    default:
      return static_cast<const ets_FloatVecArr&>(arrA)[indexA];
  }
}
