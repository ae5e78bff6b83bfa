#include "Kernel/common/src/API/detectortest.h"

#include <vector>

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/API/dcrinput.h"
#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/filesearch.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/Basic/timevalue.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"

namespace {

const int32 kDetectorTestVersion = 100;
const char kRunSig[] = "void epi_DetectorTest::run() const";

struct FloatField {
  const char* key;  // written, padded to 22 characters
  const char* bare;
  float epi_DetectorTest::*field;
};

// The index of the best-matching object at or above the threshold (the
// later one on ties), -1 for none. Objects without a spatial graph under
// key 2 never match.
int32 bestMatch(const egp_SpatialGraph& graphA, const ebs_ObjectList& objectsA, float thresholdA) {
  int32 best = -1;
  float bestSim = thresholdA;
  for (int32 j = 0; j < objectsA.size(); ++j) {
    const ebs_Object& object = objectsA.object(j);
    if (!object.isA(ebs_basicClassId(ebs_CID_ObjectSet))) continue;
    const ebs_ObjectSet& set = static_cast<const ebs_ObjectSet&>(object);
    if (!set.contains(2)) continue;
    const ebs_Object* graph = set.objectRef(2).get();
    if (graph == nullptr || !graph->isA(egp_classIdOf(egp_CID_SpatialGraph))) continue;
    float sim = egp_fit2D(graphA, static_cast<const egp_SpatialGraph&>(*graph));
    // Not below the best so far, as a number: a similarity or threshold of
    // NaN (a detection placed at no number, a stored threshold) matched the
    // first object and counted a hit.
    if (sim >= bestSim) {
      bestSim = sim;
      best = j;
    }
  }
  return best;
}

}  // namespace

epi_DetectorTest::epi_DetectorTest()
    : minDistanceE(0),
      maxDistanceE(0),
      maxRollE(0),
      graphSimThresholdE(0),
      maxFprE(0),
      maxFnrE(0) {}

epi_DetectorTest::epi_DetectorTest(const ebs_Object& objectA) : epi_DetectorTest() { operator=(objectA); }

epi_DetectorTest::epi_DetectorTest(const epi_DetectorTest& testA) : epi_DetectorTest() { operator=(testA); }

epi_DetectorTest::~epi_DetectorTest() {}

const ebs_ClassId& epi_DetectorTest::classId() const { return epi_classIdOf(epi_CID_DetectorTest); }

ebs_Object& epi_DetectorTest::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<epi_DetectorTest>(objectA, epi_classIdOf(epi_CID_DetectorTest)));
}

ebs_Test& epi_DetectorTest::operator=(const ebs_Test& testA) {
  operator=(static_cast<const ebs_Object&>(testA));
  return *this;
}

