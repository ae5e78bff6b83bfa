#include "Kernel/common/src/RectangleFeature/nodefeature.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/RectangleFeature/dbfset.h"
#include "Kernel/common/src/RectangleFeature/rf_internal.h"

using erf_internal::checkedSource;
using erf_internal::expectLabel;
using erf_internal::writeField;

namespace {

const int32 kVersion = 101;
const char kAddSig[] = "void erf_NodeFeature::add( const erf_NodeFeature& nodeA )";
const char kReadSig[] = "esm_InStream& erf_NodeFeature::read( esm_InStream& inA )";

// Every node of a subtree below its root holds a feature.
bool featuresBelow(const erf_NodeFeature& nodeA) {
  for (const erf_NodeFeature* child : {nodeA.upper(), nodeA.lower()}) {
    if (child != nullptr && (child->feature() == nullptr || !featuresBelow(*child))) return false;
  }
  return true;
}

// What a reference read from a stream holds must be of the class the tree
// needs (or nothing).
void checkHeld(const ebs_ObjectRef& refA, uint32 classIdA, const char* whatA) {
  if (refA.isNull()) return;
  const ebs_Object& held = *refA.get();
  bool fits = held.isA(erf_classIdOf(classIdA));
  fits = fits && (classIdA == erf_CID_Feature ? dynamic_cast<const erf_Feature*>(&held) != nullptr
                                              : dynamic_cast<const erf_NodeFeature*>(&held) != nullptr);
  if (!fits) throw ert_Error("%s:\n%s holds a '%s', not an %s", kReadSig, whatA, held.classId().name, erf_classIdOf(classIdA).name);
}

}  // namespace

erf_NodeFeature::erf_NodeFeature(const erf_NodeFeature& nodeA) : ert_RefCounted(), erf_Feature(nodeA) {
  operator=(nodeA);
}

erf_NodeFeature::erf_NodeFeature(const ebs_Object& objectA) { operator=(objectA); }

void erf_NodeFeature::init() {
  thresholdE = 0.0f;
  idE = 0;
  pathE = 0;
  fprE = 0.0f;
  fnrE = 0.0f;
}

ebs_Object& erf_NodeFeature::operator=(const ebs_Object& objectA) {
  return operator=(checkedSource<erf_NodeFeature>(
      objectA, erf_CID_NodeFeature, "ebs_Object& erf_NodeFeature::operator=( const ebs_Object& objectA )"));
}

erf_Feature& erf_NodeFeature::operator=(const erf_Feature& featureA) {
  operator=(static_cast<const ebs_Object&>(featureA));
  return *this;
}

erf_NodeFeature& erf_NodeFeature::operator=(const erf_NodeFeature& nodeA) {
  if (this == &nodeA) return *this;
  // Everything is read from nodeA before the first reference changes:
  // nodeA may live inside this node's subtree (root = *root.upper(), or the
  // root of a tree held as a node's feature), and replacing the old
  // children or feature deletes it. The plain fields were once read after
  // that, from freed memory.
  ebs_ObjectRef feature(nodeA.featureRefE), upper(nodeA.upperRefE), lower(nodeA.lowerRefE);
  thresholdE = nodeA.thresholdE;
  idE = nodeA.idE;
  pathE = nodeA.pathE;
  fprE = nodeA.fprE;
  fnrE = nodeA.fnrE;
  featureRefE.ptr() = feature.ptr();
  upperRefE.ptr() = upper.ptr();
  lowerRefE.ptr() = lower.ptr();
  return *this;
}

const ebs_ClassId& erf_NodeFeature::classId() const { return erf_classIdOf(erf_CID_NodeFeature); }

void erf_NodeFeature::free() {
  featureRefE.release();
  upperRefE.release();
  lowerRefE.release();
}

