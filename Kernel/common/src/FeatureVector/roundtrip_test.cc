// Every class the vfv_ factory creates: created by class id, filled, written
// and read back through the generic reader in text and binary form; the
// read object must write the same bytes.
#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/FeatureVector/advancedfvc.h"
#include "Kernel/common/src/FeatureVector/compactfvc.h"
#include "Kernel/common/src/FeatureVector/cueinfo.h"
#include "Kernel/common/src/FeatureVector/cuemodel.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"
#include "Kernel/common/src/FeatureVector/imagetrafogaborfvc.h"
#include "Kernel/common/src/FeatureVector/symcuemodel.h"
#include "Kernel/common/src/FeatureVector/imagetrafocuemodelfvc.h"
#include "Kernel/common/src/FeatureVector/imagetrafofixedpatchfvc.h"
#include "Kernel/common/src/FeatureVector/imagetrafomappedpatchfvc.h"
#include "Kernel/common/src/FeatureVector/patchfvc.h"
#include "Kernel/common/src/DetectionFramework/imagetrafo.h"

namespace {

TEST(FeatureVectorRoundTrip, EveryCreatableClassInBothForms) {
  vfv_init();
  // Maps a class id to a function that fills a fresh object of that class. The casts inside are
  // unchecked, so each key has to name the class its function casts to.
  fa_test::Fillers f;
  // Values the one-line text keeps exactly.
  f[vfv_CID_CueInfo] = [](ebs_Object& o) {
    vfv_CueInfo& c = static_cast<vfv_CueInfo&>(o);
    // These are short binary fractions, such as 22.5 or 6.25, which a few decimal digits describe
    // without rounding.
    c.positionE = ets_Float3DVec(1.25f, -2.5f, 3.0f);
    c.surfaceE = ets_Float3DVec(0.5f, 0.0f, -1.0f);
    c.kAbsE = 1.5f;
    c.factorE = 0.75f;
    c.sigmaE = 6.25f;
    c.radiusE = 4.5f;
    c.angE = 22.5f;
    c.axpE = 1.0f;
    c.levelsE = 3;
    // Negative, so the sign has to survive both forms as well.
    c.spinE = -8;
    c.precisionE = 100.0f;
    c.scoreE = 0.5f;
  };
  f[vfv_CID_CueInfoList] = [](ebs_Object& o) {
    vfv_CueInfo info;
    info.levelsE = 2;
    info.spinE = 4;
    info.scoreE = 0.25f;
    static_cast<vfv_CueInfoList&>(o).listE.pushBack(info);
  };
  f[vfv_CID_Gabor] = [](ebs_Object&) {};  // no stored settings
  // Holds a whole cue list through a reference, so the nested object and its entries are written
  // and read along with the model.
  f[vfv_CID_SymCueModel] = [](ebs_Object& o) {
    vfv_CueInfoList base;
    vfv_CueInfo info;
    info.levelsE = 1;
    info.spinE = -3;
    base.listE.pushBack(info);
    static_cast<vfv_SymCueModel&>(o).baseModelE.assign(base);
    static_cast<vfv_SymCueModel&>(o).xCenterE = 1.5f;
  };
  f[vfv_CID_ImageTrafoCueModelFvc] = [](ebs_Object& o) {
    vfv_ImageTrafoCueModelFvc& c = static_cast<vfv_ImageTrafoCueModelFvc&>(o);
    c.imageTrafoE.assign(vde_DownscaleImageTrafo(2));
    // The inner creator is of the same class with nothing set, so the form is nested in itself
    // once and ends at the unset inner one.
    c.fvcE.assign(vfv_ImageTrafoCueModelFvc());
  };
  f[vfv_CID_ImageTrafoFixedPatchFvc] = [](ebs_Object& o) {
    vfv_ImageTrafoFixedPatchFvc& c = static_cast<vfv_ImageTrafoFixedPatchFvc&>(o);
    c.imageTrafoE.assign(vde_DownscaleImageTrafo(2));
    vfv_CueInfoList model;
    vfv_CueInfo info;
    info.radiusE = 3.0f;
    model.listE.pushBack(info);
    c.cueModelE.assign(model);
    c.symmetrizeModelE = true;
  };
  f[vfv_CID_CompactFvc] = [](ebs_Object& o) {
    vfv_CompactFvc& c = static_cast<vfv_CompactFvc&>(o);
    c.eyeDistanceE = 42.5f;
    c.scaleMarginE = 0.5f;
    c.symmetricE = true;
    c.histEqualizationE = true;
    c.maxDepthAngleE = 60.0f;
    c.weightInfluenceE = 0.25f;
    // An empty list is still an object: this stores a reference to a list without entries, not a
    // null reference.
    c.cueModel(vfv_CueInfoList());
  };
  f[vfv_CID_AdvancedFvc] = [](ebs_Object& o) {
    vfv_AdvancedFvc& c = static_cast<vfv_AdvancedFvc&>(o);
    c.eyeDistanceE = 42.5f;
    c.borderE = 3.0f;
    c.histEqualizationE = false;
    c.maxGaborDepthAngleE = 75.0f;
    c.weightExpE = 0.25f;
    c.cueModel(vfv_CueInfoList());
  };
  f[vfv_CID_ImageTrafoFixedGaborFvc] = [](ebs_Object& o) {
    vfv_ImageTrafoFixedGaborFvc& c = static_cast<vfv_ImageTrafoFixedGaborFvc&>(o);
    c.symmetrizeModelE = true;
    vfv_CueInfoList model;
    // One cue with default values, where the neighbouring fillers use an empty list, so the reader
    // also meets an entry here.
    model.listE.pushBack(vfv_CueInfo());
    c.cueModel(model);
  };
  f[vfv_CID_ImageTrafoMappedGaborFvc] = [](ebs_Object& o) {
    vfv_ImageTrafoMappedGaborFvc& c = static_cast<vfv_ImageTrafoMappedGaborFvc&>(o);
    c.refDistanceE.set(2, 5, 42.5f);
    c.originIdE = 3;
    c.symmetrizeModelE = true;
    c.cueModel(vfv_CueInfoList());
  };
  // Each plain field differs from its default (50, 0, true, 200 and 1). If read skipped one, the
  // object read back would write the default and the bytes would differ. The cue model and the
  // vector map stay unset, so null references are covered next to the filled graph.
  f[vfv_CID_PatchFvc] = [](ebs_Object& o) {
    vfv_PatchFvc& c = static_cast<vfv_PatchFvc&>(o);
    egp_SpatialGraph ref;
    // Node 0 keeps what the graph gives it; only node 1 gets an id and a position. Nothing is
    // processed here, so the graph need not serve as a usable face reference.
    ref.numberOfNodes(2);
    ref.node(1).id = 1;
    ref.node(1).position = ets_Float3DVec(2, 0, 0);
    c.refGraphE.assign(ref);
    c.eyeDistanceE = 30.0f;
    c.borderE = 2.5f;
    c.histEqualizationE = false;
    c.maxDepthAngleE = 60.0f;
    c.weightExpE = 0.5f;
  };
  // Fills both kinds of content, nested objects (the image transform and an empty cue list) and
  // plain values.
  f[vfv_CID_ImageTrafoMappedPatchFvc] = [](ebs_Object& o) {
    vfv_ImageTrafoMappedPatchFvc& c = static_cast<vfv_ImageTrafoMappedPatchFvc&>(o);
    c.imageTrafoE.assign(vde_DownscaleImageTrafo(2));
    c.refDistanceE.set(3, 4, 12.5f);
    c.originIdE = 2;
    c.symmetrizeModelE = true;
    c.cueModel(vfv_CueInfoList());
  };
  // Has to come after the last filler is entered, since f is used as it stands at this call.
  fa_test::roundTripEveryClass(vfv_CID_NoClass, vfv_CID_ImageTrafoCueModelFvc, vfv_classIdOf, f, true, 400);
}

}  // namespace
