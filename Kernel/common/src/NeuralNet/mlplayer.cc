#include "Kernel/common/src/NeuralNet/mlplayer.h"

#include <cmath>
#include <cstdio>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Graphics/bitmapobj.h"
#include "Kernel/common/src/NeuralNet/classcheck_internal.h"
#include "Kernel/common/src/NeuralNet/mlp_internal.h"
#include "Kernel/common/src/NeuralNet/nnlib.h"
#include "Kernel/common/src/NeuralNet/trainparam.h"

namespace {

// 1.01 carried an activator type after the output count.
const int32 kLayerVersion = 102;
const int32 kLayerSeed = 0x1234;
// The fewest bytes a stored node takes in either form (tag, version,
// threshold, weight array); bounds node counts by what the stream holds.
const int64 kMinNodeBytes = 16;

const char kAdaptSig[] =
    "enn_MlpLayer::adapt( const ebs_FloatArr& inArrA, const ebs_FloatArr& bpArrA, float learnFactorA, float "
    "decayFactorA, float momentumFactorA )";
const char kReadSig[] = "esm_InStream& enn_MlpLayer::read( esm_InStream& inA )";
const char kPaintSig[] =
    "void enn_MlpLayer::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA )";

void checkNodeCount(esm_InStream& inA, int32 countA) {
  if (countA < 0) inA.parseError("%s: negative node count %i", kReadSig, countA);
  int64 left = inA.remaining();
  if (left >= 0 && countA > left / kMinNodeBytes) {
    inA.parseError("%s: node count %i exceeds what the %lli bytes left can hold", kReadSig, countA, left);
  }
}

}  // namespace

bool enn_mlpLayerFits(int32 inNodesA, int32 outNodesA) {
  if (outNodesA <= 0) return true;
  int64 perNode = inNodesA > 0 ? static_cast<int64>(inNodesA) + 1 : 1;
  return static_cast<int64>(outNodesA) * perNode <= enn_kMaxLayerWeights;
}

ebs_Object& enn_MlpLayer::operator=(const ebs_Object& objectA) {
  enn_internal::checkAssignable(objectA, enn_CID_MlpLayer);
  return operator=(static_cast<const enn_MlpLayer&>(objectA));
}

enn_MlpLayer& enn_MlpLayer::operator=(const enn_MlpLayer& layerA) {
  if (this == &layerA) return *this;
  enn_Layer::operator=(static_cast<const enn_Layer&>(layerA));
  inNodesE = layerA.inNodesE;
  outNodesE = layerA.outNodesE;
  nodeArrE.size(layerA.nodeArrE.size());
  for (int32 k = 0; k < nodeArrE.size(); ++k) nodeArrE[k] = layerA.nodeArrE[k];
  outArrE = layerA.outArrE;
  return *this;
}

const ebs_ClassId& enn_MlpLayer::classId() const { return enn_classIdOf(enn_CID_MlpLayer); }

void enn_MlpLayer::free() {
  enn_Layer::free();
  removeNodes();
}

void enn_MlpLayer::inNodes(int32 inNodesA) {
  if (inNodesA == inNodesE) return;
  if (inNodesA <= 0) {
    throw ert_Error("void enn_MlpLayer::inNodes( int32 inNodesA ): inNodesA = '%i' need to be larger than zero",
                    inNodesA);
  }
  if (!enn_mlpLayerFits(inNodesA, outNodesE)) {
    throw ert_Error("void enn_MlpLayer::inNodes( int32 inNodesA ): inNodesA = '%i' with outNodesE = '%i' exceeds the "
                    "%i weights a layer may hold",
                    inNodesA, outNodesE, enn_kMaxLayerWeights);
  }
  inNodesE = inNodesA;
  removeNodes();
}

void enn_MlpLayer::outNodes(int32 outNodesA) {
  if (outNodesA == outNodesE) return;
  if (outNodesA <= 0) {
    throw ert_Error("void enn_MlpLayer::outNodes( int32 outNodesA ): outNodesA = '%i' need to be larger than zero",
                    outNodesA);
  }
  if (!enn_mlpLayerFits(inNodesE, outNodesA)) {
    throw ert_Error("void enn_MlpLayer::outNodes( int32 outNodesA ): outNodesA = '%i' with inNodesE = '%i' exceeds the "
                    "%i weights a layer may hold",
                    outNodesA, inNodesE, enn_kMaxLayerWeights);
  }
  outNodesE = outNodesA;
  removeNodes();
}

void enn_MlpLayer::init() const {
  nodeArrE.size(outNodesE);
  for (int32 k = 0; k < outNodesE; ++k) nodeArrE[k].inNodes(inNodesE);
  outArrE.size(outNodesE);
}

