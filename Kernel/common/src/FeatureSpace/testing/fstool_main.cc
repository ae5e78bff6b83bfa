// Test driver for the feature-space cross-checks: reads one request a line
// from standard input and answers one line each (floats in "%.9g", which
// float32 values survive exactly; "error <first line of the message>" when
// the library raises).
//   norm class factor n v...    -> the n values after the normaliser of that
//                                  class number (19 L1, 20 L2, 23 standard
//                                  deviation, 21 dummy) with that factor
//   sub offset size n v...      -> the sub-vector map's output
//   prj k n r... m x...         -> the projector's output for the k rows of
//                                  length n (row by row) and the input x
//   ldp mode k n r... w x...    -> the LDP map's output (mode 0 plain, 1
//                                  complement, 2 bijective) for k directions
//                                  of length n, w = 0 or k weights, input x
//   pol dir n x...              -> the polar map's output (dir 1 to polar
//                                  form, 0 back to Cartesian coordinates)
//   hst n vx... vy... tx ty w h p... m x... -> the histogram scalar map's
//                                  value for directions of length n, a
//                                  w x h table (row by row) and the input x
//   img w h p...                -> vfs_imageVec of the w x h gray image
//   bsim size fraction n a... b... -> vfs_blockSim's result, then the
//                                  sorted block values
//   krn kind sigma additive spheric fixed bypass n d r... f... x...
//                               -> the kernel map's output: n reference
//                                  vectors of length d, kernel kind 0
//                                  identity or 1 Gaussian of sigma, local
//                                  map i scaling by f_i, fixed (0/1) an
//                                  identity fixed map of weight 1
//   eer n kw (i c)... kb (i c)... -> vfs_eer's rate and threshold for n-bin
//                                  histograms given by their non-zero bins
//   frr far n kw (i c)... kb (i c)... -> vfs_frr's rate and threshold
//   dot c (k d v...)...         -> the non-zero bins "i:count" of
//                                  vfs_dotSimHists' within-class, "|", then
//                                  between-class histogram for c classes of
//                                  k vectors of length d
//   pst thr n d id... v...      -> for n samples (class ids, vectors of
//                                  length d) with cosine stores: the
//                                  non-zero bins of the within-class
//                                  histogram, "|", the between-class one,
//                                  "|", FAR and FRR at thr, the overlap
//                                  rate, separability, within, between
//   dist bins size min max n x... -> vfs_hist of the values, "|", their
//                                  equalisation table of that size, "|",
//                                  the values looked up in it
//   gint n x...                 -> vfs_gaussIntegral of every value
//   gfit bins min max n x...    -> centre and width of the Gaussian fitted
//                                  to vfs_hist of the values (start values
//                                  from vfs_estimateGauss)
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/FeatureSpace/dummysimnormer.h"
#include "Kernel/common/src/FeatureSpace/errorrates.h"
#include "Kernel/common/src/FeatureSpace/featurespacelib.h"
#include "Kernel/common/src/FeatureSpace/featurevec.h"
#include "Kernel/common/src/FeatureSpace/vecarrops.h"
#include "Kernel/common/src/FeatureSpace/hist2dscalarmap.h"
#include "Kernel/common/src/FeatureSpace/identitymap.h"
#include "Kernel/common/src/FeatureSpace/kernelmap.h"
#include "Kernel/common/src/FeatureSpace/l1simnormer.h"
#include "Kernel/common/src/FeatureSpace/l2simnormer.h"
#include "Kernel/common/src/FeatureSpace/ldpmap.h"
#include "Kernel/common/src/FeatureSpace/pairsims.h"
#include "Kernel/common/src/FeatureSpace/polarmap.h"
#include "Kernel/common/src/FeatureSpace/sampleset.h"
#include "Kernel/common/src/FeatureSpace/scalardist.h"
#include "Kernel/common/src/FeatureSpace/projector.h"
#include "Kernel/common/src/FeatureSpace/stddevsimnormer.h"
#include "Kernel/common/src/FeatureSpace/subvecmap.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Operator/elementmaps.h"
#include "Kernel/common/src/Operator/operatorlib.h"
#include "Kernel/common/src/Statistics/kernel.h"
#include "testing/linetool.h"
#include "testing/toolserver.h"

