#include "Kernel/common/src/RectangleFeature/stages_internal.h"

#include <algorithm>
#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/RectangleFeature/rf_internal.h"

namespace erf_internal {

void Stages::copy(const Stages& otherA) {
  stagesE = otherA.stagesE;
  thrArrE = otherA.thrArrE;
  refreshFactor();
}

const erf_Feature& Stages::checkedStage(int32 iA, const char* sigA) const {
  if (iA < 0 || iA >= stagesE.size()) {
    throw ert_RangeError("%s:\nindexA = %i is out of range [0, %i)", sigA, iA, stagesE.size());
  }
  return stage(iA);
}

void Stages::add(const erf_Feature& featureA, float thrA) {
  stagesE.pushBack(featureA);
  thrArrE.pushBack(thrA);
  refreshFactor();
}

void Stages::cut(int32 sizeA, ebs_FloatArr* extraA) {
  if (sizeA < 0 || sizeA > stagesE.size()) {
    throw ert_Error("void erf_CascadetFeature::size( int32 sizeA ) const:\nCannot reduce to size %i", sizeA);
  }
  stagesE.fitMemory = false;
  stagesE.size(sizeA);
  thrArrE.fitMemory = false;
  thrArrE.size(sizeA);
  if (extraA != nullptr) {
    extraA->fitMemory = false;
    extraA->size(sizeA);
  }
}

void Stages::checkFeatures(const ebs_ObjectArr& stagesA, const char* sigA) {
  for (int32 i = 0; i < stagesA.size(); ++i) {
    const ebs_Object* held = stagesA[i].get();
    if (held == nullptr || !held->isA(erf_classIdOf(erf_CID_Feature)) ||
        dynamic_cast<const erf_Feature*>(held) == nullptr) {
      throw ert_Error("%s:\nstage %i holds %s, not an erf_Feature", sigA, i,
                      held == nullptr ? "nothing" : held->classId().name);
    }
  }
}

void Stages::check(const ebs_ObjectArr& stagesA, const ebs_FloatArr& thrArrA, std::initializer_list<int32> sizesA,
                   const char* sigA) {
  checkFeatures(stagesA, sigA);
  const int32 n = stagesA.size();
  if (thrArrA.size() != n) throw ert_Error("%s:\n%i stages but %i thresholds", sigA, n, thrArrA.size());
  for (int32 size : sizesA) {
    if (size != n) throw ert_Error("%s:\n%i stages but %i slp values", sigA, n, size);
  }
}

void Stages::paint(eim_FloatImage& imageA, int32 patchWidthA, int32 patchHeightA) const {
  const int32 n = stagesE.size();
  const int32 columns = static_cast<int32>(std::sqrt(static_cast<double>(n))) + 1;
  int32 rows = n / columns;
  if (rows * columns < n) ++rows;
  int32 gap = patchWidthA >> 3;
  if (gap <= 0) gap = 1;
  // The cells and the mosaic's sides are formed in int64: a stored patch
  // side near INT32_MAX overflowed the cell, and a large one the mosaic.
  // A side past int32 is handed on as INT32_MAX, so that the image's own
  // size check refuses the pixels it would need (a mosaic without rows has
  // none and stays empty); a cell placed past int32 lies outside it.
  auto side = [](int64 valueA) { return static_cast<int32>(std::clamp<int64>(valueA, INT32_MIN, INT32_MAX)); };
  const int64 cellWidth = static_cast<int64>(patchWidthA) + gap;
  const int64 cellHeight = static_cast<int64>(patchHeightA) + gap;
  imageA.size(side(columns * cellWidth), side(rows * cellHeight));
  imageA.fill(0.0f);
  eim_FloatImage cell;
  for (int32 i = 0; i < n; ++i) {
    stage(i).paint(cell);
    const int64 x = (i % columns) * cellWidth, y = (i / columns) * cellHeight;
    if (x <= INT32_MAX && y <= INT32_MAX) imageA.copy(static_cast<int32>(x), static_cast<int32>(y), cell);
  }
}

void Stages::toChain(erf_NodeFeature& rootA, const char* sigA) const {
  const int32 n = stagesE.size();
  if (thrArrE.size() < n) throw ert_Error("%s:\n%i stages but %i thresholds", sigA, n, thrArrE.size());
  if (n > erf_kMaxTreeDepth) {
    throw ert_Error("%s:\n%i stages make a tree deeper than %i nodes", sigA, n, erf_kMaxTreeDepth);
  }
  for (int32 i = 0; i < n; ++i) {
    erf_NodeFeature node;
    node.idE = i;
    node.pathE = 1;
    node.thresholdE = thrArrE[i];
    node.feature(stage(i));
    if (rootA.feature() == nullptr) {
      rootA = node;
    } else {
      rootA.add(node);
    }
  }
  rootA.resetPath();
}

void ScanFrame::copyFrame(const erf_ScanFeature& featureA) {
  refClusterE = featureA.refCluster();
  refIdArrE = featureA.refIdArr();
  patchWidthE = featureA.patchWidth();
  patchHeightE = featureA.patchHeight();
  preferredScanParamE = featureA.preferredScanParam();
}

void ScanFrame::writeFrame(esm_OutStream& outA) const {
  writeField(outA, "ref cluster =", 14, [&] { refClusterE.write(outA); });
  writeField(outA, "ref id arr =", 14, [&] { refIdArrE.write(outA); });
  writeField(outA, "patch width =", 15, [&] { outA.write(patchWidthE); });
  writeField(outA, "patch height =", 15, [&] { outA.write(patchHeightE); });
  writeField(outA, "preferred scan param =", 23, [&] { preferredScanParamE.write(outA); });
}

void ScanFrame::readFrame(esm_InStream& inA) {
  expectLabel(inA, "ref cluster =");
  refClusterE.read(inA);
  expectLabel(inA, "ref id arr =");
  refIdArrE.read(inA);
  expectLabel(inA, "patch width =");
  inA.read(patchWidthE);
  expectLabel(inA, "patch height =");
  inA.read(patchHeightE);
  expectLabel(inA, "preferred scan param =");
  preferredScanParamE.read(inA);
}

void addToTree(erf_NodeFeature& rootA, const erf_NodeFeature& nodeA) {
  if (rootA.feature() == nullptr) {
    rootA = nodeA;
  } else {
    rootA.add(nodeA);
  }
}

}  // namespace erf_internal
