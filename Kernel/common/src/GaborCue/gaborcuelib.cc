#include "Kernel/common/src/GaborCue/gaborcuelib.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/GaborCue/abscue.h"
#include "Kernel/common/src/GaborCue/abshomcuearr.h"
#include "Kernel/common/src/GaborCue/abshomtrf.h"
#include "Kernel/common/src/GaborCue/absnetcue.h"
#include "Kernel/common/src/GaborCue/abspyrtrf.h"
#include "Kernel/common/src/GaborCue/aphbunchcue.h"
#include "Kernel/common/src/GaborCue/aphbunchcuearr.h"
#include "Kernel/common/src/GaborCue/aphbunchgraph.h"
#include "Kernel/common/src/GaborCue/aphcompactcuearr.h"
#include "Kernel/common/src/GaborCue/aphcompactcuearrrelator.h"
#include "Kernel/common/src/GaborCue/aphcue.h"
#include "Kernel/common/src/GaborCue/aphhomcuearr.h"
#include "Kernel/common/src/GaborCue/aphhomcueimg.h"
#include "Kernel/common/src/GaborCue/aphhomtrf.h"
#include "Kernel/common/src/GaborCue/aphpyrtrf.h"
#include "Kernel/common/src/GaborCue/aphreducedcuearr.h"
#include "Kernel/common/src/GaborCue/aphspctrf.h"
#include "Kernel/common/src/GaborCue/dispcuearrthrrelator.h"
#include "Kernel/common/src/GaborCue/dispgraphimagerelator.h"
#include "Kernel/common/src/GaborCue/frqkernel.h"
#include "Kernel/common/src/GaborCue/frqtrafo.h"
#include "Kernel/common/src/GaborCue/gaborparam.h"
#include "Kernel/common/src/GaborCue/netgraphtrainparam.h"
#include "Kernel/common/src/GaborCue/netintegrator.h"
#include "Kernel/common/src/GaborCue/spctrafo.h"
#include "Kernel/common/src/NeuralNet/nnlib.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

const int32 kGaborCueClassCount = 35;

