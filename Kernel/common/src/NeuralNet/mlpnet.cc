#include "Kernel/common/src/NeuralNet/mlpnet.h"

#include <cstdio>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Graphics/bitmapobj.h"
#include "Kernel/common/src/NeuralNet/classcheck_internal.h"
#include "Kernel/common/src/NeuralNet/fastmlpnet.h"
#include "Kernel/common/src/NeuralNet/mlp_internal.h"
#include "Kernel/common/src/NeuralNet/nnlib.h"

namespace {

const int32 kMlpNetVersion = 101;
// The fewest bytes a stored layer takes (tag, version, three counts).
const int64 kMinLayerBytes = 16;

const char kRecallSig[] = "const ebs_FloatArr& enn_MlpNet::recall( const ebs_Object& inObjA ) const";
const char kAdaptSig[] =
    "enn_MlpNet::adapt( const ebs_FloatArr& inArrA, const ebs_FloatArr& bpArrA, const enn_LearnParam& learnParamA )";
const char kLearnArrSig[] =
    "enn_MlpNet::learn( const ebs_Object& inObjA const ebs_FloatArr& refArrA, const enn_LearnParam& learnParamA )";
const char kLearnValueSig[] =
    "enn_MlpNet::learn( const ebs_Object& inObjA float refActivityA, const enn_LearnParam& learnParamA )";

bool isFloatArr(const ebs_Object& objectA) { return objectA.isA(ebs_basicClassId(ebs_CID_FloatArr)); }

// Whether arrA lies in an array of the net's layers that recall (outputs)
// or adapt (errors) writes.
bool heldByLayers(const ert_TmplList<enn_MlpLayer>& layersA, const ebs_FloatArr& arrA, bool outputsA) {
  for (int32 i = 0; i < layersA.size(); ++i) {
    const enn_MlpLayer& layer = layersA.element(i);
    if ((outputsA && layer.outArrE.holdsPartOf(arrA)) || layer.errorArrE.holdsPartOf(arrA)) return true;
  }
  return false;
}

}  // namespace

ebs_Object& enn_MlpNet::operator=(const ebs_Object& objectA) {
  if (objectA.isA(enn_classIdOf(enn_CID_FastMlpNet))) {
    return static_cast<const enn_FastMlpNet&>(objectA).exportTo(*this);
  }
  enn_internal::checkAssignable(objectA, enn_CID_MlpNet);
  return operator=(static_cast<const enn_MlpNet&>(objectA));
}

enn_MlpNet& enn_MlpNet::operator=(const enn_FastMlpNet& netA) { return netA.exportTo(*this); }

enn_MlpNet& enn_MlpNet::operator=(const enn_MlpNet& netA) {
  if (this == &netA) return *this;
  enn_Net::operator=(static_cast<const enn_Net&>(netA));
  layerListE = netA.layerListE;
  inNodesE = netA.inNodesE;
  return *this;
}

const ebs_ClassId& enn_MlpNet::classId() const { return enn_classIdOf(enn_CID_MlpNet); }

void enn_MlpNet::free() {
  layerListE.clear();
  inNodesE = 0;
}

int32 enn_MlpNet::outNodes() const {
  int32 n = layerListE.size();
  return n == 0 ? 0 : layerListE.element(n - 1).outNodes();
}

enn_MlpLayer& enn_MlpNet::layer(int32 indexA) {
  // An index outside the list would follow the empty cursor of a net
  // without layers, or walk round the ring (up to 2^31 steps) to a wrong
  // layer.
  if (indexA < 0 || indexA >= layerListE.size()) {
    throw ert_Error("enn_MlpLayer& enn_MlpNet::layer( int32 indexA ): indexA %i out of range [0, %i)", indexA,
                    layerListE.size());
  }
  return layerListE.element(indexA);
}

const enn_MlpLayer& enn_MlpNet::layer(int32 indexA) const { return const_cast<enn_MlpNet*>(this)->layer(indexA); }

void enn_MlpNet::inNodes(int32 inNodesA) {
  if (inNodesA == inNodesE) return;
  // Stored before the first layer may refuse it: a net left at 0 adopts
  // the next input's size again.
  inNodesE = inNodesA;
  if (layerListE.size() > 0) layerListE.element(0).inNodes(inNodesA);
}

void enn_MlpNet::setNewLayerInput(enn_MlpLayer& layerA) {
  int32 n = layerListE.size();
  int32 in = n >= 2 ? layerListE.element(n - 2).outNodes() : inNodesE;
  layerA.inNodes(in);
}

