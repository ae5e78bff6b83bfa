// Every class the FeatureSpace library's factory creates: created by class
// id, filled, written and read back through the generic reader in text and
// binary form; the read object must write the same bytes (the classes
// compare by family only, so the bytes are the real check). Then hostile
// mutations of those streams through the same reader. A class joins by
// getting a filler here.
#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/FeatureSpace/l1simnormer.h"
#include "Kernel/common/src/FeatureSpace/avgsimnormer.h"
#include "Kernel/common/src/FeatureSpace/bimap.h"
#include "Kernel/common/src/FeatureSpace/maxqsimnormer.h"
#include "Kernel/common/src/FeatureSpace/simnormerarr.h"
#include "Kernel/common/src/FeatureSpace/windowsimnormer.h"
#include "Kernel/common/src/FeatureSpace/cascademap.h"
#include "Kernel/common/src/FeatureSpace/hist2dscalarmap.h"
#include "Kernel/common/src/FeatureSpace/identitymap.h"
#include "Kernel/common/src/FeatureSpace/imageprojector.h"
#include "Kernel/common/src/FeatureSpace/kernelscalarmap.h"
#include "Kernel/common/src/FeatureSpace/kernelmap.h"
#include "Kernel/common/src/FeatureSpace/l2simnormer.h"
#include "Kernel/common/src/Statistics/kernel.h"
#include "Kernel/common/src/FeatureSpace/ldpmap.h"
#include "Kernel/common/src/FeatureSpace/localmaparr.h"
#include "Kernel/common/src/FeatureSpace/splitmap.h"
#include "Kernel/common/src/Tensor/compactvec.h"
#include "Kernel/common/src/FeatureSpace/polarmap.h"
#include "Kernel/common/src/FeatureSpace/projector.h"
#include "Kernel/common/src/FeatureSpace/transvecmap.h"
#include "Kernel/common/src/FeatureSpace/relatorsimnormerarrrelator.h"
#include "Kernel/common/src/FeatureSpace/scalarmaprelator.h"
#include "Kernel/common/src/FeatureSpace/stddevsimnormer.h"
#include "Kernel/common/src/FeatureSpace/subvecmap.h"
#include "Kernel/common/src/FeatureSpace/testing/fs_test_util.h"
#include "Kernel/common/src/Operator/linsclmap.h"

