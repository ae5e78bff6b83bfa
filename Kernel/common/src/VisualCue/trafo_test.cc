#include "Kernel/common/src/VisualCue/trafo.h"

#include <gtest/gtest.h>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/VisualCue/testing/vc_test_util.h"

namespace {

using evc_test::err;
using evc_test::errorOf;
using evc_test::formOf;

class Trafos : public evc_test::VisualCueTest {};

// A transform whose cue image class is set by the test; counts fills.
class NamedTrafo : public evc_Trafo {
 public:
  explicit NamedTrafo(uint32 imageClassA) : imageClass(imageClassA) {}
  bool isEquivalent(const evc_Trafo& trafoA) const override { return trafoA.classId().number == classId().number; }
  using evc_Trafo::transform;
  const ebs_ClassId& cueImageClassId() const override { return evc_classIdOf(imageClass); }
  evc_CueImage& transform(const eim_Image&, evc_CueImage& outA) const override {
    ++fills;
    return outA;
  }
  uint32 imageClass;
  mutable int fills = 0;
};

TEST_F(Trafos, NewCueImageFailuresPassThroughAndKeepNothing) {
  eim_ByteImage image;
  NamedTrafo abstractImage(evc_CID_CueImage);
  EXPECT_EQ(errorOf([&] { abstractImage.transform(image); }),
            err("ebs_Object* evc_create( uint32 classIdA ): creation of class 'evc_CueImage' is disabled or not "
                "implemented"));
  NamedTrafo notAnImage(evc_CID_FloatCue);
  EXPECT_EQ(errorOf([&] { notAnImage.transform(image); }),
            err("evc_CueImagePtr& evc_CueImagePtr::create( const ebs_ClassId& classIdA ): classIdA 'evc_FloatCue' "
                "is not a cue image"));
  EXPECT_EQ(abstractImage.fills + notAnImage.fills, 0);
  // Equality is by class number only; the base assignment copies nothing.
  EXPECT_TRUE(abstractImage == notAnImage);
  evc_Trafo& base = abstractImage;
  EXPECT_EQ(&(base = static_cast<const evc_Trafo&>(notAnImage)), &base);
  EXPECT_EQ(abstractImage.imageClass, static_cast<uint32>(evc_CID_CueImage));
  EXPECT_EQ(formOf(abstractImage), "evc_Trafo ");
}

TEST_F(Trafos, PointerHoldsTransformsOnly) {
  evc_TrafoPtr ptr;
  {
    ebs_ObjectPtr held;
    held.adopt(new NamedTrafo(evc_CID_CueImage));
    ptr = held;
  }
  const evc_Trafo* trafo = ptr.get();
  EXPECT_EQ(trafo->refCount, 1);
  ebs_ObjectPtr other;
  other.create(evc_classIdOf(evc_CID_CueGraph));
  EXPECT_EQ(errorOf([&] { ptr = other; }),
            err("evc_TrafoPtr& evc_TrafoPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot assign pointer to "
                "'evc_CueGraph'"));
  EXPECT_EQ(errorOf([&] { ptr.create(evc_classIdOf(evc_CID_FloatCue)); }),
            err("evc_TrafoPtr& evc_TrafoPtr::create( const ebs_ClassId& classIdA ): classIdA 'evc_FloatCue' is not a "
                "transform"));
  EXPECT_NE(errorOf([&] { ptr.create(evc_classIdOf(evc_CID_Trafo)); }), "(no error)");
  EXPECT_EQ(ptr.get(), trafo);
  ptr = ebs_ObjectPtr();
  EXPECT_TRUE(ptr.isNull());
}

}  // namespace