namespace {

// A layer whose counts its setters refused is taken out again: left at the
// end with 0 outputs, it made the net's output count 0, and the net refused
// every recall after one refused addLayer (an output count past the layer
// bound, an input count below 1).
template <class Fill>
enn_MlpLayer& appendFilled(ert_TmplList<enn_MlpLayer>& layersA, Fill fillA) {
  enn_MlpLayer& added = layersA.append();
  try {
    fillA(added);
  } catch (...) {
    layersA.remove(layersA.size() - 1);
    throw;
  }
  return added;
}

}  // namespace

enn_MlpLayer& enn_MlpNet::addLayer() {
  return appendFilled(layerListE, [this](enn_MlpLayer& addedA) { setNewLayerInput(addedA); });
}

enn_MlpLayer& enn_MlpNet::addLayer(int32 outNodesA) {
  return appendFilled(layerListE, [&](enn_MlpLayer& addedA) {
    setNewLayerInput(addedA);
    addedA.outNodes(outNodesA);
  });
}

enn_MlpLayer& enn_MlpNet::addLayer(const enn_MlpLayer& layerA) {
  return appendFilled(layerListE, [&](enn_MlpLayer& addedA) {
    addedA = layerA;
    setNewLayerInput(addedA);
  });
}

int32 enn_MlpNet::layerOutNodes(int32 layerIndexA) const {
  if (layerIndexA < 0 || layerIndexA >= layerListE.size()) return 0;
  return layerListE.element(layerIndexA).outNodes();
}

void enn_MlpNet::removeNodes() {
  for (int32 i = 0; i < layerListE.size(); ++i) layerListE.element(i).removeNodes();
}

const ebs_FloatArr& enn_MlpNet::recall(const ebs_Object& inObjA) const {
  if (layerListE.size() == 0) throw ert_Error("%s: network has no layers", kRecallSig);
  if (outNodes() == 0) throw ert_Error("%s: network no output nodes specified (probalby untrained)", kRecallSig);
  if (!isFloatArr(inObjA)) throw ert_Error("%s: inObjA '%s' mut be ebs_FloatArr", kRecallSig, inObjA.classId().name);
  const ebs_FloatArr& in = static_cast<const ebs_FloatArr&>(inObjA);
  if (inNodesE == 0 && in.size() != 0) {
    layerListE.element(0).inNodes(in.size());
    inNodesE = in.size();
  }
  const ebs_FloatArr* current = &in;
  for (int32 i = 0; i < layerListE.size(); ++i) current = &layerListE.element(i).recall(*current);
  return *current;
}

float enn_MlpNet::activity(const ebs_Object& inObjA) const { return recall(inObjA)[0]; }

const ebs_FloatArr& enn_MlpNet::adapt(const ebs_FloatArr& inArrA, const ebs_FloatArr& bpArrA,
                                      const enn_LearnParam& learnParamA) {
  if (layerListE.size() == 0) throw ert_Error("%s: network has no layers", kRecallSig);
  if (bpArrA.size() != outNodes()) {
    throw ert_Error("%s: bpArrA.size() = '%i' differs from the number of output nodes '%i'", kAdaptSig,
                    bpArrA.size(), outNodes());
  }
  if (!learnParamA.isA(enn_classIdOf(enn_CID_MlpLearnParam))) {
    throw ert_Error("%s: learnParamA '%s' is of wrong type", kAdaptSig, learnParamA.classId().name);
  }
  // An input or error array that a layer's error array holds (what adapt
  // answered last) was overwritten by that layer's adapt before the layers
  // below read it: it is adapted from a copy.
  if (heldByLayers(layerListE, inArrA, false) || heldByLayers(layerListE, bpArrA, false)) {
    const ebs_FloatArr input(inArrA);
    const ebs_FloatArr bp(bpArrA);
    return adapt(input, bp, learnParamA);
  }
  const ebs_FloatArr* error = &bpArrA;
  for (int32 i = layerListE.size() - 1; i >= 1; --i) {
    const ebs_FloatArr& input = layerListE.element(i - 1).outArrE;
    error = &layerListE.element(i).adapt(input, *error, learnParamA);
  }
  return layerListE.element(0).adapt(inArrA, *error, learnParamA);
}

const ebs_FloatArr& enn_MlpNet::adapt(const ebs_FloatArr& inArrA, float bpValueA, const enn_LearnParam& learnParamA) {
  if (outNodes() != 1) {
    throw ert_Error("enn_MlpNet::adapt( const ebs_FloatArr& inArrA, float bpValueA, const enn_LearnParam& "
                    "learnParamA ): number of output nodes '%i' is not 1",
                    outNodes());
  }
  ebs_FloatArr bp;
  bp.size(1);
  bp[0] = bpValueA;
  return adapt(inArrA, bp, learnParamA);
}