esm_OutStream& erf_NodeFeature::write(esm_OutStream& outA) const {
  // A tree grown past the bound through an assignment to one of its nodes
  // (*node.upper() = tree) was written, and the reader refused it.
  if (depth() > erf_kMaxTreeDepth) {
    throw ert_Error("esm_OutStream& erf_NodeFeature::write( esm_OutStream& outA ) const:\nthe tree is deeper than %i "
                    "nodes and would not read back",
                    erf_kMaxTreeDepth);
  }
  esm_OutStream::Nesting nesting(outA);
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  writeField(outA, "feature ref =", 20, [&] { featureRefE.write(outA); });
  writeField(outA, "threshold =", 20, [&] { outA.write(thresholdE); });
  writeField(outA, "upper node ref =", 17, [&] { upperRefE.write(outA); });
  writeField(outA, "lower node ref =", 17, [&] { lowerRefE.write(outA); });
  writeField(outA, "id =", 7, [&] { outA.write(idE); });
  writeField(outA, "path =", 7, [&] { outA.write(pathE); });
  writeField(outA, "fpr =", 6, [&] { outA.write(fprE); });
  writeField(outA, "fnr =", 6, [&] { outA.write(fnrE); });
  return outA;
}

esm_InStream& erf_NodeFeature::read(esm_InStream& inA) {
  // Bounds the depth of the tree read, and so every later recursive walk.
  esm_InStream::Nesting nesting(inA);
  ebs_Object::read(inA);
  const int32 version = ebs_version(inA, classId(), kVersion, true);
  ebs_ObjectRef feature, upper, lower;
  float threshold = 0.0f, fpr = fprE, fnr = fnrE;
  int32 id = 0, path = 0;
  expectLabel(inA, "feature ref =");
  feature.read(inA);
  expectLabel(inA, "threshold =");
  inA.read(threshold);
  expectLabel(inA, "upper node ref =");
  upper.read(inA);
  expectLabel(inA, "lower node ref =");
  lower.read(inA);
  expectLabel(inA, "id =");
  inA.read(id);
  expectLabel(inA, "path =");
  inA.read(path);
  if (version >= 101) {
    expectLabel(inA, "fpr =");
    inA.read(fpr);
    expectLabel(inA, "fnr =");
    inA.read(fnr);
  }
  checkHeld(feature, erf_CID_Feature, "the feature ref");
  checkHeld(upper, erf_CID_NodeFeature, "the upper node ref");
  checkHeld(lower, erf_CID_NodeFeature, "the lower node ref");
  for (const ebs_ObjectRef* child : {&upper, &lower}) {
    if (!child->isNull() && static_cast<const erf_NodeFeature*>(child->get())->feature() == nullptr) {
      throw ert_Error("%s:\na node below the root holds no feature", kReadSig);
    }
  }
  // A tree deeper than add and the conversions build is refused as they
  // refuse it: written trees of up to 200 nodes once failed to read back.
  int32 depth = 1;
  for (const ebs_ObjectRef* child : {&upper, &lower}) {
    if (!child->isNull()) depth = std::max(depth, 1 + static_cast<const erf_NodeFeature*>(child->get())->depth());
  }
  if (depth > erf_kMaxTreeDepth) {
    throw ert_Error("%s:\nthe tree is deeper than %i nodes", kReadSig, erf_kMaxTreeDepth);
  }
  featureRefE.ptr() = feature.ptr();
  upperRefE.ptr() = upper.ptr();
  lowerRefE.ptr() = lower.ptr();
  thresholdE = threshold;
  idE = id;
  pathE = path;
  fprE = fpr;
  fnrE = fnr;
  return inA;
}

const ege_Cluster2D& erf_NodeFeature::refCluster() const {
  if (feature() == nullptr) {
    throw ert_Error("const ege_Cluster2D& erf_NodeFeature::refCluster() const:\nthe node holds no feature");
  }
  return feature()->refCluster();
}

const ebs_IntArr& erf_NodeFeature::refIdArr() const {
  if (feature() == nullptr) throw ert_Error("const ebs_IntArr& erf_NodeFeature::refIdArr() const:\nthe node holds no feature");
  return feature()->refIdArr();
}