int32 enn_MlpLayer::randomizeNodes(int32 rValA) const {
  init();
  int32 r = rValA;
  for (int32 k = 0; k < nodeArrE.size(); ++k) r = nodeArrE[k].randomize(r);
  return r;
}

int32 enn_MlpLayer::randomize(int32 rValA) { return randomizeNodes(rValA); }

void enn_MlpLayer::removeNodes() { nodeArrE.size(0); }

const ebs_FloatArr& enn_MlpLayer::recall(const ebs_FloatArr& inArrA) const {
  if (inArrA.size() != inNodesE) {
    throw ert_Error("const ebs_FloatArr& enn_MlpLayer::recall( const ebs_FloatArr& inArrA ) const:size inArrA '%i' "
                    "differs from inNodesE '%i'",
                    inArrA.size(), inNodesE);
  }
  // The input may be this layer's own outputs (a square layer recalled on
  // what it answered last): each output written was then read as an input
  // by the nodes after it. Such an input is recalled from a copy.
  if (outArrE.holdsPartOf(inArrA)) {
    const ebs_FloatArr input(inArrA);
    return recall(input);
  }
  if (nodeArrE.size() != outNodesE) randomizeNodes(kLayerSeed);
  for (int32 k = 0; k < outNodesE; ++k) outArrE[k] = nodeArrE[k].recall(inArrA);
  return outArrE;
}

const ebs_FloatArr& enn_MlpLayer::adapt(const ebs_FloatArr& inArrA, const ebs_FloatArr& bpArrA,
                                        const enn_LearnParam& learnParamA) {
  if (nodeArrE.size() != outNodesE) throw ert_Error("%s:network has not been initialized yet", kAdaptSig);
  if (inArrA.size() != inNodesE) {
    throw ert_Error("%s:inArrA.size() '%i' != inNodesE '%i'", kAdaptSig, inArrA.size(), inNodesE);
  }
  // The net checks both for its last layer; a direct caller is held to the
  // same before any node changes.
  if (bpArrA.size() < outNodesE) {
    throw ert_Error("%s:bpArrA.size() '%i' < outNodesE '%i'", kAdaptSig, bpArrA.size(), outNodesE);
  }
  if (!learnParamA.isA(enn_classIdOf(enn_CID_MlpLearnParam))) {
    throw ert_Error("%s:learnParamA '%s' is of wrong type", kAdaptSig, learnParamA.classId().name);
  }
  const enn_MlpLearnParam& param = static_cast<const enn_MlpLearnParam&>(learnParamA);
  // An input or error array that is this layer's own error array (what the
  // last adapt answered) was zeroed below before the nodes read it: it is
  // adapted from a copy.
  if (errorArrE.holdsPartOf(inArrA) || errorArrE.holdsPartOf(bpArrA)) {
    const ebs_FloatArr input(inArrA);
    const ebs_FloatArr bp(bpArrA);
    return adapt(input, bp, learnParamA);
  }
  errorArrE.size(inNodesE);
  for (int32 i = 0; i < inNodesE; ++i) errorArrE[i] = 0.0f;
  for (int32 k = 0; k < outNodesE; ++k) nodeArrE[k].adapt(inArrA, param, errorArrE, bpArrA[k]);
  return errorArrE;
}

esm_OutStream& enn_MlpLayer::write(esm_OutStream& outA) const {
  enn_Layer::write(outA);
  int32 nodes = nodeArrE.size();
  if (nodes != 0 && nodes != outNodesE) {
    throw ert_Error("esm_OutStream& enn_MlpLayer::write( esm_OutStream& outA ) const: nodeArrE.size() '%i' != "
                    "outNodesE '%i'",
                    nodes, outNodesE);
  }
  // The reader refuses a node whose weights are not the input count (a
  // node resized in place): such a layer is not written.
  for (int32 k = 0; k < nodes; ++k) {
    if (nodeArrE[k].inNodes() != inNodesE) {
      throw ert_Error("esm_OutStream& enn_MlpLayer::write( esm_OutStream& outA ) const: node %i has %i weights, not "
                      "the input count %i",
                      k, nodeArrE[k].inNodes(), inNodesE);
    }
  }
  if (outA.ioType() == esm_IO_ASCII) {
    ebs_Version(kLayerVersion).write(outA);
    outA.write(" innodes = ");
    outA.write(inNodesE);
    outA.write(" outnodes = ");
    outA.write(outNodesE);
    if (nodes == 0) {
      outA.write(" prenatal\n");
      return outA;
    }
    outA.newLine();
    for (int32 k = 0; k < nodes; ++k) {
      outA.write("node ");
      outA.write(k);
      outA.write(": ");
      nodeArrE[k].write(outA);
      outA.newLine();
    }
    return outA;
  }
  ebs_Version(kLayerVersion).write(outA);
  outA.write(inNodesE);
  outA.write(outNodesE);
  outA.write(nodes);
  for (int32 k = 0; k < nodes; ++k) nodeArrE[k].write(outA);
  return outA;
}

