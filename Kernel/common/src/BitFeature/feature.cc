#include "Kernel/common/src/BitFeature/feature.h"

#include "Kernel/common/src/BitFeature/bitfeaturelib.h"

// Entry i is the number of set bits of i, built from the counts of the two
// low bits upwards; constant-initialised, so no start-up order can break it.
constinit const uint8 vbf_bitCountTable[256] = {
#define VBF_B2(n) n, n + 1, n + 1, n + 2
#define VBF_B4(n) VBF_B2(n), VBF_B2(n + 1), VBF_B2(n + 1), VBF_B2(n + 2)
#define VBF_B6(n) VBF_B4(n), VBF_B4(n + 1), VBF_B4(n + 1), VBF_B4(n + 2)
    VBF_B6(0), VBF_B6(1), VBF_B6(1), VBF_B6(2)
#undef VBF_B6
#undef VBF_B4
#undef VBF_B2
};

bool vbf_Feature::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vbf_classIdOf(vbf_CID_Feature));
}

const ebs_ClassId& vbf_Feature::classId() const { return vbf_classIdOf(vbf_CID_Feature); }
