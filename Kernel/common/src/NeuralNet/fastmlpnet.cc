#include "Kernel/common/src/NeuralNet/fastmlpnet.h"

#include <initializer_list>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/fermi.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/NeuralNet/classcheck_internal.h"
#include "Kernel/common/src/NeuralNet/nnlib.h"

namespace {

const int32 kFastNetVersion = 100;
const char kReadSig[] = "esm_InStream& enn_FastMlpNet::read( esm_InStream& inA )";
const char kConvertSig[] = "enn_FastMlpNet& enn_FastMlpNet::operator=( const enn_MlpNet& mlpNetA )";

// One node layer over the flat rows: each row n weights then the threshold.
// The sum is the perceptron node's (ebs_dot minus the threshold), so both
// nets answer the same bits.
void layerStep(const float* rowsA, const float* inA, int32 nA, float* outA, int32 mA) {
  for (int32 j = 0; j < mA; ++j) {
    const float* row = rowsA + static_cast<int64>(j) * (nA + 1);
    float sum = ebs_dot(inA, row, nA);
    float x = sum - row[nA];
    outA[j] = ebs_fermi(x);
  }
}

// A converted layer must hold its nodes, each with the layer's input count.
void checkLayer(const enn_MlpLayer& layerA, int32 indexA, int32 inA) {
  if (layerA.inNodes() != inA || layerA.nodeArrE.size() != layerA.outNodes()) {
    throw ert_Error("%s: layer %i has %i of %i nodes for %i inputs (expected %i)", kConvertSig, indexA,
                    layerA.nodeArrE.size(), layerA.outNodes(), layerA.inNodes(), inA);
  }
  for (int32 k = 0; k < layerA.nodeArrE.size(); ++k) {
    if (layerA.nodeArrE[k].inNodes() != inA) {
      throw ert_Error("%s: node %i of layer %i has %i weights, not %i", kConvertSig, k, indexA,
                      layerA.nodeArrE[k].inNodes(), inA);
    }
  }
}

}  // namespace

int64 enn_fastWeightCount(int32 inA, int32 hiddenA, int32 outA) {
  if (inA < 0 || hiddenA < 0 || outA < 0) return -1;
  return static_cast<int64>(hiddenA) * (static_cast<int64>(inA) + 1) +
         static_cast<int64>(outA) * (static_cast<int64>(hiddenA) + 1);
}

ebs_Object& enn_FastMlpNet::operator=(const ebs_Object& objectA) {
  if (objectA.isA(enn_classIdOf(enn_CID_FastMlpNet))) return operator=(static_cast<const enn_FastMlpNet&>(objectA));
  if (objectA.isA(enn_classIdOf(enn_CID_MlpNet))) return operator=(static_cast<const enn_MlpNet&>(objectA));
  enn_internal::checkAssignable(objectA, enn_CID_FastMlpNet);
  return *this;
}

enn_FastMlpNet& enn_FastMlpNet::operator=(const enn_FastMlpNet& netA) {
  if (this == &netA) return *this;
  inNodesE = netA.inNodesE;
  hiddenNodesE = netA.hiddenNodesE;
  outNodesE = netA.outNodesE;
  weightArrE = netA.weightArrE;
  hiddenArrE.size(hiddenNodesE);
  outArrE.size(outNodesE);
  enn_Net::operator=(static_cast<const enn_Net&>(netA));
  return *this;
}

