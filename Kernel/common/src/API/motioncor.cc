#include "Kernel/common/src/API/motioncor.h"

#include <cmath>
#include <string>

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

const int32 kMotionCorVersion = 203;
const uint32 kAllNodes = 0xFFFFFFFFu;

struct IdField {
  const char* key;  // padded to the value column
  const char* bare;
  epi_DCRID epi_MotionCor::*field;
};

const IdField kIdFields[] = {
    {"in image info id =       ", "in image info id =", &epi_MotionCor::inImageInfoIdE},
    {"out image info id =      ", "out image info id =", &epi_MotionCor::outImageInfoIdE},
    {"in graph id =            ", "in graph id =", &epi_MotionCor::inGraphIdE},
    {"out graph id =           ", "out graph id =", &epi_MotionCor::outGraphIdE},
};

// The graph under the id as a spatial graph; the carrier holds it.
egp_SpatialGraph& spatialOf(epi_CommonDCR& dcrA, epi_DCRID idA) {
  return static_cast<egp_SpatialGraph&>(dcrA.graph(idA));
}

}  // namespace

epi_MotionCor::epi_MotionCor() { init(); }

epi_MotionCor::epi_MotionCor(const epi_MotionCor& corA) : epi_MotionCor() { operator=(corA); }

epi_MotionCor::~epi_MotionCor() {}

void epi_MotionCor::init() {
  inImageInfoIdE = outImageInfoIdE = epi_MAIN_IMAGE_INFO;
  inGraphIdE = outGraphIdE = epi_MAIN_SPATIAL_GRAPH;
  factorE = 0.9f;
  selectGroupMaskE.word = 0xFFFFFFFFu;
  useTimeStampsE = false;
  estimateCollectiveMotionE = false;
  processModuleE = ebs_ObjectFRef();
  reset();
}

void epi_MotionCor::reset() {
  stateE.seqCountE = 0;
  stateE.timeE = stateE.timeQE = stateE.timeRE = 0.0;
}

const ebs_ClassId& epi_MotionCor::classId() const { return epi_classIdOf(epi_CID_MotionCor); }

ebs_Object& epi_MotionCor::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<epi_MotionCor>(objectA, epi_classIdOf(epi_CID_MotionCor)));
}

epi_Module& epi_MotionCor::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

epi_MotionCor& epi_MotionCor::operator=(const epi_MotionCor& corA) {
  if (this == &corA) return *this;
  // The source may be the object this member holds (outer = *outer.member),
  // or a member of it, which assigning the member released while the rest of
  // the source was still to be read: what it holds is kept until the end.
  const ebs_ObjectPtr formerProcessModule = processModuleE.ptr().objectPtr();
  epi_Module::operator=(corA);
  for (const IdField& f : kIdFields) this->*f.field = corA.*f.field;
  factorE = corA.factorE;
  selectGroupMaskE = corA.selectGroupMaskE;
  useTimeStampsE = corA.useTimeStampsE;
  // Taken over too: a clone made by class id and assignment would
  // otherwise drop the collective motion the stored module asks for.
  estimateCollectiveMotionE = corA.estimateCollectiveMotionE;
  processModuleE = corA.processModuleE;
  return *this;
}

bool epi_MotionCor::operator==(const epi_MotionCor& corA) const {
  for (const IdField& f : kIdFields) {
    if (this->*f.field != corA.*f.field) return false;
  }
  double a = factorE, b = corA.factorE;
  double bound = std::fmax(std::fabs(a), std::fabs(b)) * static_cast<double>(1e-4f);
  if (!(std::fabs(a - b) <= bound)) return false;
  return selectGroupMaskE.word == corA.selectGroupMaskE.word && useTimeStampsE == corA.useTimeStampsE &&
         processModuleE == corA.processModuleE;
}

epi_Module* epi_MotionCor::processModule() const {
  ebs_Object* object = epi_accessibleObject(processModuleE);
  if (object == nullptr || !object->isA(epi_classIdOf(epi_CID_Module))) return nullptr;
  return static_cast<epi_Module*>(object);
}

// The pointer's own collectivate, which keeps the module's file on the file
// chain meanwhile: done here by hand, a process module file naming itself
// (or the corrector's file) was loaded again at every level until the stack
// ran out.
void epi_MotionCor::collectivate() { processModuleE.ptr().collectivate(); }

