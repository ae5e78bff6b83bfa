#include "Kernel/common/src/Tracker/trackerlib.h"

#include <algorithm>
#include <cmath>

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/GaborCue/gaborcuelib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Tracker/gaborflow.h"
#include "Kernel/common/src/Tracker/multitracker.h"
#include "Kernel/common/src/Tracker/range.h"
#include "Kernel/common/src/Tracker/rigidfilter.h"
#include "Kernel/common/src/Tracker/scalarfilter.h"
#include "Kernel/common/src/Tracker/scanrevisor.h"
#include "Kernel/common/src/Tracker/stdtrack.h"
#include "Kernel/common/src/Tracker/stdtracker.h"

namespace {

const int32 kTrackerClassCount = 16;

constinit ebs_ClassId g_trackerClasses[kTrackerClassCount] = {
    {0x429000, "vtr_NoClass", "vtr_NoClass"},
    {0x429001, "vtr_Flow", "ebs_Object"},
    {0x429002, "vtr_Filter", "ebs_Object"},
    {0x429003, "vtr_StdTracker", "vde_Tracker"},
    {0x429004, "vtr_ScalarFilter", "ebs_Object"},
    {0x429005, "vtr_KalmanScalarFilter", "vtr_ScalarFilter"},
    {0x429006, "vtr_RigidFilter", "vtr_Filter"},
    {0x429007, "vtr_GaborFlow", "vtr_Flow"},
    {0x429008, "vtr_Corrector", "ebs_Object"},
    {0x429009, "vtr_Revisor", "ebs_Object"},
    {0x42900a, "vtr_ScanRevisor", "vtr_Revisor"},
    {0x42900b, "vtr_Range", "ebs_Object"},
    {0x42900c, "vtr_Track", "ebs_Object"},
    {0x42900d, "vtr_MultiTracker", "vde_Tracker"},
    {0x42900e, "vtr_StdTrack", "vtr_Track"},
    {0x42900f, "vtr_RigidPlanarFilter", "vtr_Filter"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
[[maybe_unused]] ebs_Object* make() {
  return new Type();
}

// One creator per position; null is the library's refusal. The abstract
// classes and vtr_Corrector stay null for good; the others join by filling
// their line when their code arrives.
constinit const Creator g_creators[kTrackerClassCount] = {
    nullptr,  // 0 vtr_NoClass
    nullptr,  // 1 vtr_Flow (abstract)
    nullptr,  // 2 vtr_Filter (abstract)
    make<vtr_StdTracker>,  // 3
    nullptr,  // 4 vtr_ScalarFilter (abstract)
    make<vtr_KalmanScalarFilter>,  // 5
    make<vtr_RigidFilter>,  // 6
    make<vtr_GaborFlow>,  // 7
    nullptr,  // 8 vtr_Corrector (name only)
    nullptr,  // 9 vtr_Revisor (abstract)
    make<vtr_ScanRevisor>,  // 10
    make<vtr_Range>,  // 11
    nullptr,  // 12 vtr_Track (abstract)
    make<vtr_MultiTracker>,  // 13
    make<vtr_StdTrack>,  // 14
    make<vtr_RigidPlanarFilter>,  // 15
};

bool g_registered = false;
bool g_initDone = false;

[[noreturn]] void refuse(uint32 positionA) {
  throw ert_Error("ebs_Object* vtr_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_trackerClasses[positionA].name);
}

}  // namespace

int32 vtr_classCount() { return kTrackerClassCount; }

const ebs_ClassId& vtr_classIdOf(uint32 classIdA) {
  uint32 position = classIdA & 0xfff;
  return g_trackerClasses[position < static_cast<uint32>(kTrackerClassCount) ? position : 0];
}

ebs_Object* vtr_create(uint32 classIdA) {
  if (classIdA - 0x429000u < static_cast<uint32>(kTrackerClassCount)) {
    uint32 position = classIdA - 0x429000u;
    if (g_creators[position] != nullptr) return g_creators[position]();
    refuse(position);
  }
  // Ids of other libraries whose low bits fall inside the table are named
  // by this table's class: the refusal every library of the registry gives.
  uint32 position = classIdA & 0xfff;
  if (position >= static_cast<uint32>(kTrackerClassCount)) {
    throw ert_Error("ebs_Object* vtr_create( uint32 classIdA ): cannot create class of type number '%u' class is not "
                    "registred",
                    classIdA);
  }
  refuse(position);
}

void vtr_registerClasses() {
  // The flag is set first: a failed registration is not retried.
  if (g_registered) return;
  g_registered = true;
  vbs_registerLib(0x429, g_trackerClasses, kTrackerClassCount, vtr_create);
}

void vtr_init() {
  if (g_initDone) return;
  g_initDone = true;
  epi_init();
  egc_init();
  vde_init();
  vtr_registerClasses();
}

float vtr_plainSim(const egp_SpatialGraph& g1A, const egp_SpatialGraph& g2A) {
  int32 n = g1A.numberOfNodes();
  if (g2A.numberOfNodes() != n) {
    throw ert_Error("%s:\ngraphs differ in size",
                    "float vtr_plainSim( const egp_SpatialGraph& g1A, const egp_SpatialGraph& g2A )");
  }
  if (n == 0) return 0.0f;
  const ebs_BitField allGroups(0xffffffffu);
  ets_Float3DVec c1 = g1A.centerOfGravity(allGroups);
  ets_Float3DVec c2 = g2A.centerOfGravity(allGroups);
  // Each squared length in single precision, each sum step in double and
  // rounded back: the stated arithmetic, not a wider accumulator.
  float a = 0.0f, b = 0.0f, d = 0.0f;
  for (int32 i = 0; i < n; ++i) {
    const ets_Float3DVec& p1 = g1A.node(i).position;
    const ets_Float3DVec& p2 = g2A.node(i).position;
    float ax = p1.x - c1.x, ay = p1.y - c1.y;
    float bx = p2.x - c2.x, by = p2.y - c2.y;
    float dx = p1.x - p2.x, dy = p1.y - p2.y;
    float sa = ax * ax + ay * ay, sb = bx * bx + by * by, sd = dx * dx + dy * dy;
    a = static_cast<float>(static_cast<double>(a) + sa);
    b = static_cast<float>(static_cast<double>(b) + sb);
    d = static_cast<float>(static_cast<double>(d) + sd);
  }
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(d)) {
    // Finite positions beyond about 1e19 overflow a squared length in single
    // precision; two infinite spreads then made the result inf / inf = NaN.
    // Only those graphs are measured again with every step in double.
    double ad = 0.0, bd = 0.0, dd = 0.0;
    for (int32 i = 0; i < n; ++i) {
      const ets_Float3DVec& p1 = g1A.node(i).position;
      const ets_Float3DVec& p2 = g2A.node(i).position;
      double ax = static_cast<double>(p1.x) - c1.x, ay = static_cast<double>(p1.y) - c1.y;
      double bx = static_cast<double>(p2.x) - c2.x, by = static_cast<double>(p2.y) - c2.y;
      double dx = static_cast<double>(p1.x) - p2.x, dy = static_cast<double>(p1.y) - p2.y;
      ad += ax * ax + ay * ay;
      bd += bx * bx + by * by;
      dd += dx * dx + dy * dy;
    }
    double md = std::sqrt(std::min(ad, bd) / n);
    double ed = std::sqrt(dd / n) + md;
    return ed > 0.0 ? static_cast<float>(md / ed) : 0.0f;
  }
  float r = 1.0f / static_cast<float>(n);
  float s1 = std::sqrt(a * r), s2 = std::sqrt(b * r);
  float m = s1 < s2 ? s1 : s2;
  float e = std::sqrt(d * r) + m;
  return e > 0.0f ? m / e : 0.0f;
}