esm_InStream& enn_MlpLayer::read(esm_InStream& inA) {
  enn_Layer::read(inA);
  ebs_Version version(inA, ebs_Version(kLayerVersion), classId());
  bool text = inA.ioType() == esm_IO_ASCII;
  int32 in = 0;
  int32 out = 0;
  if (text) inA.expect("innodes =");
  inA.read(in);
  if (text) inA.expect("outnodes =");
  inA.read(out);
  // Counts beyond what building allows are refused before any node exists:
  // recall would allocate their nodes and weights from a few stored bytes.
  if (!enn_mlpLayerFits(in, out)) {
    inA.parseError("%s: %i inputs and %i outputs exceed the %i weights a layer may hold", kReadSig, in, out,
                   enn_kMaxLayerWeights);
  }
  // Any counts are taken as stored: a negative one matches no input, and
  // the arrays refuse to be sized by it where nodes or outputs are made.
  inNodesE = in;
  outNodesE = out;
  // From here a form cut or damaged leaves a prenatal layer: nodes made for
  // the output count with the outputs' array not yet sized to it, or old
  // nodes kept under the new counts, would be recalled past that array or
  // by weights the input count does not match.
  try {
    if (version.version == 101) enn_internal::skipActivatorType(inA, text);
    int32 nodes = 0;
    if (text) {
      if (inA.match("prenatal")) {
        // Nodes a reused layer had would be kept under the new counts.
        nodeArrE.size(0);
        outArrE.size(0);
        return inA;
      }
      nodes = outNodesE;
    } else {
      // Any node count is taken as stored: recall brings the nodes in line
      // with the output count first, adapt and write refuse a layer whose
      // nodes differ from it.
      inA.read(nodes);
    }
    checkNodeCount(inA, nodes);
    nodeArrE.size(0);
    nodeArrE.size(nodes);
    for (int32 k = 0; k < nodes; ++k) {
      if (text) {
        char label[32];
        std::snprintf(label, sizeof(label), "node %i:", static_cast<int>(k));
        inA.expect(label);
      }
      nodeArrE[k].read(inA);
      // recall relies on every node having input-count weights.
      if (nodeArrE[k].inNodes() != inNodesE) {
        int32 weights = nodeArrE[k].inNodes();
        inA.parseError("%s: node %i has %i weights, not the input count %i", kReadSig, k, weights, inNodesE);
      }
    }
    outArrE.size(nodes);
  } catch (...) {
    nodeArrE.size(0);
    throw;
  }
  return inA;
}

void enn_MlpLayer::paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) {
  int64 width = static_cast<int64>(graphicsA.width()) - xA;
  int64 height = static_cast<int64>(graphicsA.height()) - yA;
  enn_internal::checkPaintBox(kPaintSig, xA, yA, width, height);
  paint(graphicsA, xA, yA, static_cast<int32>(width), static_cast<int32>(height));
}

void enn_MlpLayer::paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA) {
  // A stored count below 0 draws no node either (the loop below stops at
  // the count); returning first keeps the width from being divided by -1.
  if (outNodesE <= 0) return;
  enn_internal::checkPaintBox(kPaintSig, xA, yA, widthA, heightA);
  int32 c = widthA / outNodesE;
  float weightRef = 2.0f;
  float thresholdRef = 2.0f;
  int32 nodes = nodeArrE.size();
  if (nodes > 1) {
    weightRef = 0.0f;
    thresholdRef = 0.0f;
    for (int32 k = 0; k < nodes; ++k) {
      const ebs_FloatArr& w = nodeArrE[k].weightArrE;
      for (int32 i = 0; i < w.size(); ++i) {
        float a = std::fabs(w[i]);
        if (a > weightRef) weightRef = a;
      }
      float t = std::fabs(nodeArrE[k].thresholdE);
      if (t > thresholdRef) thresholdRef = t;
    }
  }
  // A zero reference gives an infinite scale, which the node draws as
  // zero bars.
  float weightScale = 0.5f / weightRef;
  float thresholdScale = 0.5f / thresholdRef;
  for (int32 k = 0; k < nodes && k < outNodesE; ++k) {
    int64 x = static_cast<int64>(xA) + static_cast<int64>(k) * c;
    nodeArrE[k].paint(graphicsA, static_cast<int32>(x), yA, c, heightA, weightScale, thresholdScale);
  }
}
