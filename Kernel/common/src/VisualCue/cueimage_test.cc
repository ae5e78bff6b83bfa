/*
 * Exercises the cue image base through two small images: one that re-aims a single float cue at
 * every call, and a point image whose similarities can be worked out by hand. Both count their
 * calls of cue(), which lets the tests show that refusals and empty clusters ask for no cue. The
 * cases cover extraction, the order of comparison, the defaults a derived image inherits and the
 * class check of the image pointer.
 */
#include "Kernel/common/src/VisualCue/cueimage.h"

#include <gtest/gtest.h>

#include "Kernel/common/src/VisualCue/floatcue.h"
#include "Kernel/common/src/VisualCue/testing/stand_ins.h"
#include "Kernel/common/src/VisualCue/testing/vc_test_util.h"

namespace {

using evc_test::cluster2D;
using evc_test::err;
using evc_test::errorOf;
using evc_test::PointCollection;
using evc_test::PointCue;
using evc_test::PointImage;

class CueImages : public evc_test::VisualCueTest {};

// Float cues holding the position asked, re-aimed at every call.
class FloatImage : public evc_CueImage {
 public:
  int32 width() const override { return 8; }
  int32 height() const override { return 8; }
  const evc_Cue& cue(float xA, float yA) const override {
    ++calls;
    current.vecE.size(2);
    current.vecE[0] = xA;
    current.vecE[1] = yA;
    return current;
  }
  // Mutable because cue() is const. Since every call returns this same object, an extraction that
  // kept references instead of copies would show the last position in all members.
  mutable evc_FloatCue current;
  mutable int calls = 0;
};

TEST_F(CueImages, ExtractionCopiesTheCueAtEachPointIntoACueArray) {
  FloatImage image;
  evc_CueArr arr;
  // The array starts with five members of another class, so extraction has to change both the
  // length and the member class.
  arr.cueArrE.size(5);
  arr.create(evc_classIdOf(evc_CID_CompactCue));
  image.extractCues(cluster2D({{1, 2}, {3, 4}, {5, 6}}), arr);
  ASSERT_EQ(arr.size(), 3);
  for (int32 i = 0; i < 3; ++i) {
    const evc_Cue& member = arr.cue(i);
    ASSERT_EQ(member.classId().number, static_cast<uint32>(evc_CID_FloatCue));
    EXPECT_NE(&member, &image.current);
    // Member i holds the point (2i+1, 2i+2); for i = 1 that is (3, 4).
    EXPECT_EQ(static_cast<const evc_FloatCue&>(member).vecE[0], 2.0f * static_cast<float>(i) + 1);
    EXPECT_EQ(static_cast<const evc_FloatCue&>(member).vecE[1], 2.0f * static_cast<float>(i) + 2);
  }
  EXPECT_EQ(image.calls, 3);

  // The array still holds three members here, so a size of zero proves that an empty cluster
  // clears earlier results. The call count stays at 3.
  image.extractCues(ege_Cluster2D(), arr);
  EXPECT_EQ(arr.size(), 0);
  EXPECT_EQ(image.calls, 3);

  // The pointer form creates the image's collection class (a cue array).
  evc_CueCollectionPtr made = image.extractCues(cluster2D({{7, 7}}));
  ASSERT_EQ(made->classId().number, static_cast<uint32>(evc_CID_CueArr));
  EXPECT_EQ(static_cast<const evc_FloatCue&>(made->cue(0)).vecE[1], 7.0f);

  // Only a cue array takes the cues, also for an empty cluster.
  PointCollection other({PointCue()});
  // Zero points show that the class is checked before the early return for an empty cluster, two
  // points that it is checked before any cue is stored.
  for (int32 n : {0, 2}) {
    ege_Cluster2D points;
    points.size(n);
    EXPECT_EQ(errorOf([&] { image.extractCues(points, other); }),
              err("virtual evc_CueCollection& extractCues( const ege_Cluster2D& clusterA, evc_CueCollection& "
                  "outCueCollectionA ) const: cannot store extracted cues into 'evc_CueCollection'"));
  }
  EXPECT_EQ(other.size(), 1);
}

TEST_F(CueImages, PositionFirstFormsAskTheImageCueCollectionFirstFormsTheGivenCue) {
  PointImage image;
  PointCue heavy(3, 4, 2);
  // weight / (1 + 9 + 16) with the asked cue's weight.
  EXPECT_FLOAT_EQ(image.sim(0, 0, heavy), 1.0f / 26);
  EXPECT_FLOAT_EQ(image.sim(heavy, 0, 0), 2.0f / 26);
  ets_Float2DVec vec;
  EXPECT_FLOAT_EQ(image.disp(0, 0, heavy, vec), 1.0f / 26);
  // The displacement runs from the asked cue to the other: 3 - 0 in x here, and 0 - 4 in y once
  // heavy is asked.
  EXPECT_EQ(vec.x, 3.0f);
  EXPECT_FLOAT_EQ(image.disp(heavy, 0, 0, vec), 2.0f / 26);
  EXPECT_EQ(vec.y, -4.0f);

  // The third member has no matching point and must be ignored. The first two lie at squared
  // distances 1 and 4 from the origin, giving 1/(1+1) and 1/(1+4) when the image's cue of weight 1
  // is asked, and twice that when the members of weight 2 are.
  PointCollection members({{1, 0, 2}, {0, 2, 2}, {9, 9, 2}});
  ege_Cluster2D points = cluster2D({{0, 0}, {0, 0}});
  ebs_FloatArr sims;
  image.simArr(points, members, sims);
  ASSERT_EQ(sims.size(), 2);
  EXPECT_FLOAT_EQ(sims[0], 1.0f / 2);
  EXPECT_FLOAT_EQ(sims[1], 1.0f / 5);
  image.simArr(members, points, sims);
  EXPECT_FLOAT_EQ(sims[0], 2.0f / 2);
  EXPECT_FLOAT_EQ(sims[1], 2.0f / 5);
  ets_Float2DVecArr disps;
  EXPECT_EQ(&image.dispArr(points, members, sims, disps), &disps);
  ASSERT_EQ(disps.size(), 2);
  EXPECT_EQ(disps[1].y, 2.0f);
  EXPECT_FLOAT_EQ(sims[1], 1.0f / 5);
  image.dispArr(members, points, sims, disps);
  EXPECT_EQ(disps[1].y, -2.0f);
  EXPECT_FLOAT_EQ(sims[1], 2.0f / 5);

  // Both outputs hold two entries from the call before, so this shows that they shrink with the
  // cluster.
  image.dispArr(ege_Cluster2D(), members, sims, disps);
  EXPECT_EQ(sims.size(), 0);
  EXPECT_EQ(disps.size(), 0);

  // A collection shorter than the cluster is refused before any cue is asked.
  PointCollection one({PointCue(1, 0, 2)});
  // The count taken here is compared after all four refused calls, one for each public form of the
  // loop.
  int before = image.calls;
  EXPECT_EQ(errorOf([&] { image.simArr(one, points, sims); }),
            err("virtual ebs_FloatArr& evc_CueImage::simArr( const evc_CueCollection& collectionA, const "
                "ege_Cluster2D& clusterA, ebs_FloatArr& simArrA ) const:\ncollectionA holds 1 cues, 2 needed"));
  EXPECT_NE(errorOf([&] { image.simArr(points, one, sims); }), "(no error)");
  EXPECT_NE(errorOf([&] { image.dispArr(points, one, sims, disps); }), "(no error)");
  EXPECT_NE(errorOf([&] { image.dispArr(one, points, sims, disps); }), "(no error)");
  EXPECT_EQ(image.calls, before);
  // Still empty from the call with no points: the length check comes before the outputs are sized.
  EXPECT_EQ(disps.size(), 0);
}

TEST_F(CueImages, DefaultsOfADerivedImage) {
  PointImage image;
  EXPECT_FALSE(image.subPixelPrecision());
  // Compares addresses, so evc_classIdOf has to return the same object for an id each time.
  EXPECT_EQ(&image.collectionClassId(), &evc_classIdOf(evc_CID_CueArr));
  EXPECT_TRUE(image.isCompatible(evc_classIdOf(evc_CID_FloatCue)));
  // A graph of cues counts as a cue here, while a relator does not.
  EXPECT_TRUE(image.isCompatible(evc_classIdOf(evc_CID_CueGraph)));
  EXPECT_FALSE(image.isCompatible(evc_classIdOf(evc_CID_Relator)));
  EXPECT_EQ(image.formatId(), -1);
  EXPECT_TRUE(image.trafo(0).isNull());
  EXPECT_EQ(image.classId().number, static_cast<uint32>(evc_CID_CueImage));
  // The qualified name skips virtual dispatch and reaches the one-argument sim of evc_Cue itself,
  // which the image base leaves to raise an error.
  EXPECT_NE(errorOf([&] { image.evc_Cue::sim(image); }), "(no error)");
}

TEST_F(CueImages, PointerHoldsCueImagesOnly) {
  evc_CueImagePtr ptr;
  ebs_ObjectPtr held;
  held.adopt(new PointImage());
  ptr = held;
  // Assignment shares the object; no second image is made.
  EXPECT_EQ(ptr.get(), held.get());
  EXPECT_EQ(errorOf([&] { ptr.create(evc_classIdOf(evc_CID_FloatCue)); }),
            err("evc_CueImagePtr& evc_CueImagePtr::create( const ebs_ClassId& classIdA ): classIdA 'evc_FloatCue' is "
                "not a cue image"));
  // The abstract class passes as a cue image but cannot be created. The failed attempt must leave
  // the held image in place, as must each refusal below.
  EXPECT_NE(errorOf([&] { ptr.create(evc_classIdOf(evc_CID_CueImage)); }), "(no error)");
  EXPECT_EQ(ptr.get(), held.get());
  ebs_ObjectPtr floatCue;
  floatCue.create(evc_classIdOf(evc_CID_FloatCue));
  EXPECT_EQ(errorOf([&] { ptr = floatCue; }),
            err("evc_CueImagePtr& evc_CueImagePtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot assign "
                "pointer to 'evc_FloatCue'"));
  EXPECT_EQ(ptr.get(), held.get());
  // A stored object is checked as an assigned one.
  const std::string stored = evc_test::formOf(evc_FloatCue());
  esm_InMemStream in(stored.data(), static_cast<int64>(stored.size()), esm_IO_ASCII);
  // The expected text names operator=, because load hands the object it has read to the checked
  // assignment.
  EXPECT_EQ(errorOf([&] { ptr.load(in); }),
            err("evc_CueImagePtr& evc_CueImagePtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot assign "
                "pointer to 'evc_FloatCue'"));
  EXPECT_EQ(ptr.get(), held.get());
  // A null pointer has no class to check and simply empties ptr.
  ptr = ebs_ObjectPtr();
  EXPECT_TRUE(ptr.isNull());
}

}  // namespace
