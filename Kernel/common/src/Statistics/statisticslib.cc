#include "Kernel/common/src/Statistics/statisticslib.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Statistics/ica.h"
#include "Kernel/common/src/Statistics/kalmanfilters.h"
#include "Kernel/common/src/Statistics/kernel.h"
#include "Kernel/common/src/Statistics/lda.h"
#include "Kernel/common/src/Statistics/linest.h"
#include "Kernel/common/src/Statistics/svm.h"
#include "Kernel/common/src/Statistics/svmtrain.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

const int32 kStatisticsClassCount = 20;

// Constant-initialised: usable before any other static initialiser runs.
constinit ebs_ClassId g_statisticsClasses[kStatisticsClassCount] = {
    {0xc000, "est_NoClass", "est_NoClass"},
    {0xc001, "est_FloatPCAResult", "est_PCAResult"},
    {0xc002, "est_Histogram", "est_NoClass"},
    {0xc003, "est_PCA", "est_NoClass"},
    {0xc004, "est_PCAResult", "est_NoClass"},
    {0xc005, "est_FloatLinEstResult", "ebs_Object"},
    {0xc006, "est_LinearEstimator", "ebs_Object"},
    {0xc007, "est_SvdEstimator", "ebs_Object"},
    {0xc008, "est_Kalman", "ebs_Object"},
    {0xc009, "est_KalmanReg", "est_Kalman"},
    {0xc00a, "est_KalmanSeq", "est_Kalman"},
    {0xc00b, "est_KalmanSRIF", "est_Kalman"},
    {0xc00c, "est_LDA", "ebs_Object"},
    {0xc00d, "est_ICA", "ebs_Object"},
    {0xc00e, "est_SVM", "ets_ScalarMap"},
    {0xc00f, "est_SVMTrainParam", "ebs_Object"},
    {0xc010, "est_IdentityKernel", "ets_ScalarRelation"},
    {0xc011, "est_GaussianKernel", "ets_ScalarRelation"},
    {0xc012, "est_SVMTrainData", "ebs_Object"},
    {0xc013, "est_FermiKernel", "ets_ScalarRelation"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
ebs_Object* make() {
  return new Type();
}

// One creator per position; null is the library's refusal. The classes
// without code in this system and the abstract Kalman base stay null for
// good; a class whose code has not arrived yet joins by filling its line
// with make<Type>.
constinit const Creator g_creators[kStatisticsClassCount] = {
    nullptr,  // 0xc000 est_NoClass
    nullptr,  // 0xc001 est_FloatPCAResult (no code in this system)
    nullptr,  // 0xc002 est_Histogram (no code in this system)
    nullptr,  // 0xc003 est_PCA (no code in this system)
    nullptr,  // 0xc004 est_PCAResult (no code in this system)
    make<est_FloatLinEstResult>,  // 0xc005 est_FloatLinEstResult
    make<est_LinearEstimator>,  // 0xc006 est_LinearEstimator
    nullptr,  // 0xc007 est_SvdEstimator (no code in this system)
    nullptr,  // 0xc008 est_Kalman (abstract)
    make<est_KalmanReg>,  // 0xc009 est_KalmanReg
    make<est_KalmanSeq>,  // 0xc00a est_KalmanSeq
    make<est_KalmanSRIF>,  // 0xc00b est_KalmanSRIF
    make<est_LDA>,  // 0xc00c est_LDA
    make<est_ICA>,  // 0xc00d est_ICA
    make<est_SVM>,  // 0xc00e est_SVM
    make<est_SVMTrainParam>,  // 0xc00f est_SVMTrainParam
    make<est_IdentityKernel>,  // 0xc010 est_IdentityKernel
    make<est_GaussianKernel>,  // 0xc011 est_GaussianKernel
    make<est_SVMTrainData>,  // 0xc012 est_SVMTrainData
    make<est_FermiKernel>,  // 0xc013 est_FermiKernel
};

bool g_registered = false;
bool g_initDone = false;

[[noreturn]] void refuse(uint32 positionA) {
  throw ert_Error("ebs_Object* est_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_statisticsClasses[positionA].name);
}

}  // namespace

int32 est_classCount() { return kStatisticsClassCount; }

const ebs_ClassId& est_classIdOf(uint32 classIdA) {
  uint32 position = classIdA & 0xfff;
  return g_statisticsClasses[position < static_cast<uint32>(kStatisticsClassCount) ? position : 0];
}

ebs_Object* est_create(uint32 classIdA) {
  // Only the exact numbers create: other bits above the position never do,
  // even when the position names a creatable class.
  if (classIdA - 0xc000u < static_cast<uint32>(kStatisticsClassCount)) {
    uint32 position = classIdA - 0xc000u;
    if (g_creators[position] != nullptr) return g_creators[position]();
    refuse(position);
  }
  uint32 position = classIdA & 0xfff;
  if (position >= static_cast<uint32>(kStatisticsClassCount)) {
    throw ert_Error("ebs_Object* est_create( uint32 classIdA ): cannot create class of type number '%u' class is not "
                    "registred",
                    classIdA);
  }
  refuse(position);
}

void est_registerClasses() {
  if (g_registered) return;
  g_registered = true;
  ebs_registerLib(12, g_statisticsClasses, kStatisticsClassCount, est_create);
}

void est_init() {
  if (g_initDone) return;
  g_initDone = true;
  ets_init();
  est_registerClasses();
}