enn_FastMlpNet& enn_FastMlpNet::operator=(const enn_MlpNet& mlpNetA) {
  int32 layers = mlpNetA.layers();
  if (layers != 2) {
    throw ert_Error("%s: cannot copy from network with '%i' layers (exactly 2 layers are required)", kConvertSig,
                    layers);
  }
  const enn_MlpLayer& hidden = mlpNetA.layer(0);
  const enn_MlpLayer& out = mlpNetA.layer(1);
  int32 in = mlpNetA.inNodes();
  checkLayer(hidden, 0, in);
  checkLayer(out, 1, hidden.outNodes());
  int64 count = enn_fastWeightCount(in, hidden.outNodes(), out.outNodes());
  if (count < 0 || count > 0x7fffffff) throw ert_Error("%s: %lli weights exceed an array", kConvertSig, count);
  ebs_FloatArr weights;
  weights.size(static_cast<int32>(count));
  int32 at = 0;
  for (const enn_MlpLayer* layer : {&hidden, &out}) {
    for (int32 k = 0; k < layer->nodeArrE.size(); ++k) {
      const enn_MlpNode& node = layer->nodeArrE[k];
      for (int32 i = 0; i < node.inNodes(); ++i) weights[at++] = node.weightArrE[i];
      weights[at++] = node.thresholdE;
    }
  }
  inNodesE = in;
  hiddenNodesE = hidden.outNodes();
  outNodesE = out.outNodes();
  weightArrE = weights;
  hiddenArrE.size(hiddenNodesE);
  outArrE.size(outNodesE);
  enn_Net::operator=(static_cast<const enn_Net&>(mlpNetA));
  return *this;
}

enn_MlpNet& enn_FastMlpNet::exportTo(enn_MlpNet& mlpNetA) const {
  mlpNetA.free();
  mlpNetA.inNodes(inNodesE);
  const float* rows = weightArrE.data;
  int32 counts[2][2] = {{inNodesE, hiddenNodesE}, {hiddenNodesE, outNodesE}};
  for (const auto& count : counts) {
    enn_MlpLayer& layer = mlpNetA.addLayer();
    layer.outNodes(count[1]);
    layer.init();
    for (int32 k = 0; k < count[1]; ++k) {
      enn_MlpNode& node = layer.nodeArrE[k];
      for (int32 i = 0; i < count[0]; ++i) node.weightArrE[i] = *rows++;
      node.thresholdE = *rows++;
    }
  }
  return mlpNetA;
}

const ebs_ClassId& enn_FastMlpNet::classId() const { return enn_classIdOf(enn_CID_FastMlpNet); }

void enn_FastMlpNet::free() {
  weightArrE.free();
  hiddenArrE.free();
  outArrE.free();
  resetCounts();
}

const ebs_FloatArr& enn_FastMlpNet::recall(const ebs_Object& inObjA) const {
  // The input is read as a float array of at least in nodes values: another
  // class would be downcast unchecked, a shorter array read past its end.
  if (!inObjA.isA(ebs_basicClassId(ebs_CID_FloatArr))) {
    throw ert_Error("const ebs_FloatArr& enn_FastMlpNet::recall( const ebs_Object& inObjA ) const: inObjA '%s' must "
                    "be ebs_FloatArr",
                    inObjA.classId().name);
  }
  const ebs_FloatArr& in = static_cast<const ebs_FloatArr&>(inObjA);
  if (in.size() < inNodesE) {
    throw ert_Error("const ebs_FloatArr& enn_FastMlpNet::recall( const ebs_Object& inObjA ) const: size inObjA '%i' "
                    "is below in nodes '%i'",
                    in.size(), inNodesE);
  }
  // An input the hidden outputs hold (the working array itself) was
  // overwritten while the hidden nodes after the first still read it: it is
  // recalled from a copy.
  if (hiddenArrE.holdsPartOf(in)) {
    const ebs_FloatArr input(in);
    return recall(input);
  }
  const float* rows = weightArrE.data;
  layerStep(rows, in.data, inNodesE, hiddenArrE.data, hiddenNodesE);
  rows += static_cast<int64>(hiddenNodesE) * (inNodesE + 1);
  layerStep(rows, hiddenArrE.data, hiddenNodesE, outArrE.data, outNodesE);
  return outArrE;
}

float enn_FastMlpNet::activity(const ebs_Object& inObjA) const {
  const ebs_FloatArr& out = recall(inObjA);
  // Element 0 of an empty output would be read past its end.
  if (out.size() == 0) {
    throw ert_Error("float enn_FastMlpNet::activity( const ebs_Object& inObjA ) const: network has no output nodes");
  }
  return out[0];
}

const ebs_FloatArr& enn_FastMlpNet::learn(const ebs_Object&, const ebs_FloatArr&, const enn_LearnParam&) {
  throw ert_Error("enn_FastMlpNet::learn( const ebs_Object& inObjA const ebs_FloatArr& refArrA, const enn_LearnParam& "
                  "learnParamA )this network cannot be trained");
}

