#include "Kernel/common/src/PoseFeature/pyramidsatfeature.h"

#include <cmath>
#include <cstdlib>

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/timesfactor.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/PoseFeature/posefeature_internal.h"
#include "Kernel/common/src/PoseFeature/satscanner.h"

namespace {

const int32 kVersion = 102;
const char kInitSignature[] = "void vpf_PyramidSatFeature::init() const";
const char kMirrorSignature[] = "float vpf_PyramidSatFeature::mirrorX() ";

// Quarter turns for a pose's roll in the mirrored feature: twice the roll
// over 90, truncated, reduced to one turn of the circle (NaN gives none).
int32 mirrorTurns(float rollA) {
  const double q = std::trunc(2.0 * static_cast<double>(rollA) * (1.0 / 90));
  return std::isfinite(q) ? static_cast<int32>(std::fmod(q, 4.0)) : 0;
}

vpf_Feature& mirrorableFeature(ebs_Object& objectA) {
  if (!objectA.isA(vpf_classIdOf(vpf_CID_Feature))) {
    throw ert_Error(" %s, non rectangle feature detected ", kMirrorSignature);
  }
  return static_cast<vpf_Feature&>(objectA);
}

}  // namespace

ebs_Object& vpf_PyramidSatFeature::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<vpf_PyramidSatFeature>(objectA, vpf_classIdOf(vpf_CID_PyramidSatFeature)));
}

vpf_PyramidSatFeature& vpf_PyramidSatFeature::operator=(const vpf_PyramidSatFeature& featureA) {
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerPreFeatureRef = preFeatureRefE.ptr();
  const ebs_ObjectPtr formerMainFeatureRef = mainFeatureRefE.ptr();
  const ebs_ObjectList formerMainGraphList(mainGraphListE, 1);
  if (&featureA == this) return *this;
  vpf_Feature::operator=(static_cast<const vpf_Feature&>(featureA));
  preScanStrideE = featureA.preScanStrideE;
  preScanActivityE = featureA.preScanActivityE;
  preFeatureRefE = featureA.preFeatureRefE;
  mainFeatureRefE = featureA.mainFeatureRefE;
  mainPoseListE = featureA.mainPoseListE;
  mainGraphListE = featureA.mainGraphListE;
  mainWeightArrE = featureA.mainWeightArrE;
  rollDegE = featureA.rollDegE;
  preFeatureArrE = featureA.preFeatureArrE;
  mainFeatureArrE = featureA.mainFeatureArrE;
  graphIdArrE = featureA.graphIdArrE;
  initializedE = false;
  return *this;
}

const ebs_ClassId& vpf_PyramidSatFeature::classId() const { return vpf_classIdOf(vpf_CID_PyramidSatFeature); }

int32 vpf_PyramidSatFeature::patchWidth() const {
  return vpf_internal::patchFeature(mainFeatureRefE, "int32 vpf_PyramidSatFeature::patchWidth() const").patchWidth();
}

int32 vpf_PyramidSatFeature::patchHeight() const {
  return vpf_internal::patchFeature(mainFeatureRefE, "int32 vpf_PyramidSatFeature::patchHeight() const").patchHeight();
}

bool vpf_PyramidSatFeature::hasRollFeatures() const {
  return !mainFeatureRefE.isNull() && vpf_internal::asCollection(*mainFeatureRefE.get()) != nullptr;
}

float vpf_PyramidSatFeature::activity(const uint8*, int32, float, float) const {
  throw ert_Error("%s:\nfunction is not implemented",
                  "float vpf_PyramidSatFeature::activity( const uint8* patchA, int32 imageWidthA, float avgA, float "
                  "invDevA ) const");
}