void epi_MotionCor::free() {
  processModuleE = ebs_ObjectFRef();
  stateE.free();
  reset();
  epi_Module::free();
}

void epi_MotionCor::initDCR() const {
  if (!dcrE.objectSet().contains(static_cast<int32>(inImageInfoIdE))) {
    throw ert_Error("void epi_MotionCor::initDCR() const: input image info '%s' not found in data carrier",
                    epi_name(inImageInfoIdE));
  }
  if (outImageInfoIdE != inImageInfoIdE && outImageInfoIdE != epi_UNUSED) {
    ebs_ObjectPtr inputHeld = dcrE.objectSet().objectRef(static_cast<int32>(inImageInfoIdE)).ptr();
    const eim_ImageInfo& input = dcrE.imageInfo(inImageInfoIdE);
    ebs_ObjectPtr outputHeld;
    static_cast<eim_ImageInfo&>(epi_heldOutput(dcrE, outImageInfoIdE, eim_classIdOf(eim_CID_ImageInfo), outputHeld)) =
        input;
  }
  if (!dcrE.objectSet().contains(static_cast<int32>(inGraphIdE))) {
    throw ert_Error("void epi_MotionCor::initDCR() const: input graph '%s' not found in data carrier",
                    epi_name(inGraphIdE));
  }
  const egp_Graph& graph = dcrE.graph(inGraphIdE);
  // Only spatial graphs (and derived ones) carry node positions.
  if (!graph.isA(egp_classIdOf(egp_CID_SpatialGraph))) {
    throw ert_Error("void epi_MotionCor::initDCR() const: cannot determine node positions from input RAW graph");
  }
  if (outGraphIdE != inGraphIdE) {
    throw ert_Error("void epi_MotionCor::initDCR() const: cannot write result to graph object of type '%s'",
                    epi_name(outGraphIdE));
  }
}

void epi_MotionCor::applyMomenta() const {
  egp_SpatialGraph& graph = spatialOf(dcrE, inGraphIdE);
  stateE.inSpatialGraphE = graph;
  if (useTimeStampsE) stateE.timeE = dcrE.imageInfo(inImageInfoIdE).acquisitionTimeE.seconds;
  if (stateE.seqCountE <= 1) return;
  int32 n = graph.numberOfNodes();
  if (n != stateE.momentumArrE.size()) {
    throw ert_Error("epi_MotionCor::applyMomenta(): incoming graph has %d nodes, but size of stored momentum array "
                    "is %d ",
                    n, stateE.momentumArrE.size());
  }
  bool scaled = useTimeStampsE && stateE.timeE > stateE.timeQE && stateE.timeQE > stateE.timeRE;
  float s = 1.0f;
  if (scaled) s = static_cast<float>((stateE.timeE - stateE.timeQE) / (stateE.timeQE - stateE.timeRE));
  // An interval ratio past the float range (a previous interval of 1e-300 s,
  // say) made every predicted position infinite or, for a component that had
  // not moved, not a number: such a frame takes its momenta unscaled, as
  // one whose times do not increase.
  for (int32 i = 0; scaled && i < n; ++i) {
    const egp_SpatialNode& node = graph.node(i);
    if ((node.groupBF.word & selectGroupMaskE.word) == 0) continue;
    const ets_Float3DVec& m = stateE.momentumArrE[i];
    const ets_Float3DVec& p = node.position;
    const bool finite = std::isfinite(p.x + m.x) && std::isfinite(p.y + m.y) && std::isfinite(p.z + m.z);
    const bool scaledFinite =
        std::isfinite(p.x + m.x * s) && std::isfinite(p.y + m.y * s) && std::isfinite(p.z + m.z * s);
    if (finite && !scaledFinite) scaled = false;
  }
  for (int32 i = 0; i < n; ++i) {
    egp_SpatialNode& node = graph.node(i);
    if ((node.groupBF.word & selectGroupMaskE.word) == 0) continue;
    ets_Float3DVec m = stateE.momentumArrE[i];
    if (scaled) m *= s;
    node.position += m;
  }
}