float enn_FastMlpNet::learn(const ebs_Object&, float, const enn_LearnParam&) {
  throw ert_Error("enn_FastMlpNet::learn( const ebs_Object& inObjA float refActivityA, const enn_LearnParam& "
                  "learnParamA ): this network cannot be trained");
}

esm_OutStream& enn_FastMlpNet::write(esm_OutStream& outA) const {
  // The reader refuses counts below 0 and a weight array shorter than the
  // counts need (counts set apart from the array): such a net is not written.
  int64 expected = enn_fastWeightCount(inNodesE, hiddenNodesE, outNodesE);
  if (expected < 0 || weightArrE.size() < expected) {
    throw ert_Error("esm_OutStream& enn_FastMlpNet::write( esm_OutStream& outA ) const: counts %i, %i, %i need %lli "
                    "weights, the array holds %i",
                    inNodesE, hiddenNodesE, outNodesE, expected, weightArrE.size());
  }
  enn_Net::write(outA);
  bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write("enn_FastMlpNet version = ");
  ebs_Version(kFastNetVersion).write(outA);
  if (text) {
    outA.newLine();
    outA.write("in nodes =     ");
    outA.write(inNodesE);
    outA.newLine();
    outA.write("hidden nodes = ");
    outA.write(hiddenNodesE);
    outA.newLine();
    outA.write("out nodes =    ");
    outA.write(outNodesE);
    outA.newLine();
    outA.write("weight arr =   ");
    weightArrE.write(outA);
    outA.newLine();
    return outA;
  }
  outA.write(inNodesE);
  outA.write(hiddenNodesE);
  outA.write(outNodesE);
  weightArrE.write(outA);
  return outA;
}

esm_InStream& enn_FastMlpNet::read(esm_InStream& inA) {
  ebs_ClassId found = ebs_ClassId::peek(inA);
  if (found.isA(enn_classIdOf(enn_CID_MlpNet))) {
    enn_MlpNet stored;
    stored.read(inA);
    operator=(stored);
    return inA;
  }
  if (!found.isA(enn_classIdOf(enn_CID_FastMlpNet))) {
    throw ert_Error("%s: cannot read object '%s'", kReadSig, found.name != nullptr ? found.name : "");
  }
  enn_Net::read(inA);
  bool text = inA.ioType() == esm_IO_ASCII;
  if (text) inA.expect("enn_FastMlpNet version =");
  ebs_Version(inA, ebs_Version(kFastNetVersion), classId());
  // A form cut or damaged after the first count would leave counts that the
  // arrays do not match (new counts, old or half-read weights, working
  // arrays of the old size): recall and the export walk the arrays by the
  // counts and would read and write past them. Such a net is emptied.
  try {
    if (text) inA.expect("in nodes =");
    inA.read(inNodesE);
    if (text) inA.expect("hidden nodes =");
    inA.read(hiddenNodesE);
    if (text) inA.expect("out nodes =");
    inA.read(outNodesE);
    if (text) inA.expect("weight arr =");
    weightArrE.read(inA);
  } catch (...) {
    free();
    throw;
  }
  // recall walks the rows by the counts: an array shorter than they need
  // would be read past its end (a negative count sizes no working array);
  // a longer one is taken as stored, its tail never read.
  int64 expected = enn_fastWeightCount(inNodesE, hiddenNodesE, outNodesE);
  if (expected < 0 || weightArrE.size() < expected) {
    int32 in = inNodesE, hidden = hiddenNodesE, out = outNodesE, held = weightArrE.size();
    free();
    inA.parseError("%s: counts %i, %i, %i need %lli weights, the array holds %i", kReadSig, in, hidden, out, expected,
                   held);
  }
  hiddenArrE.size(hiddenNodesE);
  outArrE.size(outNodesE);
  return inA;
}

void enn_FastMlpNet::paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) {
  enn_MlpNet layered;
  exportTo(layered).paint(graphicsA, xA, yA);
}

void enn_FastMlpNet::paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA) {
  enn_MlpNet layered;
  exportTo(layered).paint(graphicsA, xA, yA, widthA, heightA);
}