void vpf_PyramidSatFeature::init() const {
  if (initializedE) return;
  // Set before the checks: after an error the feature counts as prepared
  // with what the arrays hold (the main array is filled only after every
  // check, so a scan then finds no main feature).
  initializedE = true;
  preFeatureArrE.size(0);
  mainFeatureArrE.size(0);
  if (!preFeatureRefE.isNull()) {
    if (vpf_internal::asCollection(*preFeatureRefE.get()) != nullptr) {
      throw ert_Error("%s:\n there can only be one pre feature in \n", kInitSignature);
    }
    vpf_internal::asFeature(*preFeatureRefE.get(), kInitSignature, "the pre feature");
    preFeatureArrE.size(1);
    preFeatureArrE.data[0] = preFeatureRefE.ptr();
  }
  if (mainFeatureRefE.isNull()) throw ert_Error("%s:\n no main feature attached\n", kInitSignature);
  const ebs_ObjectCollection* collection = vpf_internal::asCollection(*mainFeatureRefE.get());
  const int32 n = collection != nullptr ? collection->size() : 1;
  if (mainPoseListE.size() != n || mainGraphListE.size() != n) {
    throw ert_Error("%s:\n mismatch in main feature size with pose and/or graph \n", kInitSignature);
  }
  // Every feature is scanned and every graph is mirrored and handed out.
  for (int32 i = 0; i < n; ++i) {
    vpf_internal::asFeature(collection != nullptr ? collection->object(i) : *mainFeatureRefE.get(), kInitSignature,
                            "a main feature");
    if (!mainGraphListE.classId(i).isA(egp_classIdOf(egp_CID_SpatialGraph))) {
      vbf_internal::refuse(kInitSignature, "graph %i is not a spatial graph", i);
    }
  }
  if (mainWeightArrE.size() != n) {
    mainWeightArrE.size(n);
    mainWeightArrE.fill(1.0f);
  }
  mainFeatureArrE.size(n);
  for (int32 i = 0; i < n; ++i) {
    mainFeatureArrE.data[i] = collection != nullptr ? collection->objectPtr(i) : mainFeatureRefE.ptr();
  }
}

void vpf_PyramidSatFeature::setGraphId(ebs_ObjectList& graphListA) const {
  const int32 n = mainFeatureArrE.size();
  graphIdArrE.size(n);
  for (int32 i = 0; i < n; ++i) {
    graphIdArrE[i] = graphListA.size();
    graphListA.pushBack(mainGraphListE.object(i));
  }
}

void vpf_PyramidSatFeature::scan(const vpf_SatScanner& scannerA, vde_DetInfoArr& infoArrA, vde_DetInfo& bestInfoA,
                                 float minVarA) const {
  vpf_internal::checkBestApart(infoArrA, bestInfoA,
                               "void vpf_PyramidSatFeature::scan( const vpf_SatScanner& scannerA, vde_DetInfoArr& "
                               "infoArrA, vde_DetInfo& bestInfoA, float minVarA ) const");
  scannerA.resetPosition();
  // Raises without a main feature (or with an empty collection), prepared
  // or not.
  const int32 w = patchWidth();
  const int32 h = patchHeight();
  const int32 n = mainFeatureArrE.size();
  if (n == 0) return;
  auto evaluateWindow = [&]() {
    const ets_Float3DVec p(static_cast<float>(scannerA.x() - scannerA.borderWidthE) * scannerA.scale(),
                           static_cast<float>(scannerA.y() - scannerA.borderHeightE) * scannerA.scale(),
                           scannerA.scale());
    for (int32 i = 0; i < n; ++i) {
      const float a = scannerA.activity(static_cast<const vpf_Feature&>(mainFeatureArrE.object(i)), minVarA);
      const float weight = i < mainWeightArrE.size() ? mainWeightArrE[i] : 1.0f;
      const ets_Float3DVec pose = i < mainPoseListE.size() ? mainPoseListE[i] : ets_Float3DVec();
      // Before setGraphId no graph has an index in the detector's list.
      const int32 graphId = i < graphIdArrE.size() ? graphIdArrE[i] : -1;
      // A rating of 0 weighs 0 whatever the stored weight (0 x inf was NaN).
      const vde_DetInfo info(p, ebs_timesFactor(a, weight), pose.x, pose.y, rollDegE, graphId, 1);
      if (a >= 0.0f) infoArrA.pushBack(info);
      if (a > bestInfoA.act) bestInfoA = info;
    }
  };
  const int32 s = preScanStrideE;
  if (s > 1 && preFeatureArrE.size() > 0) {
    const vpf_Feature& pre = static_cast<const vpf_Feature&>(preFeatureArrE.object(0));
    const int64 half = s >> 1;
    const int64 xMax = static_cast<int64>(scannerA.workWidth()) - w - half;
    const int64 yMax = static_cast<int64>(scannerA.workHeight()) - h - half;
    for (int64 yc = half; yc <= yMax; yc += s) {
      for (int64 xc = half; xc <= xMax; xc += s) {
        // goTo's results are not tested: a position the scanner refuses
        // leaves the window where it was, and that window is evaluated (and
        // recorded) again. With an odd stride the last cell row of a grid
        // point on the last allowed row lies one row past the last window.
        (void)scannerA.goTo(static_cast<int32>(xc), static_cast<int32>(yc));
        if (!(scannerA.activity(pre, minVarA) > preScanActivityE)) continue;
        for (int64 dy = 0; dy < s; ++dy) {
          for (int64 dx = 0; dx < s; ++dx) {
            (void)scannerA.goTo(static_cast<int32>(xc - half + dx), static_cast<int32>(yc - half + dy));
            evaluateWindow();
          }
        }
      }
    }
    return;
  }
  do {
    evaluateWindow();
  } while (scannerA.nextPosition(1));
}