void epi_MotionCor::updateMomenta() const {
  const egp_SpatialGraph& graph = spatialOf(dcrE, inGraphIdE);
  int32 n = graph.numberOfNodes();
  stateE.momentumArrE.size(n);
  stateE.referencePositionsE.size(n);
  if (stateE.seqCountE > 0) {
    const egp_SpatialGraph& before = stateE.inSpatialGraphE;
    if (!before.equal(graph, egp_EQUAL_TOPOLOGY) || before.numberOfNodes() != n) {
      throw ert_Error("epi_MotionCor::updateMomenta(): graph in DCR has new topology ");
    }
    for (int32 i = 0; i < n; ++i) {
      const ets_Float3DVec& was = before.node(i).position;
      const ets_Float3DVec& now = graph.node(i).position;
      stateE.momentumArrE[i] =
          ets_Float3DVec(factorE * (now.x - was.x), factorE * (now.y - was.y), factorE * (now.z - was.z));
      stateE.referencePositionsE[i] = was;
    }
    if (estimateCollectiveMotionE) estimateCollectiveMotion(stateE.momentumArrE, stateE.referencePositionsE);
  }
  stateE.timeRE = stateE.timeQE;
  stateE.timeQE = stateE.timeE;
  if (stateE.seqCountE <= 2) ++stateE.seqCountE;
}

void epi_MotionCor::estimateCollectiveMotion(ets_Float3DVecArr& momentaA, const ets_Float3DVecArr& positionsA) {
  int32 n = momentaA.size() < positionsA.size() ? momentaA.size() : positionsA.size();
  if (n <= 0) return;
  ets_Float3DVec mSum, pSum;
  for (int32 i = 0; i < n; ++i) {
    mSum += momentaA[i];
    pSum += positionsA[i];
  }
  float inv = 1.0f / static_cast<float>(n);
  ets_Float3DVec mean(mSum.x * inv, mSum.y * inv, mSum.z * inv);
  // Finite momenta whose float sum passes the float range (four of 3e38)
  // made the mean, and so every momentum, infinite: that mean is summed
  // again in double.
  if (!std::isfinite(mean.x) || !std::isfinite(mean.y) || !std::isfinite(mean.z)) {
    double sx = 0, sy = 0, sz = 0;
    for (int32 i = 0; i < n; ++i) {
      sx += momentaA[i].x;
      sy += momentaA[i].y;
      sz += momentaA[i].z;
    }
    mean = ets_Float3DVec(static_cast<float>(sx / n), static_cast<float>(sy / n), static_cast<float>(sz / n));
  }
  ets_Float3DVec center(pSum.x * inv, pSum.y * inv, pSum.z * inv);
  float sxx = 0, sxy = 0, syy = 0, sux = 0, suy = 0, svx = 0, svy = 0;
  for (int32 i = 0; i < n; ++i) {
    momentaA[i] -= mean;
    ets_Float3DVec d = positionsA[i] - center;
    const ets_Float3DVec& m = momentaA[i];
    sxx += d.x * d.x;
    sxy += d.x * d.y;
    syy += d.y * d.y;
    sux += m.x * d.x;
    suy += m.x * d.y;
    svx += m.y * d.x;
    svy += m.y * d.y;
  }
  float det = syy * sxx - sxy * sxy;
  float q = 1.0f / det;
  float a11 = (sux * syy - suy * sxy) * q;
  float a12 = (suy * sxx - sux * sxy) * q;
  float a21 = (svx * syy - svy * sxy) * q;
  float a22 = (svy * sxx - svx * sxy) * q;
  // Positions on one line (or fewer than three) fix no affine motion: the
  // graph then moves by the mean alone.
  bool usable = det != 0.0f && std::isfinite(a11) && std::isfinite(a12) && std::isfinite(a21) && std::isfinite(a22);
  for (int32 i = 0; i < n; ++i) {
    if (!usable) {
      momentaA[i] = mean;
      continue;
    }
    ets_Float3DVec d = positionsA[i] - center;
    momentaA[i] = ets_Float3DVec(mean.x + (a11 * d.x + a12 * d.y), mean.y + (a21 * d.x + a22 * d.y), mean.z);
  }
}