// Constant-initialised: usable before any other static initialiser runs. The
// registry binds the bases by name once the table is in; the evc_ bases are
// registered by evc_init, which runs first.
constinit ebs_ClassId g_gaborCueClasses[kGaborCueClassCount] = {
    {0x16000, "egc_NoClass", "egc_NoClass"},
    {0x16001, "egc_GaborParam", "ebs_Object"},
    {0x16002, "egc_SpcTrafo", "ebs_Object"},
    {0x16003, "egc_FrqTrafo", "ebs_Object"},
    {0x16004, "egc_SpcKernel", "ebs_Object"},
    {0x16005, "egc_FrqKernel", "ebs_Object"},
    {0x16006, "egc_AbsCue", "evc_Cue"},
    {0x16007, "egc_APhCue", "evc_Cue"},
    {0x16008, "egc_AbsHomCueArr", "evc_CueCollection"},
    {0x16009, "egc_APhHomCueArr", "evc_CueCollection"},
    {0x1600a, "egc_AbsHomCueImg", "evc_CueImage"},
    {0x1600b, "egc_APhHomCueImg", "evc_CueImage"},
    {0x1600c, "egc_AbsPyrCueImg", "evc_CueImage"},
    {0x1600d, "egc_APhPyrCueImg", "evc_CueImage"},
    {0x1600e, "egc_APhSpcCueImg", "evc_CueImage"},
    {0x1600f, "egc_AbsHomTrf", "evc_Trafo"},
    {0x16010, "egc_APhHomTrf", "evc_Trafo"},
    {0x16011, "egc_AbsPyrTrf", "evc_Trafo"},
    {0x16012, "egc_APhPyrTrf", "evc_Trafo"},
    {0x16013, "egc_APhSpcTrf", "evc_Trafo"},
    {0x16014, "egc_AbsNetCue", "evc_Cue"},
    {0x16015, "egc_AbsNetCueArr", "evc_CueCollection"},
    {0x16016, "egc_AbsNetGraph", "evc_CueGraph"},
    {0x16017, "egc_APhBunchCue", "egc_APhHomCueArr"},
    {0x16018, "egc_APhBunchCueArr", "evc_CueCollection"},
    {0x16019, "egc_APhBunchGraph", "evc_CueGraph"},
    {0x1601a, "egc_DispGraphImageRelator", "evc_GraphImageRelator"},
    {0x1601b, "egc_DispCueArrThrRelator", "evc_DispSimRelator"},
    {0x1601c, "egc_DispCueArrThrWgtRelator", "evc_DispSimRelator"},
    {0x1601d, "egc_NetIntegrator", "evc_Integrator"},
    {0x1601e, "egc_TrainDataParam", "ebs_Object"},
    {0x1601f, "egc_NetGraphTrainParam", "evc_GraphTrainParam"},
    {0x16020, "egc_APhCompactCueArr", "evc_CueCollection"},
    {0x16021, "egc_APhCompactCueArrRelator", "evc_Relator"},
    {0x16022, "egc_APhReducedCueArr", "evc_CueCollection"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
[[maybe_unused]] ebs_Object* make() {
  return new Type();
}

// One creator per position; null is the library's refusal. A class whose
// code has not arrived yet joins by filling its line (and, for a transform,
// its set-up in egc_createTrafo).
constinit const Creator g_creators[kGaborCueClassCount] = {
    nullptr,               // 0x16000 egc_NoClass
    make<egc_GaborParam>,  // 0x16001
    make<egc_SpcTrafo>,    // 0x16002
    make<egc_FrqTrafo>,    // 0x16003
    make<egc_SpcKernel>,   // 0x16004
    make<egc_FrqKernel>,   // 0x16005
    make<egc_AbsCue>,      // 0x16006
    make<egc_APhCue>,      // 0x16007
    make<egc_AbsHomCueArr>,  // 0x16008
    make<egc_APhHomCueArr>,  // 0x16009
    make<egc_AbsHomCueImg>,  // 0x1600a
    make<egc_APhHomCueImg>,  // 0x1600b
    make<egc_AbsPyrCueImg>,  // 0x1600c
    make<egc_APhPyrCueImg>,  // 0x1600d
    make<egc_APhSpcCueImg>,  // 0x1600e
    make<egc_AbsHomTrf>,   // 0x1600f
    make<egc_APhHomTrf>,   // 0x16010
    make<egc_AbsPyrTrf>,   // 0x16011
    make<egc_APhPyrTrf>,   // 0x16012
    make<egc_APhSpcTrf>,   // 0x16013
    make<egc_AbsNetCue>,      // 0x16014
    make<egc_AbsNetCueArr>,   // 0x16015
    make<egc_AbsNetGraph>,    // 0x16016
    make<egc_APhBunchCue>,    // 0x16017
    make<egc_APhBunchCueArr>,  // 0x16018
    make<egc_APhBunchGraph>,   // 0x16019
    make<egc_DispGraphImageRelator>,  // 0x1601a
    make<egc_DispCueArrThrRelator>,     // 0x1601b
    make<egc_DispCueArrThrWgtRelator>,  // 0x1601c
    make<egc_NetIntegrator>,       // 0x1601d
    make<egc_TrainDataParam>,      // 0x1601e
    make<egc_NetGraphTrainParam>,  // 0x1601f
    make<egc_APhCompactCueArr>,  // 0x16020
    make<egc_APhCompactCueArrRelator>,  // 0x16021
    make<egc_APhReducedCueArr>,  // 0x16022
};

bool g_registered = false;
bool g_initDone = false;

[[noreturn]] void refuse(uint32 positionA) {
  throw ert_Error("ebs_Object* egc_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_gaborCueClasses[positionA].name);
}

// What the factory does to a transform it made: hand it the parameters, clear
// its set-up flag and, for the amplitude pyramid, set the sub-pixel flag.
// Each transform class joins here when its code arrives; until then egc_create
// refuses it before this is reached.
void setUp(ebs_Object& trafoA, const egc_GaborParam& gaborParamA, bool subPixelA) {
  switch (trafoA.classId().number) {
    case egc_CID_APhHomTrf: {
      egc_APhHomTrf& trafo = static_cast<egc_APhHomTrf&>(trafoA);
      trafo.gaborParamE = gaborParamA;
      trafo.initializedE = false;
      break;
    }
    case egc_CID_AbsPyrTrf: {
      egc_AbsPyrTrf& trafo = static_cast<egc_AbsPyrTrf&>(trafoA);
      trafo.gaborParamE = gaborParamA;
      trafo.initializedE = false;
      trafo.subPixelE = subPixelA;
      break;
    }
    case egc_CID_AbsHomTrf: {
      egc_AbsHomTrf& trafo = static_cast<egc_AbsHomTrf&>(trafoA);
      trafo.gaborParamE = gaborParamA;
      trafo.initializedE = false;
      break;
    }
    case egc_CID_APhPyrTrf: {
      egc_APhPyrTrf& trafo = static_cast<egc_APhPyrTrf&>(trafoA);
      trafo.gaborParamE = gaborParamA;
      trafo.initializedE = false;
      break;
    }
    case egc_CID_APhSpcTrf:
      static_cast<egc_APhSpcTrf&>(trafoA).gaborParamE = gaborParamA;
      break;
    default:
      break;
  }
}

}  // namespace

int32 egc_classCount() { return kGaborCueClassCount; }

const ebs_ClassId& egc_classIdOf(uint32 classIdA) {
  uint32 position = classIdA & 0xfff;
  return g_gaborCueClasses[position < static_cast<uint32>(kGaborCueClassCount) ? position : 0];
}

ebs_Object* egc_create(uint32 classIdA) {
  // Only the exact numbers create: other bits above the position never do.
  if (classIdA - 0x16000u < static_cast<uint32>(kGaborCueClassCount)) {
    uint32 position = classIdA - 0x16000u;
    if (g_creators[position] != nullptr) return g_creators[position]();
    refuse(position);
  }
  uint32 position = classIdA & 0xfff;
  if (position >= static_cast<uint32>(kGaborCueClassCount)) {
    throw ert_Error("ebs_Object* egc_create( uint32 classIdA ): cannot create class of type number '%u' class is not "
                    "registred",
                    classIdA);
  }
  refuse(position);
}

void egc_registerClasses() {
  // The flag is set first: a call made while the registration runs, or after
  // it failed, returns at once instead of registering twice.
  if (g_registered) return;
  g_registered = true;
  ebs_registerLib(22, g_gaborCueClasses, kGaborCueClassCount, egc_create);
}

void egc_init() {
  if (g_initDone) return;
  g_initDone = true;
  evc_init();
  enn_init();
  egc_registerClasses();
}

ebs_ObjectPtr egc_createTrafo(const ebs_ClassId& cueCidA, const egc_GaborParam& gaborParamA, int32 precisionA) {
  uint32 trafoId = 0;
  bool subPixel = false;
  if (cueCidA.isA(egc_classIdOf(egc_CID_AbsCue))) {
    if (precisionA == 0 || precisionA == 2) {
      trafoId = egc_CID_AbsPyrTrf;
      subPixel = precisionA == 2;
    } else {
      trafoId = precisionA == 1 ? egc_CID_AbsHomTrf : egc_CID_APhSpcTrf;
    }
  } else if (cueCidA.isA(egc_classIdOf(egc_CID_APhCue))) {
    trafoId = precisionA == 0 ? egc_CID_APhPyrTrf : precisionA == 1 ? egc_CID_APhHomTrf : egc_CID_APhSpcTrf;
  } else {
    throw ert_Error("ebs_ObjectPtr egc_createTrafo( const ebs_ClassId& cueCidA, const egc_GaborParam& gaborParamA, "
                    "int32 precisionA ): cannot create trfo object for cue '%s' ",
                    cueCidA.name);
  }
  ebs_ObjectPtr trafo;
  trafo.create(egc_classIdOf(trafoId));
  setUp(*trafo, gaborParamA, subPixel);
  return trafo;
}
