// fa_bf_tool: the bit features' create quantisation for the numpy
// cross-check. Reads cases from stdin, one a line: a kind and the weights
// ("cover 2 1 -3"); writes one line a case with what create stored, floats
// as "%.9g" so that they read back exactly:
//   cover, loose  factor and the int16 votes or weights
//   w16           factor, sum offs and the stored (negated) weights (30: a
//                 3x3 feature of width 3)
//   l04           result, offset, factor and the 32 tile levels in entry
//                 order (a tiled feature of width 8; weights >= 0)
//   l06           result, offset, factor and the 30 cell levels (a 3x3 dense
//                 feature of width 3; weights >= 0)
//   dns2x2        w shift, factor and the 31 cell levels (a dense 2x2 feature
//                 of width 2 and height 32; weights of either sign)
//   table         factor and the 128 table values (a 2x4 pattern-table
//                 feature of width 2, 29 weights)
// A refused case prints "error".
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/BitFeature/bitfeaturelib.h"
#include "Kernel/common/src/BitFeature/coverfeature.h"
#include "Kernel/common/src/BitFeature/l04features.h"
#include "Kernel/common/src/BitFeature/l06features.h"
#include "Kernel/common/src/BitFeature/loosefeature.h"
#include "Kernel/common/src/BitFeature/patterntableftr.h"
#include "Kernel/common/src/BitFeature/w16features.h"

namespace {

template <class Arr>
Arr zeros(int32 sizeA) {
  Arr arr;
  arr.size(sizeA);
  for (int32 i = 0; i < sizeA; ++i) arr[i] = 0;
  return arr;
}

void put(float valueA) { printf(" %.9g", static_cast<double>(valueA)); }
void put(int32 valueA) { printf(" %d", valueA); }

// The level of bit bitA in countA planes from planeA on, most significant first.
int32 levelAt(const ebs_IntArr& dataA, int32 planeA, int32 bitA, int32 countA) {
  int32 level = 0;
  for (int32 p = 0; p < countA; ++p) level = 2 * level + ((static_cast<uint32>(dataA[planeA + p]) >> bitA) & 1);
  return level;
}

void run(const std::string& kindA, const ebs_FloatArr& wA) {
  const int32 n = wA.size();
  if (kindA == "cover") {
    vbf_CoverFeature f;
    f.create(0, 32, ebs_IntArr(), zeros<ebs_ShortArr>(n), wA);
    put(f.activityFactorE);
    for (int32 i = 0; i < n; ++i) put(static_cast<int32>(f.tfcArrE[2 * i + 1]));
  } else if (kindA == "loose") {
    vbf_Loose1x8Feature f;
    ets_Int2DVecArr positions;
    positions.size(n);  // every element at (0, 0)
    f.create(1, 32, positions, zeros<ebs_ByteArr>(n), zeros<ebs_ByteArr>(n), wA);
    put(f.activityFactorE);
    for (int32 i = 0; i < n; ++i) put(static_cast<int32>(f.dataE[3 * i + 2]));
  } else if (kindA == "w16") {
    vbf_W16Dns3x3Ftr f;
    f.create(3, 32, zeros<ebs_ShortArr>(n), zeros<ebs_ByteArr>(n), wA);
    put(f.activityFactorE);
    put(f.sumOffsE);
    for (int32 i = 0; i < n; ++i) put(static_cast<int32>(f.ffcArrE[i]));
  } else if (kindA == "l04") {
    vbf_L04Tld2x4Ftr f;
    float offset = 0;
    put(f.create(8, 32, zeros<ebs_ByteArr>(n), zeros<ebs_ByteArr>(n), wA, &offset));
    put(offset);
    put(f.activityFactorE);
    for (int32 i = 0; i < n; ++i) put(levelAt(f.dataArrE, 12, 4 * (i % 8) + i / 8, 4));
  } else if (kindA == "l06") {
    vbf_L06Dns3x3Ftr f;
    float offset = 0;
    put(f.create(3, 32, zeros<ebs_ShortArr>(n), zeros<ebs_ShortArr>(n), wA, &offset));
    put(offset);
    put(f.activityFactorE);
    for (int32 i = 0; i < n; ++i) put(levelAt(f.dataArrE, 13, i, 6));
  } else if (kindA == "dns2x2") {
    vbf_L04Dns2x2Ftr f;
    f.create(2, 32, zeros<ebs_ByteArr>(n), wA);
    put(f.wShiftE);
    put(f.activityFactorE);
    for (int32 i = 0; i < n; ++i) put(levelAt(f.dataArrE, 4, i, 4));
  } else if (kindA == "table") {
    vbf_I04Dns2x4Ftr f;
    f.create(2, 32, zeros<ebs_ByteArr>(n), zeros<ebs_ByteArr>(n), wA);
    put(f.activityFactorE);
    for (int32 i = 0; i < f.tableE.size(); ++i) put(static_cast<int32>(f.tableE[i]));
  } else {
    printf(" error unknown kind");
  }
}

}  // namespace

int main() {
  vbf_init();
  ert_setWarningHook([](const char*) {});
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string kind;
    int32 count = 0;
    in >> kind >> count;
    ebs_FloatArr weights;
    weights.size(count);
    for (int32 i = 0; i < count; ++i) in >> weights[i];
    try {
      printf("%s", kind.c_str());
      run(kind, weights);
    } catch (const ert_Error& errorA) {
      printf(" error");
    }
    printf("\n");
  }
  return 0;
}