const ebs_FloatArr& enn_MlpNet::learn(const ebs_Object& inObjA, const ebs_FloatArr& refArrA,
                                      const enn_LearnParam& learnParamA) {
  if (layerListE.size() == 0) throw ert_Error("%s: network has no layers", kRecallSig);
  if (!isFloatArr(inObjA)) throw ert_Error("%sinObjA '%s' mut be ebs_FloatArr", kLearnArrSig, inObjA.classId().name);
  // An input or reference that is one of the net's own outputs (what recall
  // answered last) was overwritten by the recall below: the update then
  // learned from the new outputs (a reference equal to them: nothing). Such
  // arrays are learned from copies.
  const ebs_FloatArr& in = static_cast<const ebs_FloatArr&>(inObjA);
  if (heldByLayers(layerListE, in, true) || heldByLayers(layerListE, refArrA, true)) {
    const ebs_FloatArr input(in);
    const ebs_FloatArr ref(refArrA);
    return learn(input, ref, learnParamA);
  }
  if (outNodes() == 0 && refArrA.size() > 0) layerListE.element(layerListE.size() - 1).outNodes(refArrA.size());
  const ebs_FloatArr& out = recall(inObjA);
  if (out.size() != refArrA.size()) {
    throw ert_Error("%srefArrA.size() = '%i' differs from number of output nodes %i", kLearnArrSig, refArrA.size(),
                    out.size());
  }
  ebs_FloatArr error;
  error.size(out.size());
  for (int32 k = 0; k < out.size(); ++k) error[k] = refArrA[k] - out[k];
  adapt(static_cast<const ebs_FloatArr&>(inObjA), error, learnParamA);
  return out;
}

float enn_MlpNet::learn(const ebs_Object& inObjA, float refActivityA, const enn_LearnParam& learnParamA) {
  if (layerListE.size() == 0) throw ert_Error("%s: network has no layers", kRecallSig);
  if (outNodes() != 1) throw ert_Error("%s: number of output nodes '%i' is not 1", kLearnValueSig, outNodes());
  if (!isFloatArr(inObjA)) throw ert_Error("%sinObjA '%s' mut be ebs_FloatArr", kLearnValueSig, inObjA.classId().name);
  // As above: an input the recall overwrites is learned from a copy.
  if (heldByLayers(layerListE, static_cast<const ebs_FloatArr&>(inObjA), true)) {
    const ebs_FloatArr input(static_cast<const ebs_FloatArr&>(inObjA));
    return learn(input, refActivityA, learnParamA);
  }
  float y = activity(inObjA);
  adapt(static_cast<const ebs_FloatArr&>(inObjA), refActivityA - y, learnParamA);
  return y;
}

float enn_MlpNet::batchLearn(const ebs_Object& inObjA, const ebs_FloatArrArr& refArrArrA,
                             const ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA) {
  enn_internal::checkBatch("float enn_MlpNet::batchLearn( const ebs_Object& inObjA, const ebs_FloatArrArr& "
                           "refArrArrA, const ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA )",
                           inObjA, refArrArrA.size(), weightArrA.size());
  return enn_internal::epochLoop(inObjA, weightArrA, learnParamA,
                                 [&](const ebs_FloatArr& inA, int32 iA, const enn_MlpLearnParam& paramA) {
                                   const ebs_FloatArr& ref = refArrArrA[iA];
                                   const ebs_FloatArr& out = learn(inA, ref, paramA);
                                   float sum = 0.0f;
                                   for (int32 k = 0; k < ref.size(); ++k) {
                                     float d = ref[k] - out[k];
                                     float sq = d * d;
                                     sum = sum + sq;
                                   }
                                   return sum;
                                 });
}

float enn_MlpNet::batchLearn(const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA,
                             const ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA) {
  enn_internal::checkBatch("float enn_MlpNet::batchLearn( const ebs_Object& inObjA, const ebs_FloatArr& "
                           "refActivityArrA, const ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA )",
                           inObjA, refActivityArrA.size(), weightArrA.size());
  return enn_internal::epochLoop(inObjA, weightArrA, learnParamA,
                                 [&](const ebs_FloatArr& inA, int32 iA, const enn_MlpLearnParam& paramA) {
                                   float y = learn(inA, refActivityArrA[iA], paramA);
                                   float d = y - refActivityArrA[iA];
                                   return d * d;
                                 });
}

int32 enn_MlpNet::randomize(int32 rValA) {
  const char sig[] = "int32 enn_MlpNet::randomize( int32 rValA )";
  if (layerListE.size() == 0) throw ert_Error("%s: network has no layers", sig);
  if (outNodes() == 0) throw ert_Error("%s: network has no output nodes specified", sig);
  if (inNodesE == 0) throw ert_Error("%s: network has no input nodes specified", sig);
  int32 r = rValA;
  for (int32 i = 0; i < layerListE.size(); ++i) r = layerListE.element(i).randomize(r);
  return r;
}

