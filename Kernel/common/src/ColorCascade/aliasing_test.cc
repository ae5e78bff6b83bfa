// Assignments whose source is an object the target holds: outer =
// *outer.member for every member that holds an object, and an image whose
// pixels the target's own array holds. Unmended, assigning that member (or
// resizing that array) released the source while the rest of it was still
// to be read (heap use after free); each row runs in a child.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/ColorCascade/channelarr.h"
#include "Kernel/common/src/ColorCascade/precisiondetector.h"
#include "Kernel/common/src/ColorCascade/image3c.h"
#include "Kernel/common/src/ColorCascade/sequence.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Basic/aliasing_test_util.h"

#include "Kernel/common/src/ColorCascade/colorcascadelib.h"

namespace {

class ColorCascadeAliasing : public testing::Test {
 protected:
  static void SetUpTestSuite() { vcf_init(); }
};

TEST_F(ColorCascadeAliasing, AssignedAnObjectTheyHold) {
  fa_test::expectEachHoldsInChild({
      {"vcf_PrecisionDetector.refGraphE",
       [] { return fa_test::takesFromOwnRef<vcf_PrecisionDetector>([](vcf_PrecisionDetector& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vcf_PrecisionDetector.panMapE",
       [] { return fa_test::takesFromOwnRef<vcf_PrecisionDetector>([](vcf_PrecisionDetector& o) -> ebs_ObjectRef& { return o.panMapE; }); }},
      {"vcf_PrecisionDetector.tiltMapE",
       [] { return fa_test::takesFromOwnRef<vcf_PrecisionDetector>([](vcf_PrecisionDetector& o) -> ebs_ObjectRef& { return o.tiltMapE; }); }},
      {"vcf_Sequence.arrE, the source holding an element",
       [] {
         return fa_test::takesFromOwnArr<vcf_Sequence>([](vcf_Sequence& o) -> ebs_ObjectArr& { return o.arrE; },
                                           [](vcf_Sequence& o) { o.arrE.size(1); o.arrE.data[0].assign(vcf_Sequence()); });
       }},
      {"vcf_Image3C.dataE, the source an eim_RGBByteImage borrowing it",
       [] {
         // A fitted array of 4 pixels takes a new block for the 2 assigned.
         vcf_Image3C target;
         target.dataE.size(12);
         target.dataE.fitMemory = true;
         for (int32 i = 0; i < 12; ++i) target.dataE[i] = static_cast<uint8>(7 * i + 1);
         eim_RGBByteImage view;
         view.data = reinterpret_cast<ebs_RGB*>(target.dataE.data);
         view.widthE = 2;
         view.heightE = 1;
         view.sizeE = view.ert_TmplArr<ebs_RGB>::allocatedSize = 2;
         view.ert_TmplArr<ebs_RGB>::ownData = false;
         const std::string pixels(target.dataE.data, target.dataE.data + 6);
         target = static_cast<const ebs_Object&>(view);
         view.data = nullptr;
         return target.dataE.size() == 6 && std::string(target.dataE.data, target.dataE.data + 6) == pixels;
       }},
  });
}

}  // namespace
