// Every class the RectangleFeature library's factory creates: created by
// class id, filled, written and read back through the generic reader in text
// and binary form; the read object must write the same bytes (the classes
// compare by class only, so the bytes are the real check). Then hostile
// mutations of those streams through the same reader. A class joins by
// getting a filler here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/RectangleFeature/cascade.h"
#include "Kernel/common/src/RectangleFeature/dbfcentipede.h"
#include "Kernel/common/src/RectangleFeature/dbfset.h"
#include "Kernel/common/src/RectangleFeature/localfeatureset.h"
#include "Kernel/common/src/RectangleFeature/nodefeature.h"
#include "Kernel/common/src/RectangleFeature/rectfeaturelib.h"
#include "Kernel/common/src/RectangleFeature/scanfeature.h"
#include "Kernel/common/src/RectangleFeature/slantdetector.h"
#include "Kernel/common/src/RectangleFeature/tree.h"

namespace {

class RectFeatureRoundTrip : public testing::Test {
 protected:
  static void SetUpTestSuite() { erf_init(); }
};

ebs_IntArr boxes(std::initializer_list<int32> valuesA) {
  ebs_IntArr arr;
  for (int32 v : valuesA) arr.pushBack(v);
  return arr;
}

erf_DbfCentipede centipede() {
  erf_DbfCentipede f;
  f.patchSize(6, 5);
  f.add(boxes({0, 0, 2, 3, 3, 1, 5, 4}), 0.75f, 0.5f, -0.25f);
  f.add(boxes({1, 1, 1, 4, 0, 0, 5, 0}));
  return f;
}

erf_DbfSet set() {
  erf_DbfSet f;
  f.patchSize(3, 7);
  f.add(boxes({0, 0, 2, 3, 0, 3, 2, 6}), 3.0f);
  f.add(boxes({1, 1, 1, 4, 0, 0, 2, 0}));
  return f;
}

// Root, an upper child and a lower grandchild; paths left marked.
erf_NodeFeature tree() {
  erf_NodeFeature root;
  root.feature(centipede());
  root.thresholdE = 0.25f;
  root.pathE = 1;
  root.idE = 3;
  root.fprE = 0.5f;
  erf_NodeFeature child(root);
  child.idE = 4;
  child.pathE = -1;
  child.feature(set());
  root.add(child);
  child.idE = 5;
  child.fnrE = 1e-3f;
  root.add(child);
  return root;
}

// Two stages, the second a nested cascade, with reference data.
erf_CascadeFeature cascade() {
  erf_CascadeFeature inner;
  inner.add(set(), -0.5f, 0.0f);
  erf_CascadeFeature c;
  c.add(centipede(), 0.25f, 1.5f);
  c.add(inner, 0.125f, -2.0f);
  c.refClusterE.add(ets_Float2DVec(1.5f, 2.0f));
  c.refClusterE.add(ets_Float2DVec(4.0f, 2.0f));
  c.refIdArrE.pushBack(7);
  c.refIdArrE.pushBack(9);
  c.patchWidthE = 6;
  c.patchHeightE = 7;
  c.preferredScanParamE.minRefDistanceE = 12.0f;
  c.preferredScanParamE.scaleStepFactorE = 1.25f;
  return c;
}

const fa_test::Fillers& fillers() {
  static const fa_test::Fillers table = {
      {erf_CID_ScanParam,
       [](ebs_Object& o) {
         erf_ScanParam& p = static_cast<erf_ScanParam&>(o);
         p.refGridBaseE = 0.125f;
         p.minRefDistanceE = 20.5f;
         p.maxRefDistanceE = 1e6f;
         p.scaleStepFactorE = 1.25f;
       }},
      {erf_CID_DbfCentipede, [](ebs_Object& o) { o = centipede(); }},
      {erf_CID_DbfSet, [](ebs_Object& o) { o = set(); }},
      {erf_CID_NodeFeature, [](ebs_Object& o) { o = tree(); }},
      {erf_CID_CascadeFeature, [](ebs_Object& o) { o = cascade(); }},
      {erf_CID_LocalFeatureSet,
       [](ebs_Object& o) {
         erf_LocalFeatureSet& f = static_cast<erf_LocalFeatureSet&>(o);
         f.refGraphRef().assign(egp_SpatialGraph());
         f.append(erf_localEntry(set(), {1.5f, 2, 1}, {3, 4, 1}, {1, 2, 1.25f}, "left eye"));
         f.append(erf_localEntry(cascade(), {-1, 0, 2}, {3, 4, 1}, {1, 1, 1}, nullptr));
       }},
      {erf_CID_SlantDetector,
       [](ebs_Object& o) {
         erf_SlantDetector& d = static_cast<erf_SlantDetector&>(o);
         d.featureArrE.pushBack(centipede());
         d.featureArrE.pushBack(cascade());
         for (float a : {-0.25f, 0.5f, 2.0f}) d.angleArrE.pushBack(a);
         d.thrArrE.pushBack(0.75f);
         d.tagArrE.append(ebs_String("tilted left"));
         d.copyFrame(cascade());
       }},
      {erf_CID_LocalCascadeFeature,
       [](ebs_Object& o) {
         erf_LocalCascadeFeature& f = static_cast<erf_LocalCascadeFeature&>(o);
         f.add(set(), 0.5f);
         f.add(cascade(), -1.0f);
         f.patchWidthE = 6;
         f.patchHeightE = 7;
       }},
      {erf_CID_TreeFeature,
       [](ebs_Object& o) {
         erf_TreeFeature t(cascade());
         erf_NodeFeature root(t.root());
         root.pathE = -1;
         root.add(tree());
         t.free();
         t.add(root);
         t.patchWidthE = 6;
         o = t;
       }},
      {erf_CID_LocalTreeFeature,
       [](ebs_Object& o) {
         erf_LocalTreeFeature& f = static_cast<erf_LocalTreeFeature&>(o);
         f.add(tree());
         f.patchWidthE = 24;
         f.patchHeightE = 12;
       }},
  };
  return table;
}

TEST_F(RectFeatureRoundTrip, EveryCreatableClassInBothForms) {
  // A default slant detector holds no feature, which its reader refuses.
  fa_test::roundTripEveryClass(erf_CID_NoClass, erf_CID_LocalTreeFeature, erf_classIdOf, fillers(),
                               /*withDefaultsA=*/false);
}

// A filled object of the class, made as the factory makes it.
ebs_ObjectPtr filled(uint32 classIdA) {
  ebs_ObjectPtr object;
  object.create(erf_classIdOf(classIdA));
  fillers().at(classIdA)(*object);
  return object;
}

// A new object held alone.
ebs_ObjectPtr owned(ebs_Object* objectA) {
  ebs_ObjectPtr ptr;
  ptr.adopt(objectA);
  return ptr;
}

erf_NodeFeature rooted(const ebs_Object& featureA) {
  erf_NodeFeature root;
  root.feature(static_cast<const erf_Feature&>(featureA));
  return root;
}

// An assignment from an object that only the target keeps alive (its child,
// stage, feature or entry, or the root of a tree held as its feature) makes
// the target a copy of that object, as from any other source. Replacing the
// old content deleted the source while it was still to be read (a use after
// free). Each row in a child: undone, the sanitizers end it.
TEST_F(RectFeatureRoundTrip, AssignedFromAnObjectItHolds) {
  struct Case {
    const char* name;
    uint32 sourceClass;
    // A target holding a copy of the source; returns where that copy is.
    std::function<const ebs_Object&(ebs_ObjectPtr& targetA, const ebs_Object& sourceA)> hold;
  };
  const Case cases[] = {
      {"node from its upper child", erf_CID_NodeFeature,
       [](ebs_ObjectPtr& targetA, const ebs_Object& sourceA) -> const ebs_Object& {
         erf_NodeFeature* root = new erf_NodeFeature(rooted(set()));
         targetA = owned(root);
         root->pathE = 1;
         root->add(static_cast<const erf_NodeFeature&>(sourceA));
         return *root->upper();
       }},
      {"node from the root of a tree held as its feature", erf_CID_LocalTreeFeature,
       [](ebs_ObjectPtr& targetA, const ebs_Object& sourceA) -> const ebs_Object& {
         erf_NodeFeature* root = new erf_NodeFeature(rooted(sourceA));
         targetA = owned(root);
         return static_cast<const erf_LocalTreeFeature*>(root->feature())->root();
       }},
      {"local tree from its root's feature", erf_CID_LocalTreeFeature,
       [](ebs_ObjectPtr& targetA, const ebs_Object& sourceA) -> const ebs_Object& {
         erf_LocalTreeFeature* tree = new erf_LocalTreeFeature;
         targetA = owned(tree);
         tree->add(rooted(sourceA));
         return *tree->root().feature();
       }},
      {"tree from its root's feature", erf_CID_TreeFeature,
       [](ebs_ObjectPtr& targetA, const ebs_Object& sourceA) -> const ebs_Object& {
         erf_TreeFeature* tree = new erf_TreeFeature;
         targetA = owned(tree);
         tree->add(rooted(sourceA));
         return *tree->root().feature();
       }},
      {"cascade from its stage", erf_CID_CascadeFeature,
       [](ebs_ObjectPtr& targetA, const ebs_Object& sourceA) -> const ebs_Object& {
         erf_CascadeFeature* cascade = new erf_CascadeFeature;
         targetA = owned(cascade);
         cascade->add(static_cast<const erf_Feature&>(sourceA), 0.5f, 1.0f);
         return cascade->stage(0);
       }},
      {"local cascade from its stage", erf_CID_LocalCascadeFeature,
       [](ebs_ObjectPtr& targetA, const ebs_Object& sourceA) -> const ebs_Object& {
         erf_LocalCascadeFeature* cascade = new erf_LocalCascadeFeature;
         targetA = owned(cascade);
         cascade->add(static_cast<const erf_Feature&>(sourceA), 0.5f);
         return cascade->stage(0);
       }},
      {"slant detector from its feature", erf_CID_SlantDetector,
       [](ebs_ObjectPtr& targetA, const ebs_Object& sourceA) -> const ebs_Object& {
         erf_SlantDetector* detector = new erf_SlantDetector;
         targetA = owned(detector);
         detector->featureArrE.pushBack(sourceA);
         return *detector->featureArrE[0].get();
       }},
      {"feature set from an entry's object", erf_CID_LocalFeatureSet,
       [](ebs_ObjectPtr& targetA, const ebs_Object& sourceA) -> const ebs_Object& {
         erf_LocalFeatureSet* set = new erf_LocalFeatureSet;
         targetA = owned(set);
         ebs_ObjectSet entry;
         entry.add(0, sourceA);
         set->append(entry);
         return static_cast<const ebs_ObjectSet&>(set->localList().object(0)).object(0);
       }},
  };
  // True when the target is then written as the source was.
  auto assignFromHeld = [](const Case& cA) {
    ebs_ObjectPtr target;
    const ebs_Object& source = cA.hold(target, *filled(cA.sourceClass));
    ebs_String expected;
    source.writeToString(expected);
    *target = source;
    ebs_String got;
    target->writeToString(got);
    return got == expected;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(std::exit(assignFromHeld(c) ? 0 : 1), testing::ExitedWithCode(0), "");
  }
}

}  // namespace