void epi_MotionCor::updateImageInfo() const {
  if (outImageInfoIdE == epi_UNUSED) return;
  // The graph is held: an image info configured under its id replaces it.
  ebs_ObjectPtr graphHeld = dcrE.objectSet().objectRef(static_cast<int32>(inGraphIdE)).ptr();
  egp_SpatialGraph graph = spatialOf(dcrE, inGraphIdE);
  ebs_ObjectPtr infoHeld;
  eim_ImageInfo& info = static_cast<eim_ImageInfo&>(
      epi_heldOutput(dcrE, outImageInfoIdE, eim_classIdOf(eim_CID_ImageInfo), infoHeld));
  info.boundingBoxE = graph.boundingBoxXY(kAllNodes);
  info.boundingPolygonE = graph.positionArrXY();
}

void epi_MotionCor::inProcess() const {
  initDCR();
  applyMomenta();
  epi_Module* module = processModule();
  if (module == nullptr) {
    throw ert_Error("void epi_MotionCor::inProcess() const: cannot do motion correction, no tracking module "
                    "accessible ");
  }
  ebs_ObjectPtr moduleHeld = processModuleE.ptr().objectPtr();
  {
    // The module's file stays on the file chain while it runs: a list file
    // whose corrector names that file (or two naming each other) was loaded
    // and run again at every level until the stack ran out; now the chain
    // refuses the cycle.
    ebs_FileVisit visit(processModuleE.ptr());
    module->in(dcrE);
    dcrE = module->out();
  }
  initDCR();
  updateMomenta();
  updateImageInfo();
}

esm_OutStream& epi_MotionCor::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  if (outA.ioType() != esm_IO_ASCII) {
    outA.write(kMotionCorVersion);
    for (const IdField& f : kIdFields) outA << this->*f.field;
    outA.write(selectGroupMaskE.word);
    outA.write(factorE);
    outA.write(useTimeStampsE);
    outA.write(estimateCollectiveMotionE);
    processModuleE.write(outA);
    return outA;
  }
  outA.write("epi_MotionCor version =  ");
  ebs_Version(kMotionCorVersion).write(outA);
  outA.put('\n');
  for (const IdField& f : kIdFields) {
    outA.write(f.key);
    outA << this->*f.field;
    outA.put('\n');
  }
  outA.write("select group mask =      ");
  selectGroupMaskE.write(outA);
  outA.write("\nfactor =                 ");
  outA.write(factorE);
  outA.write("\nuse time stamps = ");
  outA.write(useTimeStampsE);
  outA.write("\nestimate collective motion = ");
  outA.write(estimateCollectiveMotionE);
  outA.write("\nprocess module =         ");
  processModuleE.write(outA);
  outA.put('\n');
  epi_writeEndLine(outA, classId());
  return outA;
}

esm_InStream& epi_MotionCor::read(esm_InStream& inA) {
  return epi_readWhole(*this, inA, &epi_MotionCor::readInPlace);
}

esm_InStream& epi_MotionCor::readInPlace(esm_InStream& inA) {
  epi_Module::read(inA);
  bool text = inA.ioType() == esm_IO_ASCII;
  int32 version = epi_readModuleVersion(inA, classId(), kMotionCorVersion);
  for (const IdField& f : kIdFields) {
    if (text) inA.expect(f.bare);
    inA >> this->*f.field;
  }
  if (text) inA.expect("select group mask =");
  selectGroupMaskE.read(inA);
  // The withdrawn mode: a text line up to 2.02, a binary word up to 0.19.
  if (text && version <= 202) {
    inA.expect("motion correction mode =");
    epi_MotionCorMode dropped;
    inA >> dropped;
  } else if (!text && version <= 19) {
    uint32 dropped = 0;
    inA.read(dropped);
  }
  if (text) inA.expect("factor =");
  inA.read(factorE);
  if (text) inA.expect("use time stamps =");
  inA.read(useTimeStampsE);
  estimateCollectiveMotionE = false;
  if (version > 200) {
    if (text) inA.expect("estimate collective motion =");
    inA.read(estimateCollectiveMotionE);
  }
  if (version > 201) {
    if (text) inA.expect("process module =");
    processModuleE.read(inA);
  } else {
    // The older file-pointer form: a file name or the module inline.
    if (text) inA.expect("process module");
    ebs_ObjectFRPtr old;
    inA >> old;
    processModuleE.ptr() = old;
  }
  return inA;
}