int32 erf_NodeFeature::patchWidth() const {
  if (feature() == nullptr) throw ert_Error("int32 erf_NodeFeature::patchWidth() const:\nthe node holds no feature");
  return feature()->patchWidth();
}

int32 erf_NodeFeature::patchHeight() const {
  if (feature() == nullptr) throw ert_Error("int32 erf_NodeFeature::patchHeight() const:\nthe node holds no feature");
  return feature()->patchHeight();
}

template <class Eval>
float erf_NodeFeature::evaluate(const Eval& evalA) const {
  if (feature() == nullptr) return 1.0f;
  if (pathE != 0) {
    // Growth mode: does the sample reach the bud? Recursion only along the
    // one branch taken, whose depth the tree's bound limits.
    const float a = evalA(*feature());
    if (a >= thresholdE) {
      if (pathE == -1) return -1.0f;
      return upper() != nullptr ? upper()->evaluate(evalA) : 1.0f;
    }
    if (pathE == 1) return -1.0f;
    return lower() != nullptr ? lower()->evaluate(evalA) : 1.0f;
  }
  float sum = 0.0f;
  float count = 1.0f;
  float result = 0.0f;
  // The accepted margins again in double, and whether every activity and
  // threshold on the way was finite: finite margins whose float sum (or a
  // margin itself, 1 less a threshold of -3e38) passed the floats gave an
  // infinite mean. For those inputs alone the mean is taken in double, the
  // largest float where it lies beyond.
  double wideSum = 0.0;
  bool finite = true;
  for (const erf_NodeFeature* node = this;;) {
    // Nodes below the root hold a feature by the tree's invariant; one that
    // lost it through free() answers as a featureless node does.
    if (node->feature() == nullptr) {
      result = 1.0f;
      break;
    }
    const float a = evalA(*node->feature());
    const float d = a - node->thresholdE;
    if (d >= 0.0f) {
      const double wide = static_cast<double>(a) - static_cast<double>(node->thresholdE);
      finite = finite && std::isfinite(a) && std::isfinite(node->thresholdE);
      if (node->upper() == nullptr) {
        result = (sum + d) / count;
        if (std::isinf(result) && finite) {
          result = static_cast<float>(std::fmin((wideSum + wide) / static_cast<double>(count), FLT_MAX));
        }
        break;
      }
      sum = sum + d;
      wideSum += wide;
      node = node->upper();
    } else {
      if (node->lower() == nullptr) {
        result = d;
        break;
      }
      node = node->lower();
    }
    count = count + 1.0f;
  }
  return result >= -1.0f ? result : -1.0f;  // NaN too becomes -1
}

float erf_NodeFeature::activity(const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA, uint32 mirrorA) const {
  return evaluate([&](const erf_Feature& fA) { return fA.activity(imageA, xA, yA, scaleA, mirrorA); });
}

float erf_NodeFeature::activity(const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA) const {
  return evaluate([&](const erf_Feature& fA) { return fA.activity(imageA, xA, yA, scaleA); });
}

float erf_NodeFeature::activity(const eim_IntImage& patchA, float scaleA) const {
  return evaluate([&](const erf_Feature& fA) { return fA.activity(patchA, scaleA); });
}

template <class Visit>
void erf_NodeFeature::forEach(const Visit& visitA) const {
  visitA(*this);
  if (upper() != nullptr) upper()->forEach(visitA);
  if (lower() != nullptr) lower()->forEach(visitA);
}

void erf_NodeFeature::add(const erf_NodeFeature& nodeA) {
  if (node(nodeA.idE) != nullptr) throw ert_Error("%s:\nID %i already exists\n", kAddSig, nodeA.idE);
  if (nodeA.feature() == nullptr || !featuresBelow(nodeA)) {
    throw ert_Error("%s:\na grafted node holds no feature", kAddSig);
  }
  int32 depth = 1;
  for (erf_NodeFeature* at = this;; ++depth) {
    ebs_ObjectRef* place = at->pathE == 1 ? &at->upperRefE : (at->pathE == -1 ? &at->lowerRefE : nullptr);
    if (place == nullptr) throw ert_Error("%s:\npath of bud not set\n", kAddSig);
    if (place->isNull()) {
      if (depth + nodeA.depth() > erf_kMaxTreeDepth) {
        throw ert_Error("%s:\nthe tree would grow deeper than %i nodes", kAddSig, erf_kMaxTreeDepth);
      }
      place->assign(nodeA);
      return;
    }
    at = static_cast<erf_NodeFeature*>(place->get());
  }
}