esm_OutStream& enn_MlpNet::write(esm_OutStream& outA) const {
  enn_Net::write(outA);
  ebs_writeVersion(outA, classId(), kMlpNetVersion, true);
  int32 n = layerListE.size();
  if (outA.ioType() == esm_IO_ASCII) {
    // The text reader gives each layer the net's input count (layer 0) or
    // the output count of the layer before, and a prenatal layer its output
    // count, through the layers' setters, which refuse a negative count; a
    // binary form takes counts as stored. A net read from one with such
    // counts wrote a text that its reader then refused: refused here. So is
    // a prenatal layer whose own input count is not the one the reader
    // gives it (a layer's output count changed after the next was added):
    // its line holds no input count, and it read back with another one.
    for (int32 i = 0; i < n; ++i) {
      const enn_MlpLayer& current = layerListE.element(i);
      const int32 in = i == 0 ? inNodesE : layerListE.element(i - 1).outNodes();
      const bool prenatal = current.nodeArrE.size() == 0;
      if (in < 0 || (prenatal && (current.inNodes() != in || current.outNodes() < 0 ||
                                  !enn_mlpLayerFits(in, current.outNodes())))) {
        throw ert_Error(
            "esm_OutStream& enn_MlpNet::write( esm_OutStream& outA ) const: layer %i with %i inputs and %i outputs "
            "does not read back in the text form",
            i, in, current.outNodes());
      }
    }
    outA.write("innodes = ");
    outA.write(inNodesE);
    outA.newLine();
    for (int32 i = 0; i < n; ++i) {
      const enn_MlpLayer& current = layerListE.element(i);
      outA.write("layer ");
      outA.write(i);
      outA.write(": ");
      if (current.nodeArrE.size() == 0) {
        outA.write("prenatal ");
        outA.write(current.outNodes());
        outA.write(" nodes ");
        outA.newLine();
      } else {
        current.write(outA);
        outA.newLine();
      }
    }
    outA.write("end_of_list");
    outA.newLine();
    return outA;
  }
  outA.write(inNodesE);
  outA.write(n);
  for (int32 i = 0; i < n; ++i) layerListE.element(i).write(outA);
  return outA;
}

esm_InStream& enn_MlpNet::read(esm_InStream& inA) {
  const char sig[] = "esm_InStream& enn_MlpNet::read( esm_InStream& inA )";
  free();
  enn_Net::read(inA);
  ebs_version(inA, classId(), kMlpNetVersion, true);
  bool text = inA.ioType() == esm_IO_ASCII;
  int32 in = 0;
  if (text) inA.expect("innodes =");
  inA.read(in);
  // Taken as stored, also below 0: the layers read their own counts, and a
  // layer appended in text takes it through its setter, which refuses a
  // count of 0 or less.
  inNodesE = in;
  if (!text) {
    int32 n = 0;
    inA.read(n);
    if (n < 0) inA.parseError("%s: negative layer count %i", sig, n);
    int64 left = inA.remaining();
    if (left >= 0 && n > left / kMinLayerBytes) {
      inA.parseError("%s: layer count %i exceeds what the %lli bytes left can hold", sig, n, left);
    }
    for (int32 i = 0; i < n; ++i) layerListE.append().read(inA);
    return inA;
  }
  for (int32 i = 0; !inA.eof() && !inA.isNext("end_of_list"); ++i) {
    char label[32];
    std::snprintf(label, sizeof(label), "layer %i:", static_cast<int>(i));
    inA.expect(label);
    if (inA.match("prenatal")) {
      int32 out = 0;
      inA.read(out);
      inA.expect("nodes");
      enn_MlpLayer& added = addLayer();
      added.outNodes(out);
    } else {
      addLayer().read(inA);
    }
  }
  inA.expect("end_of_list");
  return inA;
}

void enn_MlpNet::paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) {
  // The rest of the surface right of and below a far negative origin
  // overflowed int32.
  int64 width = static_cast<int64>(graphicsA.width()) - xA;
  int64 height = static_cast<int64>(graphicsA.height()) - yA;
  enn_internal::checkPaintBox("void enn_MlpNet::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA )", xA, yA,
                              width, height);
  paint(graphicsA, xA, yA, static_cast<int32>(width), static_cast<int32>(height));
}

void enn_MlpNet::paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA) {
  int32 n = layerListE.size();
  if (n == 0) return;
  int32 b = heightA / n;
  for (int32 i = 0; i < n; ++i) {
    int64 y = static_cast<int64>(yA) + static_cast<int64>(i) * b;
    layerListE.element(i).paint(graphicsA, xA, static_cast<int32>(y), widthA, b);
  }
}
