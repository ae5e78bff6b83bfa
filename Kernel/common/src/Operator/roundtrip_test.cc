// Every class the Operator library's factory creates: created by class id,
// filled, written and read back through the generic reader in text and
// binary form; the read object must write the same bytes (operators compare
// by family only, so the bytes are the real check). Then hostile mutations
// of those streams through the same reader. A class joins by getting a
// filler here.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/Operator/eigenshapemap.h"
#include "Kernel/common/src/Operator/elementmaps.h"
#include "Kernel/common/src/Operator/fd2absvecmap.h"
#include "Kernel/common/src/Operator/fourier32imgvecmap.h"
#include "Kernel/common/src/Operator/linintersclop.h"
#include "Kernel/common/src/Operator/linsclmap.h"
#include "Kernel/common/src/Operator/logitsclop.h"
#include "Kernel/common/src/Operator/mapchains.h"
#include "Kernel/common/src/Operator/pairavgvecmap.h"
#include "Kernel/common/src/Operator/powermaps.h"
#include "Kernel/common/src/Operator/prjvecmap.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Operator/scriptsclop.h"
#include "Kernel/common/src/Operator/testing/op_test_util.h"

namespace {

using vop_test::vecOf;

class OperatorRoundTrip : public vop_test::OperatorTest {};

const fa_test::Fillers& fillers() {
  static const fa_test::Fillers table = {
      {vop_CID_LinInterpSclOp,
       [](ebs_Object& o) {
         static_cast<vop_LinInterpSclOp&>(o) = vop_LinInterpSclOp(vecOf({-1, 0, 1e5f}), vecOf({0, 0.25f, 1}));
       }},
      {vop_CID_LogitSclOp, [](ebs_Object& o) { static_cast<vop_LogitSclOp&>(o) = vop_LogitSclOp(2, -0.5f, -1, 3); }},
      {vop_CID_ScriptSclOp, [](ebs_Object& o) { static_cast<vop_ScriptSclOp&>(o).string("max(x, 2) * -sin(x)"); }},
      {vop_CID_SquVecMap, [](ebs_Object&) {}},
      {vop_CID_CubVecMap, [](ebs_Object&) {}},
      {vop_CID_IdentityVecMap, [](ebs_Object&) {}},
      {vop_CID_L2NormVecMap, [](ebs_Object&) {}},
      {vop_CID_ScaleVecMap, [](ebs_Object& o) { static_cast<vop_ScaleVecMap&>(o) = vop_ScaleVecMap(-2.5e-3f); }},
      {vop_CID_AddVecMap, [](ebs_Object& o) { static_cast<vop_AddVecMap&>(o) = vop_AddVecMap(vecOf({1, -2, 3e9f})); }},
      {vop_CID_SubVecMap, [](ebs_Object& o) { static_cast<vop_SubVecMap&>(o) = vop_SubVecMap(3, 7); }},
      {vop_CID_PairAvgVecMap, [](ebs_Object& o) { static_cast<vop_PairAvgVecMap&>(o) = vop_PairAvgVecMap(4, true); }},
      {vop_CID_LinSclMap, [](ebs_Object& o) { static_cast<vop_LinSclMap&>(o) = vop_LinSclMap(vecOf({0.5f, -1}), 2); }},
      {vop_CID_VecMapArrChnVecMap,
       [](ebs_Object& o) {
         ebs_ObjectArr maps;
         maps.pushBack(vop_SubVecMap(1, 2));
         maps.pushBack(vop_PairAvgVecMap(-1, true));
         o = maps;
       }},
      {vop_CID_VecMapPrlArrVecMap,
       [](ebs_Object& o) {
         o.readFromString("vop_VecMapPrlArrVecMap 1.00\nvop_L2NormVecMap 1.00\nvop_VecMapArrChnVecMap 1.00\n"
                          "vop_ScaleVecMap 1.00\nfactor = 2\nend_of_list\nend_of_list\n");
       }},
      {vop_CID_SclMapSclOpChnSclMap,
       [](ebs_Object& o) {
         static_cast<vop_SclMapSclOpChnSclMap&>(o) =
             vop_SclMapSclOpChnSclMap(vop_LinSclMap(vecOf({1, 2}), -1), vop_LogitSclOp(1, 2, 3, 4));
       }},
      {vop_CID_PrjVecMap,
       [](ebs_Object& o) {
         ets_FloatMat m(2, 1);
         m[0] = vecOf({0.5f, -0.5f});
         std::string form = "vop_PrjVecMap 1.01\nsub space = " + fa_test::formOf(m) +
                            "into sub space = false\nadj vec = ets_FloatVec size = 1 ( 3 )\n";
         o.readFromString(form.c_str());
       }},
      {vop_CID_EigenShapeMap,
       [](ebs_Object& o) {
         egp_SpatialGraph ref;
         ref.numberOfNodes(2);
         ref.node(1).id = 7;
         ref.node(1).position = ets_Float3DVec(1, -2, 0);
         ets_FloatMat eigen;
         eigen.setIdentity(4);
         std::string form = "vop_EigenShapeMap 1.00\nref graph = " + fa_test::formOf(ref) +
                            "avg = ets_FloatVec size = 4 ( 0, 0, 1, -2 )\neigen mat = " + fa_test::formOf(eigen) +
                            "\nsub dim = 3\n";
         o.readFromString(form.c_str());
       }},
      {vop_CID_Fd2AbsVecMap,
       [](ebs_Object& o) { o.readFromString("vop_Fd2AbsVecMap 1.00\nwidth = 16\nf min = 0.25\nf max = 2\n"); }},
      {vop_CID_Fourier32ImgVecMap,
       [](ebs_Object& o) {
         o.readFromString("vop_Fourier32ImgVecMap 1.00\nf min = 0.5\nf max = 3\nnormalize = false\n");
       }},
  };
  return table;
}

TEST_F(OperatorRoundTrip, EveryCreatableClassInBothForms) {
  fa_test::roundTripEveryClass(vop_CID_NoClass, vop_CID_SclMapSclOpChnSclMap, vop_classIdOf, fillers());
}

}  // namespace