void vpf_PyramidSatFeature::compactFeatures() const {
  vpf_internal::compactRef(preFeatureRefE);
  vpf_internal::compactRef(mainFeatureRefE);
  initializedE = false;
  init();
}

void vpf_PyramidSatFeature::rotate(int32 quarterTurnsA, float rollDegA) const {
  const char* signature = "void vpf_PyramidSatFeature::rotate( int32 quarterTurnsA, float rollDegA ) const";
  for (ebs_ObjectArr* arr : {&preFeatureArrE, &mainFeatureArrE}) {
    for (int32 i = 0; i < arr->size(); ++i) {
      vpf_internal::turn(static_cast<vpf_Feature&>(arr->object(i)), quarterTurnsA, signature);
    }
  }
  rollDegE = rollDegA;
}

void vpf_PyramidSatFeature::mirrorX() {
  // Made on a copy and taken once whole: a refusal part way (an element
  // that is no feature, a turn its size does not allow, a rectangle that
  // cannot be mirrored) left the elements before it mirrored, their pans
  // negated and graphs mirrored, the rest not, and no feature prepared.
  vpf_PyramidSatFeature m(*this);
  if (!m.preFeatureRefE.isNull()) {
    vpf_Feature& pre = mirrorableFeature(*m.preFeatureRefE.get());
    pre.mirrorX();
    // By pose 0's roll, always to the right (a negative roll too, unlike
    // the main features). Without a pose there is no roll to turn by.
    if (m.mainPoseListE.size() > 0) {
      vpf_internal::turn(pre, std::abs(mirrorTurns(m.mainPoseListE[0].z)), kMirrorSignature);
    }
  }
  if (!m.mainFeatureRefE.isNull()) {
    ebs_ObjectCollection* collection = dynamic_cast<ebs_ObjectCollection*>(m.mainFeatureRefE.get());
    const int32 n = collection != nullptr ? collection->size() : 1;
    for (int32 i = 0; i < n; ++i) {
      vpf_Feature& f = mirrorableFeature(collection != nullptr ? collection->object(i) : *m.mainFeatureRefE.get());
      f.mirrorX();
      if (i < m.mainPoseListE.size()) {
        m.mainPoseListE[i].y = -m.mainPoseListE[i].y;
        vpf_internal::turn(f, mirrorTurns(m.mainPoseListE[i].z), kMirrorSignature);
      }
      if (i < m.mainGraphListE.size() && m.mainGraphListE.classId(i).isA(egp_classIdOf(egp_CID_SpatialGraph))) {
        vpf_internal::mirrorGraph(static_cast<egp_SpatialGraph&>(m.mainGraphListE.object(i)), m.patchWidth());
      }
    }
  }
  preFeatureArrE.size(0);
  mainFeatureArrE.size(0);
  preFeatureRefE = m.preFeatureRefE.ptr();
  mainFeatureRefE = m.mainFeatureRefE.ptr();
  mainPoseListE = m.mainPoseListE;
  mainGraphListE = m.mainGraphListE;
  initializedE = false;
  init();
}

