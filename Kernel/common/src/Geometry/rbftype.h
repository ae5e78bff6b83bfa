// ege_RBFType names the radial-basis kernel of the 2-D and 3-D radial-basis
// maps. Texts are the names exactly (case and length); a number outside
// 1..11 or an unknown name raises ert_Error. The stream operators write and
// read the bare name as one token.
#ifndef KERNEL_COMMON_SRC_GEOMETRY_RBFTYPE_H_
#define KERNEL_COMMON_SRC_GEOMETRY_RBFTYPE_H_

#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Basic/string.h"

enum ege_RBFType : int32 {
  ege_RBF_IDENTITY = 1,
  ege_RBF_LINEAR = 2,
  ege_RBF_THIN_PLATE_SPLINE = 3,
  ege_RBF_GAUSSIAN = 4,
  ege_RBF_GAUSSIAN_AUTO = 5,
  ege_RBF_GAUSSIAN_AUTO_LOCAL = 6,
  ege_RBF_TRANS_FUNC = 7,
  ege_RBF_ONE_SIDE_CUBIC_SPLINE = 8,
  ege_RBF_HAIRY = 9,
  ege_RBF_HAIRY_AUTO = 10,
  ege_RBF_HAIRY_AUTO_LOCAL = 11,
};

ebs_String ets_string(ege_RBFType typeA);
ege_RBFType ege_rbfType(ebs_String stringA);

esm_OutStream& operator<<(esm_OutStream& outA, ege_RBFType typeA);
// The target keeps its value when the token names no type.
esm_InStream& operator>>(esm_InStream& inA, ege_RBFType& typeA);

#endif  // KERNEL_COMMON_SRC_GEOMETRY_RBFTYPE_H_