namespace {

void printArr(const ert_TmplArr<float>& arrA) {
  for (int32 i = 0; i < arrA.size(); ++i) printf(" %.9g", static_cast<double>(arrA[i]));
}

template <class Arr>
void readValues(std::istringstream& inA, Arr& arrA) {
  int32 n = 0;
  inA >> n;
  arrA.size(n);
  for (int32 i = 0; i < n; ++i) inA >> arrA[i];
}

void readSparse(std::istringstream& inA, int32 binsA, ebs_IntArr& histA) {
  histA.size(binsA);
  histA.fill(0);
  int32 k = 0;
  inA >> k;
  for (int32 j = 0; j < k; ++j) {
    int32 i = 0;
    int32 c = 0;
    inA >> i >> c;
    histA[i] = c;
  }
}

void printSparse(const ebs_IntArr& histA) {
  for (int32 i = 0; i < histA.size(); ++i) {
    if (histA[i] != 0) printf(" %i:%i", i, histA[i]);
  }
}

void answer(const std::string& lineA) {
  std::istringstream in(lineA);
  std::string command;
  in >> command;
  if (command == "norm") {
    int32 number = 0;
    float factor = 0;
    in >> number >> factor;
    ebs_FloatArr values;
    readValues(in, values);
    if (number == 19) vfs_L1SimNormer(factor).normalize(values);
    if (number == 20) vfs_L2SimNormer(factor).normalize(values);
    if (number == 21) vfs_DummySimNormer().normalize(values);
    if (number == 23) vfs_StdDevSimNormer(factor).normalize(values);
    printf("ok");
    printArr(values);
  } else if (command == "sub") {
    int32 offset = 0;
    int32 size = 0;
    in >> offset >> size;
    ets_FloatVec values;
    readValues(in, values);
    ets_FloatVec out;
    vfs_SubVecMap(offset, size).map(values, out);
    printf("ok");
    printArr(out);
  } else if (command == "prj") {
    int32 k = 0;
    int32 n = 0;
    in >> k >> n;
    ets_FloatMat basis(n, k);
    for (int32 r = 0; r < k; ++r) {
      for (int32 c = 0; c < n; ++c) in >> basis[r][c];
    }
    ets_FloatVec x;
    readValues(in, x);
    ets_FloatVec out;
    vfs_Projector(basis).map(x, out);
    printf("ok");
    printArr(out);
  } else if (command == "ldp") {
    int32 mode = 0;
    int32 k = 0;
    int32 n = 0;
    in >> mode >> k >> n;
    ebs_ObjectArr directions;
    for (int32 r = 0; r < k; ++r) {
      ets_FloatVec row;
      row.size(n);
      for (int32 c = 0; c < n; ++c) in >> row[c];
      directions.pushBack(row);
    }
    ebs_FloatArr weights;
    readValues(in, weights);
    ets_FloatVec x;
    readValues(in, x);
    vfs_LdpMap map;
    map.set(directions, weights);
    map.complementary(mode == 1);
    map.bijective(mode == 2);
    printf("ok");
    printArr(map.map(x));
  } else if (command == "pol") {
    int32 toPolar = 1;
    in >> toPolar;
    ets_FloatVec x;
    readValues(in, x);
    printf("ok");
    printArr(vfs_PolarMap(toPolar != 0).map(x));
  } else if (command == "hst") {
    int32 n = 0;
    in >> n;
    ets_FloatVec vx;
    ets_FloatVec vy;
    vx.size(n);
    vy.size(n);
    for (int32 i = 0; i < n; ++i) in >> vx[i];
    for (int32 i = 0; i < n; ++i) in >> vy[i];
    float tx = 0;
    float ty = 0;
    int32 w = 0;
    int32 h = 0;
    in >> tx >> ty >> w >> h;
    eim_ByteImage table;
    table.size(w, h);
    for (int32 i = 0; i < w * h; ++i) {
      int32 p = 0;
      in >> p;
      table.data[i] = static_cast<uint8>(p);
    }
    ets_FloatVec x;
    readValues(in, x);
    vfs_Hist2DScalarMap map;
    map.set(vx, vy, tx, ty, table);
    printf("ok %.9g", static_cast<double>(map.map(x)));
  } else if (command == "img") {
    int32 w = 0;
    int32 h = 0;
    in >> w >> h;
    eim_ByteImage image;
    image.size(w, h);
    for (int32 i = 0; i < w * h; ++i) {
      int32 p = 0;
      in >> p;
      image.data[i] = static_cast<uint8>(p);
    }
    printf("ok");
    printArr(vfs_imageVec(image));
  } else if (command == "bsim") {
    int32 blockSize = 1;
    float fraction = 0;
    in >> blockSize >> fraction;
    ets_FloatVec a;
    readValues(in, a);
    ets_FloatVec b;
    b.size(a.size());
    for (int32 i = 0; i < b.size(); ++i) in >> b[i];
    ebs_FloatArr blocks;
    const float sim = vfs_blockSim(a, b, blockSize, fraction, blocks);
    printf("ok %.9g", static_cast<double>(sim));
    printArr(blocks);
  } else if (command == "krn") {
    int32 kind = 0;
    float sigma = 1;
    int32 additive = 1;
    int32 spheric = 0;
    int32 fixed = 0;
    float bypass = 0;
    int32 n = 0;
    int32 d = 0;
    in >> kind >> sigma >> additive >> spheric >> fixed >> bypass >> n >> d;
    ets_FloatVecArr refs(n);
    for (int32 i = 0; i < n; ++i) {
      refs[i].size(d);
      for (int32 c = 0; c < d; ++c) in >> refs[i][c];
    }
    ebs_ObjectArr maps;
    for (int32 i = 0; i < n; ++i) {
      float factor = 0;
      in >> factor;
      maps.pushBack(vop_ScaleVecMap(factor));
    }
    ebs_ObjectArr kernels;
    if (kind == 1) {
      est_GaussianKernel gauss;
      gauss.sigma(sigma);
      kernels.pushBack(gauss);
    } else {
      kernels.pushBack(est_IdentityKernel());
    }
    ets_FloatVec x;
    x.size(d);
    for (int32 c = 0; c < d; ++c) in >> x[c];
    vfs_KernelMap map;
    map.set(refs, kernels, maps);
    map.additive(additive != 0);
    map.spheric(spheric != 0);
    if (fixed != 0) map.fixedMap(vfs_IdentityMap());
    map.bypassWeight(bypass);
    printf("ok");
    printArr(map.map(x));
  } else if (command == "eer" || command == "frr") {
    float far = 0;
    if (command == "frr") in >> far;
    int32 n = 0;
    in >> n;
    ebs_IntArr w;
    ebs_IntArr b;
    readSparse(in, n, w);
    readSparse(in, n, b);
    float thr = 0;
    const float rate = command == "eer" ? vfs_eer(w, b, &thr) : vfs_frr(w, b, far, &thr);
    // A missing rate (NaN) is printed without the sign the division left on it.
    const double shown = std::isnan(rate) ? std::fabs(static_cast<double>(rate)) : static_cast<double>(rate);
    printf("ok %.9g %.9g", shown, static_cast<double>(thr));
  } else if (command == "dot") {
    int32 c = 0;
    in >> c;
    ebs_ObjectArr classes;
    for (int32 j = 0; j < c; ++j) {
      int32 k = 0;
      int32 d = 0;
      in >> k >> d;
      ets_FloatVecArr vecs(k);
      for (int32 i = 0; i < k; ++i) {
        vecs[i].size(d);
        for (int32 e = 0; e < d; ++e) in >> vecs[i][e];
      }
      classes.pushBack(vecs);
    }
    ebs_IntArr w;
    ebs_IntArr b;
    vfs_dotSimHists(classes, w, b);
    printf("ok");
    printSparse(w);
    printf(" |");
    printSparse(b);
  } else if (command == "pst") {
    float threshold = 0;
    int32 n = 0;
    int32 d = 0;
    in >> threshold >> n >> d;
    ebs_IntArr ids;
    ids.size(n);
    for (int32 i = 0; i < n; ++i) in >> ids[i];
    ebs_ObjectArr set;
    ets_FloatVecArr vecs(n);
    for (int32 i = 0; i < n; ++i) {
      vecs[i].size(d);
      for (int32 e = 0; e < d; ++e) in >> vecs[i][e];
      ebs_ObjectSet sample;
      sample.add(vfs_CLASS_ID, ebs_IntObj(ids[i]));
      sample.add(vfs_FEATURE, vecs[i]);
      set.pushBack(sample);
    }
    vfs_storeDotSims(set, -1);
    ebs_IntArr w;
    ebs_IntArr b;
    vfs_storedSimHists(set, w, b);
    float far = 0;
    float frr = 0;
    vfs_errorRates(set, threshold, &far, &frr);
    float within = 0;
    float between = 0;
    const float separability = vfs_separability(vecs, ids, &within, &between);
    printf("ok");
    printSparse(w);
    printf(" |");
    printSparse(b);
    printf(" | %.9g %.9g %.9g %.9g %.9g %.9g", static_cast<double>(far), static_cast<double>(frr),
           static_cast<double>(vfs_overlapRate(set)), static_cast<double>(separability), static_cast<double>(within),
           static_cast<double>(between));
  } else if (command == "dist") {
    int32 bins = 0;
    int32 tableSize = 0;
    float lo = 0;
    float hi = 0;
    in >> bins >> tableSize >> lo >> hi;
    ebs_FloatArr x;
    readValues(in, x);
    const ebs_FloatArr table = vfs_equalizationTable(x, tableSize, bins, lo, hi);
    printf("ok");
    printArr(vfs_hist(x, bins, lo, hi));
    printf(" |");
    printArr(table);
    printf(" |");
    printArr(vfs_tableMap(x, table, lo, hi));
  } else if (command == "gint") {
    ebs_FloatArr x;
    readValues(in, x);
    printf("ok");
    for (int32 i = 0; i < x.size(); ++i) printf(" %.9g", static_cast<double>(vfs_gaussIntegral(x[i])));
  } else if (command == "gfit") {
    int32 bins = 0;
    float lo = 0;
    float hi = 0;
    in >> bins >> lo >> hi;
    ebs_FloatArr x;
    readValues(in, x);
    const ebs_FloatArr hist = vfs_hist(x, bins, lo, hi);
    float c = 0;
    float w = 0;
    vfs_estimateGauss(hist, &c, &w, lo, hi);
    vfs_fitGauss(hist, &c, &w, lo, hi);
    printf("ok %.9g %.9g", static_cast<double>(c), static_cast<double>(w));
  } else {
    printf("error unknown request");
  }
}

int toolMain(int, char**) { return me_testing::answerLines<ert_Error>(answer, me_testing::afterFirstLine); }

// The operator library's maps serve as local maps; it needs the image and
// graph libraries first.
void init() {
  eim_init();
  egp_init();
  vop_init();
  vfs_init();
}

}  // namespace

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, init); }