namespace {

using vfs_test::vecOf;

// Supplies, for each class id, a function that puts content into a freshly created object, and
// hands the table to a shared routine that takes the classes through writing and reading. The
// fillers receive a generic object and cast it to the class their key names, so a key paired with
// the wrong filler would make the cast invalid. Several give values that a default object would
// not reveal as lost, such as nested objects, empty slots and very small or negative numbers.
// Classes with nothing to set have an empty filler, which still enters them in the table.
class FeatureSpaceRoundTrip : public vfs_test::FeatureSpaceTest {};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const fa_test::Fillers& fillers() {
  static const fa_test::Fillers table = {
      {vfs_CID_IdentityMap, [](ebs_Object&) {}},
      {vfs_CID_SubVecMap, [](ebs_Object& o) { static_cast<vfs_SubVecMap&>(o) = vfs_SubVecMap(3, 7); }},
      {vfs_CID_Projector,
       [](ebs_Object& o) {
         // Width comes first: two rows of three elements, matching the vectors assigned below.
         ets_FloatMat basis(3, 2);
         basis[0] = vecOf({0.6f, 0.8f, 0});
         // A negative value as small as -1e-20 shows whether the text form keeps sign and
         // exponent, where a fixed number of decimals would give 0.
         basis[1] = vecOf({0, 0, -1e-20f});
         // Assigned through the generic base on purpose: the projector's virtual assignment
         // accepts a plain float matrix as its basis, so no cast is needed.
         o = basis;
       }},
      {vfs_CID_LdpMap,
       [](ebs_Object& o) {
         auto& map = static_cast<vfs_LdpMap&>(o);
         ebs_ObjectArr directions;
         directions.pushBack(vecOf({1, 0, 0}));
         // The three directions are of different classes, a float vector, a compact vector and an
         // empty float array, so the stored form has to keep each element's own class as well as
         // its values.
         directions.pushBack(ets_CompactVec(vecOf({0, 0.5f, -0.25f}), 6));
         directions.pushBack(ebs_FloatArr());
         map.set(directions, vfs_test::arrOf({2, 0.5f, 7}));
         map.bijective(true);
         map.offset(vecOf({1, 1, 1}));
       }},
      {vfs_CID_KernelMap,
       [](ebs_Object& o) {
         auto& map = static_cast<vfs_KernelMap&>(o);
         ets_FloatVecArr refs(2);
         refs[0] = vecOf({1, 0});
         refs[1] = vecOf({0, -1});
         // One kernel stands beside two references and two maps, so the lists in the stored form
         // have unequal lengths.
         ebs_ObjectArr kernels;
         est_GaussianKernel gauss;
         gauss.sigma(0.5f);
         kernels.pushBack(gauss);
         ebs_ObjectArr maps;
         maps.pushBack(vfs_SubVecMap(1, -1));
         maps.pushBack(vfs_IdentityMap());
         map.set(refs, kernels, maps);
         map.spheric(true);
         map.additive(false);
         map.mainPreMap(vfs_IdentityMap());
         map.fixedMap(vfs_SubVecMap(0, 1));
         map.fixedWeight(0.25f);
         map.bypassWeight(-3);
       }},
      {vfs_CID_PolarMap, [](ebs_Object& o) { static_cast<vfs_PolarMap&>(o) = vfs_PolarMap(false); }},
      {vfs_CID_TransVecMap,
       [](ebs_Object& o) { static_cast<vfs_TransVecMap&>(o) = vfs_TransVecMap(vecOf({1, -2.5f, 3e-9f})); }},
      {vfs_CID_LocalMapArr,
       [](ebs_Object& o) {
         ebs_ObjectArr maps;
         // Sizing first and setting only slots 0 and 2 leaves slot 1 empty; the stored form must
         // carry that gap so that the last map does not move forward.
         maps.size(3);
         maps.set(0, vfs_PolarMap());
         maps.set(2, vfs_SubVecMap(1, 1));
         static_cast<vfs_LocalMapArr&>(o).set(vfs_test::intArrOf({2, 0, 3}), maps);
       }},
      {vfs_CID_SplitMap,
       [](ebs_Object& o) {
         auto& map = static_cast<vfs_SplitMap&>(o);
         map.windows(4, 2, 0, 5);
         map.map2(vfs_TransVecMap(vecOf({1, 2, 3, 4, 5})));
       }},
      {vfs_CID_Hist2DScalarMap,
       [](ebs_Object& o) {
         eim_ByteImage table;
         table.size(3, 2);
         // The image has 3 * 2 = 6 bytes, filled with 1, 41, 81, 121, 161 and 201: all distinct,
         // so a swapped or shifted byte shows, and all within the range of a byte.
         for (int32 i = 0; i < 6; ++i) table.data[i] = static_cast<uint8>(40 * i + 1);
         static_cast<vfs_Hist2DScalarMap&>(o).set(vecOf({1, 0}), vecOf({0, -1}), 0.25f, -2, table);
       }},
      {vfs_CID_KernelScalarMap,
       [](ebs_Object& o) {
         est_GaussianKernel gauss;
         gauss.sigma(3);
         static_cast<vfs_KernelScalarMap&>(o).set(gauss, vecOf({1, 2}));
       }},
      {vfs_CID_BiMap,
       [](ebs_Object& o) {
         auto& map = static_cast<vfs_BiMap&>(o);
         map.set(vop_LinSclMap(vecOf({0.5f}), 0.25f), vfs_IdentityMap(), vfs_TransVecMap(vecOf({1})));
         map.mainPreMap(vfs_SubVecMap(0, 1));
       }},
      {vfs_CID_CascadeMap,
       [](ebs_Object& o) {
         auto& map = static_cast<vfs_CascadeMap&>(o);
         map.pushBack(vop_LinSclMap(vecOf({1, 0}), 0), 0.2f);
         // A default-built map with a negative weight follows a filled one, so an element without
         // content of its own is stored inside a cascade too.
         map.pushBack(vfs_KernelScalarMap(), -0.5f);
       }},
      {vfs_CID_AvgSimNormer, [](ebs_Object&) {}},
      {vfs_CID_MaxQSimNormer, [](ebs_Object&) {}},
      {vfs_CID_WindowSimNormer,
       [](ebs_Object& o) { static_cast<vfs_WindowSimNormer&>(o).set(0.25f, 0.75f, vfs_MaxQSimNormer()); }},
      {vfs_CID_SimNormerArr,
       [](ebs_Object& o) {
         auto& arr = static_cast<vfs_SimNormerArr&>(o);
         arr.pushBack(vfs_AvgSimNormer());
         vfs_WindowSimNormer window;
         // The normaliser in the window makes a third level: the array holds the window, which
         // holds an L2 normaliser with its own factor.
         window.set(-1, 2, vfs_L2SimNormer(0.5f));
         arr.pushBack(window);
       }},
      {vfs_CID_ImageProjector,
       [](ebs_Object& o) {
         auto& projector = static_cast<vfs_ImageProjector&>(o);
         egp_SpatialGraph graph;
         graph.numberOfNodes(1);
         graph.node(0).id = 3;
         graph.node(0).position = ets_Float3DVec(1.5f, -2, 0);
         projector.set(8, 2, graph, false);
         ets_FloatMat rows(16, 1);
         projector.matrix(rows);
       }},
      {vfs_CID_DummySimNormer, [](ebs_Object&) {}},
      {vfs_CID_L1SimNormer, [](ebs_Object& o) { static_cast<vfs_L1SimNormer&>(o).factor(-1.5e-7f); }},
      {vfs_CID_L2SimNormer, [](ebs_Object& o) { static_cast<vfs_L2SimNormer&>(o).factor(3e12f); }},
      {vfs_CID_StdDevSimNormer, [](ebs_Object& o) { static_cast<vfs_StdDevSimNormer&>(o).factor(0.3f); }},
      {vfs_CID_ScalarMapRelator,
       [](ebs_Object& o) { static_cast<vfs_ScalarMapRelator&>(o).scalarMap(vop_LinSclMap(vecOf({0.5f, -1}), 2)); }},
      {vfs_CID_RelatorSimNormerArrRelator,
       [](ebs_Object& o) {
         auto& relator = static_cast<vfs_RelatorSimNormerArrRelator&>(o);
         vfs_ScalarMapRelator held;
         held.scalarMap(vop_LinSclMap(vecOf({1}), -1));
         // The relator is cloned in, together with the scalar map set just before; filling the
         // local object after this call would no longer reach the stored form.
         relator.relator(held);
         relator.simNormer(vfs_StdDevSimNormer(0.2f));
       }},
  };
  return table;
}

TEST_F(FeatureSpaceRoundTrip, EveryCreatableClassInBothForms) {
  // The two ids bound the range of classes to go through, so a class numbered beyond the upper one
  // needs that bound moved as well as a filler in the table.
  fa_test::roundTripEveryClass(vfs_CID_NoClass, vfs_CID_RelatorSimNormerArrRelator, vfs_classIdOf, fillers());
}

}  // namespace
