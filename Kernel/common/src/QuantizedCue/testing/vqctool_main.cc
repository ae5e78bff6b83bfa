// Test driver for the quantised-cue cross-checks: reads one request a line
// from standard input and answers one line each (words as unsigned decimals,
// floats "%.9g"; "error <message on one line>" when the library raises).
//   export q formatId invNormBits stamp n v...  -> the packed template of the
//                                                 cue of n q-bit levels v
//   import n w...                               -> the imported fields:
//                                   format size bits pack invNormBits stamp
//                                   m data..., or the error
//   quant q s n x... idx... thr...              -> the quantiser's words
//                                   (x as float bit patterns, NaN included)
//   raw q unbias fraction t T t... W w... N a... b...
//                                               -> the initialised weights,
//                                   "|", the raw similarity of the N-word
//                                   data a and b
//   fd2abs width fmin fmax n x...               -> the Fourier amplitude
//                                   map's output (floats as text)
//   creator fmt w h p...                        -> the template the step
//                                   creator (vqc_fixtures.h) makes from the
//                                   w x h byte image p
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/QuantizedCue/cue.h"
#include "Kernel/common/src/QuantizedCue/fd2absvecmap.h"
#include "Kernel/common/src/QuantizedCue/quantizedcuelib.h"
#include "Kernel/common/src/QuantizedCue/quantizer.h"
#include "Kernel/common/src/QuantizedCue/relator.h"
#include "Kernel/common/src/QuantizedCue/testing/vqc_fixtures.h"
#include "testing/linetool.h"
#include "testing/toolserver.h"