void vpf_PyramidSatFeature_readFeature(esm_InStream& inA, ebs_ObjectRef& refA) {
  vpf_internal::readFeatureRef(inA, refA,
                               "void vpf_PyramidSatFeature_readFeature( esm_InStream& inA, ebs_ObjectRef& refA )");
}

esm_OutStream& vpf_PyramidSatFeature::write(esm_OutStream& outA) const {
  // As the composite feature's: what the text reader refuses is refused
  // before anything is written.
  const char* sig = "esm_OutStream& vpf_PyramidSatFeature::write( esm_OutStream& outA ) const";
  vpf_internal::checkTextFeatureRef(outA, preFeatureRefE, sig);
  vpf_internal::checkTextFeatureRef(outA, mainFeatureRefE, sig);
  // So is a stride above 1 without a pre feature (the members are public),
  // which read refuses in both forms.
  if (preScanStrideE > 1 && preFeatureRefE.isNull()) {
    vbf_internal::refuse(sig, "preScanStrideE > 1 but no pre feature attached");
  }
  vbf_internal::writeHead(*this, outA, kVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.value("pre scan stride =", 20, preScanStrideE);
  fields.value("pre scan activity =", 20, preScanActivityE);
  vpf_internal::writeRef(outA, "pre feature ref =", 20, preFeatureRefE);
  vpf_internal::writeRef(outA, "main feature ref =", 20, mainFeatureRefE);
  fields.object("main pose list =", 20, mainPoseListE);
  fields.object("main graph list =", 20, mainGraphListE);
  fields.object("main weight arr =", 20, mainWeightArrE);
  return outA;
}

esm_InStream& vpf_PyramidSatFeature::read(esm_InStream& inA) {
  const int32 version = vbf_internal::readHead(*this, inA, kVersion);
  const bool text = inA.ioType() == esm_IO_ASCII;
  vbf_internal::FieldReader fields(inA);
  int32 stride = 0;
  float activity = 0.0f;
  ebs_ObjectRef pre, main;
  ets_Float3DVecArr poses;
  ebs_ObjectList graphs;
  ebs_FloatArr weights = mainWeightArrE;
  fields.value("pre scan stride =", stride);
  fields.value("pre scan activity =", activity);
  for (auto [key, ref] : {std::pair<const char*, ebs_ObjectRef*>{"pre feature ref =", &pre},
                          std::pair<const char*, ebs_ObjectRef*>{"main feature ref =", &main}}) {
    if (text) {
      inA.expect(key);
      vpf_PyramidSatFeature_readFeature(inA, *ref);
    } else {
      ref->read(inA);
    }
  }
  fields.object("main pose list =", poses);
  fields.object("main graph list =", graphs);
  if (version > 101) fields.object("main weight arr =", weights);
  if (stride > 1 && pre.isNull()) {
    throw ert_Error("%s:\npreScanStrideE > 1 but no pre feature attached",
                    "esm_InStream& vpf_PyramidSatFeature::read( esm_InStream& inA )");
  }
  preScanStrideE = stride;
  preScanActivityE = activity;
  preFeatureRefE = pre.ptr();
  mainFeatureRefE = main.ptr();
  mainPoseListE = poses;
  mainGraphListE = graphs;
  mainWeightArrE = weights;
  initializedE = false;
  init();
  return inA;
}