epi_DetectorTest& epi_DetectorTest::operator=(const epi_DetectorTest& testA) {
  if (this == &testA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerModule = moduleE.ptr();
  const ebs_ObjectPtr formerGroundTruth = groundTruthE.ptr();
  ebs_Test::operator=(static_cast<const ebs_Test&>(testA));
  moduleE = testA.moduleE;
  minDistanceE = testA.minDistanceE;
  maxDistanceE = testA.maxDistanceE;
  maxRollE = testA.maxRollE;
  groundTruthE = testA.groundTruthE;
  graphSimThresholdE = testA.graphSimThresholdE;
  maxFprE = testA.maxFprE;
  maxFnrE = testA.maxFnrE;
  return *this;
}

void epi_DetectorTest::run() const {
  const ebs_Object* stored = moduleE.get();
  if (stored == nullptr) throw ert_Error("%s:\nno module defined", kRunSig);
  if (!stored->isA(epi_classIdOf(epi_CID_Module))) throw ert_Error("%s:\nunknown module defined", kRunSig);
  const ebs_Object* truthObject = groundTruthE.get();
  if (truthObject == nullptr) throw ert_Error("%s:\nno ground truth defined", kRunSig);
  if (!truthObject->isA(ebs_basicClassId(ebs_CID_ObjectList))) {
    throw ert_Error("%s:\nunknown ground truth format", kRunSig);
  }
  const ebs_ObjectList& truth = static_cast<const ebs_ObjectList&>(*truthObject);

  ebs_ObjectPtr configured = stored->clone();
  float range[2] = {minDistanceE, maxDistanceE};
  float roll = maxRollE;
  static_cast<epi_Module&>(*configured).execute(ebs_String("set range"), static_cast<void*>(range));
  static_cast<epi_Module&>(*configured).execute(ebs_String("set roll"), static_cast<void*>(&roll));
  ebs_ObjectPtr runner = configured->clone();
  epi_Module& module = static_cast<epi_Module&>(*runner);

  int32 falsePositives = 0;
  uint64 pixels = 0;
  int32 objects = 0;
  int32 missed = 0;
  double seconds = 0.0;
  eim_RGBByteImage image;
  epi_CommonDCR dcr;
  for (int32 i = 0; i < truth.size(); ++i) {
    ebs_ObjectSet entry;
    entry = truth.object(i);
    if (!entry.contains(0)) throw ert_Error("%s:\nimage file missing", kRunSig);
    const ebs_Object* name = entry.objectRef(0).get();
    if (name == nullptr || !name->isA(ebs_basicClassId(ebs_CID_StringObj))) {
      throw ert_Error("%s:\nimage file of entry %i is no string", kRunSig, i);
    }
    ebs_ObjectList shown;
    if (entry.contains(9)) {
      const ebs_Object* list = entry.objectRef(9).get();
      if (list != nullptr) shown = *list;
    }
    std::vector<bool> matched(static_cast<size_t>(shown.size()), false);
    const ebs_String& file = static_cast<const ebs_StringObj*>(name)->value;
    ebs_String path = ebs_findFile(file.cStr() != nullptr ? file.cStr() : "", "ORN_PATH", 4, nullptr);
    image.load(path.cStr());

    ebs_Time t0;
    image >> dcr;
    module.in(dcr);
    ebs_Time t1;
    seconds += t1 - t0;

    for (;;) {
      dcr = module.out();
      if (!dcr.approved()) break;
      int32 k = bestMatch(dcr.spatialGraph(epi_MAIN_SPATIAL_GRAPH), shown, graphSimThresholdE);
      if (k < 0) {
        ++falsePositives;
      } else {
        matched[static_cast<size_t>(k)] = true;
      }
    }
    pixels += static_cast<uint64>(image.width()) * static_cast<uint64>(image.height());
    objects += shown.size();
    for (bool hit : matched) {
      if (!hit) ++missed;
    }
  }

  float fpr = pixels == 0 ? 0.0f
                          : static_cast<float>(static_cast<double>(falsePositives) * 1000000.0 /
                                               static_cast<double>(pixels));
  float fnr = objects <= 0 ? 0.0f : static_cast<float>(missed) / static_cast<float>(objects);
  float perPixel = pixels == 0 ? 0.0f : static_cast<float>(seconds * 1000000.0 / static_cast<double>(pixels));
  print("images  = %i\n", truth.size());
  print("pixels  = %g\n", static_cast<double>(pixels));
  print("objects = %i\n", objects);
  print("FPR     = %g (FP/MPixel)\n", static_cast<double>(fpr));
  print("FNR     = %g\n", static_cast<double>(fnr));
  print("Time    = %g (Seconds/MPixel)\n", static_cast<double>(perPixel));
  // Compared so that a maximum that is no number fails the test: a NaN
  // limit was met by every rate, and a test that checks nothing passed.
  if (!(fpr <= maxFprE)) {
    throw ert_Error("%s:\nFPR (%g) exceeds expected maximum (%g)", kRunSig, static_cast<double>(fpr),
                    static_cast<double>(maxFprE));
  }
  if (!(fnr <= maxFnrE)) {
    throw ert_Error("%s:\nFNR (%g) exceeds expected maximum (%g)", kRunSig, static_cast<double>(fnr),
                    static_cast<double>(maxFnrE));
  }
}

esm_OutStream& epi_DetectorTest::write(esm_OutStream& outA) const {
  ebs_Test::write(outA);
  ebs_writeVersion(outA, classId(), kDetectorTestVersion, true);
  bool text = outA.ioType() == esm_IO_ASCII;
  const FloatField range[] = {{"min distance =        ", "", &epi_DetectorTest::minDistanceE},
                              {"max distance =        ", "", &epi_DetectorTest::maxDistanceE},
                              {"max roll =            ", "", &epi_DetectorTest::maxRollE}};
  const FloatField limits[] = {{"graph sim threshold = ", "", &epi_DetectorTest::graphSimThresholdE},
                               {"max fpr =             ", "", &epi_DetectorTest::maxFprE},
                               {"max fnr =             ", "", &epi_DetectorTest::maxFnrE}};
  if (text) outA.write("module =              ");
  moduleE.write(outA);
  if (text) outA.put('\n');
  for (const FloatField& f : range) {
    if (text) outA.write(f.key);
    outA.write(this->*f.field);
    if (text) outA.put('\n');
  }
  if (text) outA.write("ground truth =        ");
  groundTruthE.write(outA);
  if (text) outA.put('\n');
  for (const FloatField& f : limits) {
    if (text) outA.write(f.key);
    outA.write(this->*f.field);
    if (text) outA.put('\n');
  }
  return outA;
}

esm_InStream& epi_DetectorTest::read(esm_InStream& inA) {
  ebs_Test::read(inA);
  ebs_version(inA, classId(), kDetectorTestVersion, true);
  bool text = inA.ioType() == esm_IO_ASCII;
  const FloatField range[] = {{"", "min distance =", &epi_DetectorTest::minDistanceE},
                              {"", "max distance =", &epi_DetectorTest::maxDistanceE},
                              {"", "max roll =", &epi_DetectorTest::maxRollE}};
  const FloatField limits[] = {{"", "graph sim threshold =", &epi_DetectorTest::graphSimThresholdE},
                               {"", "max fpr =", &epi_DetectorTest::maxFprE},
                               {"", "max fnr =", &epi_DetectorTest::maxFnrE}};
  if (text) inA.expect("module =");
  moduleE.read(inA);
  for (const FloatField& f : range) {
    if (text) inA.expect(f.bare);
    inA.read(this->*f.field);
  }
  if (text) inA.expect("ground truth =");
  groundTruthE.read(inA);
  for (const FloatField& f : limits) {
    if (text) inA.expect(f.bare);
    inA.read(this->*f.field);
  }
  return inA;
}