namespace {

std::vector<uint32> readWords(std::istringstream& inA, int32 nA) {
  std::vector<uint32> words(static_cast<size_t>(nA > 0 ? nA : 0));
  for (uint32& w : words) inA >> w;
  return words;
}

float floatOf(uint32 bitsA) {
  float f = 0;
  std::memcpy(&f, &bitsA, 4);
  return f;
}

void printWords(const uint32* wordsA, int32 nA) {
  for (int32 i = 0; i < nA; ++i) printf("%s%u", i > 0 ? " " : "", wordsA[i]);
}

void answer(const std::string& lineA) {
  std::istringstream in(lineA);
  std::string what;
  in >> what;
  if (what == "export") {
    int32 q = 0, format = 0, n = 0;
    uint32 invNorm = 0, stamp = 0;
    in >> q >> format >> invNorm >> stamp >> n;
    const std::vector<uint32> levels = readWords(in, n);
    vqc_Cue cue;
    cue.bitsE = q;
    cue.packSizeE = 32 / q;
    cue.size(n);
    for (int32 k = 0; k < n; ++k) {
      cue.dataE[k / cue.packSizeE] = static_cast<int32>(static_cast<uint32>(cue.dataE[k / cue.packSizeE]) |
                                                        (levels[static_cast<size_t>(k)] << (k % cue.packSizeE * q)));
    }
    cue.formatIdE = format;
    cue.invNormE = floatOf(invNorm);
    cue.imageStampE = stamp;
    std::vector<uint32> words(static_cast<size_t>(cue.exportArrSize()));
    cue.exportArr(words.data(), static_cast<int32>(words.size()));
    printWords(words.data(), static_cast<int32>(words.size()));
  } else if (what == "import") {
    int32 n = 0;
    in >> n;
    const std::vector<uint32> words = readWords(in, n);
    vqc_Cue cue;
    cue.importArr(words.data(), n);
    uint32 invNorm = 0;
    std::memcpy(&invNorm, &cue.invNormE, 4);
    printf("%i %i %i %i %u %u %i", cue.formatIdE, cue.sizeE, cue.bitsE, cue.packSizeE, invNorm, cue.imageStampE,
           cue.dataE.size());
    for (int32 i = 0; i < cue.dataE.size(); ++i) printf(" %u", static_cast<uint32>(cue.dataE[i]));
  } else if (what == "quant") {
    int32 q = 0, s = 0, n = 0;
    in >> q >> s >> n;
    const std::vector<uint32> x = readWords(in, n);
    const std::vector<uint32> idx = readWords(in, s);
    const int32 t = ((1 << q) - 1) * s;
    const std::vector<uint32> thr = readWords(in, t);
    vqc_Quantizer quantizer;
    quantizer.qtmExpE = q;
    quantizer.idxArrE.size(s);
    for (int32 i = 0; i < s; ++i) quantizer.idxArrE[i] = static_cast<int32>(idx[static_cast<size_t>(i)]);
    quantizer.thrArrE.size(t);
    for (int32 i = 0; i < t; ++i) quantizer.thrArrE[i] = floatOf(thr[static_cast<size_t>(i)]);
    ets_FloatVec vec;
    vec.size(n);
    for (int32 i = 0; i < n; ++i) vec[i] = floatOf(x[static_cast<size_t>(i)]);
    vqc_Cue cue;
    quantizer.map(vec, cue);
    printWords(reinterpret_cast<const uint32*>(cue.dataE.data), cue.dataE.size());
  } else if (what == "raw") {
    int32 q = 0, stages = 0, nw = 0, n = 0;
    uint32 unbias = 0, fraction = 0;
    in >> q >> unbias >> fraction >> stages;
    const std::vector<uint32> thr = readWords(in, stages);
    in >> nw;
    const std::vector<uint32> w = readWords(in, nw);
    in >> n;
    const std::vector<uint32> a = readWords(in, n);
    const std::vector<uint32> b = readWords(in, n);
    ebs_ObjectSet set;
    ebs_FloatArr weights;
    weights.size(nw);
    for (int32 i = 0; i < nw; ++i) weights[i] = floatOf(w[static_cast<size_t>(i)]);
    set.add(0, weights);
    set.add(1, ebs_IntObj(q));
    vqc_Relator relator;
    relator.dataE.assign(set);
    relator.unbiasExpE = floatOf(unbias);
    relator.groupFractionE = floatOf(fraction);
    relator.trmThrArrE.size(stages);
    for (int32 i = 0; i < stages; ++i) relator.trmThrArrE[i] = floatOf(thr[static_cast<size_t>(i)]);
    relator.init();
    for (int32 i = 0; i < relator.weights().size(); ++i) printf("%.9g ", static_cast<double>(relator.weights()[i]));
    if (n < relator.wordCount()) throw ert_Error("tool: %i data words, %i needed", n, relator.wordCount());
    printf("| %.9g", static_cast<double>(relator.rawSim(a.data(), b.data())));
  } else if (what == "fd2abs") {
    vqc_Fd2AbsVecMap map;
    int32 n = 0;
    in >> map.widthE >> map.fMinE >> map.fMaxE >> n;
    ets_FloatVec vec;
    vec.size(n);
    for (int32 i = 0; i < n; ++i) in >> vec[i];
    const ets_FloatVec out = map.map(vec);
    for (int32 i = 0; i < out.size(); ++i) printf("%s%.9g", i > 0 ? " " : "", static_cast<double>(out[i]));
  } else if (what == "creator") {
    int32 format = 0, w = 0, h = 0;
    in >> format >> w >> h;
    eim_ByteImage image;
    image.size(w, h);
    for (int32 i = 0; i < w * h; ++i) {
      int32 p = 0;
      in >> p;
      image.data[i] = static_cast<uint8>(p);
    }
    vqc_Cue cue;
    vqc_test::stepCreator(format, true).process(image, egp_SpatialGraph(), 1.0f, cue);
    std::vector<uint32> words(static_cast<size_t>(cue.exportArrSize()));
    cue.exportArr(words.data(), static_cast<int32>(words.size()));
    printWords(words.data(), static_cast<int32>(words.size()));
  } else {
    printf("error unknown request");
  }
}

int toolMain(int, char**) { return me_testing::answerLines<ert_Error>(answer, me_testing::onOneLine); }

void init() { vqc_init(); }

}  // namespace

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, init); }
