#include "Kernel/common/src/GaborCue/aphspctrf.h"

#include <gtest/gtest.h>

#include "Kernel/common/src/GaborCue/abshomcuearr.h"
#include "Kernel/common/src/GaborCue/aphcompactcuearr.h"
#include "Kernel/common/src/GaborCue/aphhomcueimg.h"
#include "Kernel/common/src/GaborCue/aphhomtrf.h"
#include "Kernel/common/src/GaborCue/testing/gc_test_util.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/VisualCue/cuecollection.h"

namespace {

using egc_test::err;
using egc_test::errorOf;

class APhSpcTrfTest : public egc_test::GaborCueTest {};

eim_ByteImage texture() {
  eim_ByteImage image;
  image.size(64, 64);
  for (int32 i = 0; i < 64 * 64; ++i) image.data[i] = static_cast<uint8>((i * 37 + (i >> 6) * 11) & 0xff);
  return image;
}

TEST_F(APhSpcTrfTest, JetsOnDemand) {
  egc_GaborParam p = egc_test::family5x8();
  ebs_ObjectPtr made = egc_createTrafo(egc_classIdOf(egc_CID_APhCue), p, 2);
  ASSERT_STREQ("egc_APhSpcTrf", made->classId().name);
  const egc_APhSpcTrf& trafo = static_cast<const egc_APhSpcTrf&>(*made);
  egc_APhSpcCueImg cues;
  EXPECT_NE("(no error)", errorOf([&] { cues.cue(3, 3); }));
  trafo.transform(texture(), cues);
  EXPECT_EQ(64, cues.width());
  egc_APhCue all(cues.cue(12.0f, 20.0f));
  EXPECT_NEAR(1.0f, all.absEnergy(), 1e-5);
  egc_APhCue same(cues.cue(ets_Float2DVec(12.0f, 20.0f)));
  egc_APhCue range(cues.cue(12.0f, 20.0f, 0, 40));
  for (int32 k = 0; k < 40; ++k) {
    EXPECT_EQ(all[k].phase.code, same[k].phase.code);
    EXPECT_EQ(all[k].phase.code, range[k].phase.code);
  }
  EXPECT_NEAR(all[3].abs / all[9].abs, range[3].abs / range[9].abs, 1e-4);

  ege_Cluster2D cluster;
  cluster.size(2);
  cluster[0] = ets_Float2DVec(12.0f, 20.0f);
  cluster[1] = ets_Float2DVec(-3.0f, 70.0f);  // wraps
  egc_APhHomCueArr phased;
  cues.extractCues(cluster, phased);
  ASSERT_EQ(2, phased.size());
  EXPECT_EQ(all[17].phase.code, static_cast<const egc_APhCue&>(phased.cue(0))[17].phase.code);
  egc_AbsHomCueArr amplitudes;
  cues.extractCues(cluster, amplitudes);
  EXPECT_FLOAT_EQ(all[17].abs, static_cast<const egc_AbsCue&>(amplitudes.cue(0))[17]);
  egc_APhCompactCueArr compact;
  cues.extractCues(cluster, compact);
  EXPECT_EQ(2, compact.size());
  EXPECT_EQ(static_cast<int16>(all[5].phase.code), compact.valueArrE[11]);
  ege_Cluster2D none;
  cues.extractCues(none, phased);
  EXPECT_EQ(0, phased.size());
  evc_CueArr other;
  EXPECT_EQ(err("evc_CueCollection& extractCues( const ege_Cluster2D& clusterA, evc_CueCollection& outCueCollectionA ) "
                "const: cannot store cues in 'evc_CueArr'"),
            errorOf([&] { cues.extractCues(cluster, other); }));

  egc_APhSpcCueImg copy(cues);
  EXPECT_EQ(all[30].phase.code, static_cast<const egc_APhCue&>(copy.cue(12.0f, 20.0f))[30].phase.code);

  eim_FloatImage floats;
  floats.size(64, 64);
  EXPECT_NE("(no error)", errorOf([&] { trafo.transform(floats, cues); }));
  egc_APhHomCueImg wrong;
  EXPECT_EQ(err("evc_CueImage& egc_APhSpcTrf::transform( const eim_Image&, evc_CueImage& outCueImageA ) const: "
                "outCueImageA 'egc_APhHomCueImg' must be 'egc_APhSpcCueImg'"),
            errorOf([&] { trafo.transform(texture(), wrong); }));
  egc_APhSpcTrf twin(trafo);
  EXPECT_TRUE(twin == trafo);
  egc_APhHomTrf hom;
  hom.gaborParamE = p;
  EXPECT_FALSE(twin == static_cast<const ebs_Object&>(hom));
}

}  // namespace
