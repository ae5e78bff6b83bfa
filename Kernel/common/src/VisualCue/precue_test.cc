/*
 * Checks the pre-cue bases through minimal derived classes that add no class id of their own and
 * so report the id of their base. The first test covers the defaults, equality and assignment of
 * evc_PreCue. The second drives evc_PreCueCreator with classes it cannot make and counts the fill
 * calls to show that none was reached.
 */
#include "Kernel/common/src/VisualCue/precue.h"

#include <gtest/gtest.h>

#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/VisualCue/cue.h"
#include "Kernel/common/src/VisualCue/testing/vc_test_util.h"

namespace {

using evc_test::err;
using evc_test::errorOf;

class PreCues : public evc_test::VisualCueTest {};

// Supplies the pure virtual answers and nothing else; idValue is the one piece of state that
// equality and assignment could disturb.
class SizedPreCue : public evc_PreCue {
 public:
  int32 width() const override { return 4; }
  int32 height() const override { return 3; }
  int32 binarySize() const override { return 12; }
  int32 id() const override { return idValue; }
  int32 idValue = 7;
};

class PlainPreImage : public eim_PreImage {
 public:
  int32 width() const override { return 1; }
  int32 height() const override { return 1; }
};

// Fills nothing; its pre-cue class is set by the test.
class NamedCreator : public evc_PreCueCreator {
 public:
  // Keeps a reference, so the class id passed in must outlive the creator.
  explicit NamedCreator(const ebs_ClassId& classA) : preCueClass(classA) {}
  const ebs_ClassId& preCueClassId() const override { return preCueClass; }
  using evc_PreCueCreator::createPreCue;
  // Declaring this overload would hide the base's three-argument createPreCue, which the
  // using-declaration above keeps callable.
  void createPreCue(const eim_Image&, const egp_SpatialGraph&, int32, evc_PreCue&) const override { ++fills; }
  const ebs_ClassId& preCueClass;
  mutable int fills = 0;
};

TEST_F(PreCues, PreCueBaseDefaultsAndClassTests) {
  SizedPreCue a, b;
  b.idValue = 99;
  EXPECT_FALSE(a.hasGraph());
  egp_SpatialGraph graph;
  graph.numberOfNodes(2);
  EXPECT_EQ(errorOf([&] { a.getGraph(graph); }),
            err("virtual void evc_PreCue::getGraph( egp_SpatialGraph& graphA ) const:\nFunction is not available in "
                "evc_PreCue"));
  // The two nodes set before the call are still there: getGraph raises before it touches its
  // argument.
  EXPECT_EQ(graph.numberOfNodes(), 2);
  // The ids differ, 7 against 99, yet the objects are equal because the class alone counts.
  EXPECT_TRUE(a == b);
  PlainPreImage plain;
  EXPECT_FALSE(a == static_cast<const ebs_Object&>(plain));
  eim_PreImage& asPreImage = a;
  EXPECT_EQ(errorOf([&] { asPreImage = plain; }),
            err("ebs_Object& evc_PreCue::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'eim_PreImage&' into 'evc_PreCue&'"));
  // b passes the class test, but the base assignment copies nothing, so a keeps its id 7.
  asPreImage = b;
  EXPECT_EQ(a.idValue, 7);
}

TEST_F(PreCues, CreatorMakesOnlyPreCues) {
  eim_ByteImage image;
  egp_SpatialGraph graph;
  NamedCreator abstractClass(evc_classIdOf(evc_CID_PreCue));
  EXPECT_EQ(errorOf([&] { abstractClass.newPreCue(image, graph, 1); }),
            err("ebs_Object* evc_create( uint32 classIdA ): creation of class 'evc_PreCue' is disabled or not "
                "implemented"));
  NamedCreator notAPreCue(evc_classIdOf(evc_CID_FloatCue));
  const char refusal[] =
      "virtual ebs_ObjectRef evc_PreCueCreator::newPreCue( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
      "int32 idA ) const:\n'evc_FloatCue' is not a pre-cue";
  EXPECT_EQ(errorOf([&] { notAPreCue.newPreCue(image, graph, 1); }), err(refusal));
  EXPECT_EQ(errorOf([&] { notAPreCue.createPreCue(image, graph, 1); }), err(refusal));
  // Both creators failed before createPreCue was called: one when the object was created, the
  // other at the class test.
  EXPECT_EQ(abstractClass.fills + notAPreCue.fills, 0);

  EXPECT_TRUE(abstractClass == notAPreCue);
  evc_Relator relator;
  EXPECT_FALSE(abstractClass == relator);
  // The implicitly declared operator= of NamedCreator hides the inherited ones, so the assignment
  // is made through a base reference.
  evc_PreCueCreator& base = abstractClass;
  EXPECT_EQ(errorOf([&] { base = static_cast<const ebs_Object&>(relator); }),
            err("ebs_Object& evc_PreCueCreator::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'evc_Relator&' into 'evc_PreCueCreator&'"));
}

}  // namespace