const erf_NodeFeature& erf_NodeFeature::bud() const {
  const erf_NodeFeature* at = this;
  for (;;) {
    if (at->pathE == 1 && at->upper() != nullptr) {
      at = at->upper();
    } else if (at->pathE == -1 && at->lower() != nullptr) {
      at = at->lower();
    } else {
      return *at;
    }
  }
}

erf_NodeFeature& erf_NodeFeature::bud() { return const_cast<erf_NodeFeature&>(static_cast<const erf_NodeFeature*>(this)->bud()); }

void erf_NodeFeature::resetPath() {
  forEach([](const erf_NodeFeature& nodeA) { const_cast<erf_NodeFeature&>(nodeA).pathE = 0; });
}

const erf_NodeFeature* erf_NodeFeature::node(int32 idA) const {
  if (idE == idA) return this;
  for (const erf_NodeFeature* child : {upper(), lower()}) {
    if (child == nullptr) continue;
    if (const erf_NodeFeature* found = child->node(idA)) return found;
  }
  return nullptr;
}

erf_NodeFeature* erf_NodeFeature::node(int32 idA) {
  return const_cast<erf_NodeFeature*>(static_cast<const erf_NodeFeature*>(this)->node(idA));
}

int32 erf_NodeFeature::numberOfNodes() const {
  int32 n = 0;
  forEach([&](const erf_NodeFeature&) { ++n; });
  return n;
}

int32 erf_NodeFeature::maxId() const {
  int32 m = idE;
  forEach([&](const erf_NodeFeature& nodeA) { m = std::max(m, nodeA.idE); });
  return m;
}

int32 erf_NodeFeature::depth() const {
  int32 d = 0;
  for (const erf_NodeFeature* child : {upper(), lower()}) {
    if (child != nullptr) d = std::max(d, child->depth());
  }
  return d + 1;
}

void erf_NodeFeature::printTree(esm_OutStream& outA, int32 indentA, bool onPathA) const {
  // Each level indents 4 more, up to 4 past the deepest node (its "next"
  // line): from an indent that near INT32_MAX the sum overflowed. Refused
  // before anything is written.
  if (indentA > INT32_MAX - 4 * depth()) {
    throw ert_Error("void erf_NodeFeature::printTree( esm_OutStream& outA, int32 indentA, bool onPathA ) const:\n"
                    "indent %i passes the int32 range below a tree of %i levels",
                    indentA, depth());
  }
  auto next = [&] {
    outA.write(std::string(static_cast<size_t>(std::max(indentA + 4, 0)), ' ').append("--> next").c_str());
    outA.newLine();
  };
  if (upper() != nullptr) {
    upper()->printTree(outA, indentA + 4, onPathA && pathE == 1);
  } else if (onPathA && pathE == 1) {
    next();
  }
  int32 entries = 0;
  if (feature() != nullptr && feature()->isA(erf_classIdOf(erf_CID_DbfSet))) {
    if (const erf_DbfSet* set = dynamic_cast<const erf_DbfSet*>(feature())) entries = set->ffcArr().size();
  }
  char line[64];
  snprintf(line, sizeof line, "(%i:%i,%+i)", idE, entries, pathE);
  outA.write((std::string(static_cast<size_t>(std::max(indentA, 0)), ' ') + line).c_str());
  outA.newLine();
  if (lower() != nullptr) {
    lower()->printTree(outA, indentA + 4, onPathA && pathE == -1);
  } else if (onPathA && pathE == -1) {
    next();
  }
}
