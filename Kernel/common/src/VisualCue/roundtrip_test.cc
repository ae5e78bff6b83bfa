// Every class the VisualCue library's factory creates goes through the
// registry-wide round trip (text and binary, defaults and filled, then
// hostile mutations). A class joins by getting a filler here.
#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/VisualCue/compactcue.h"
#include "Kernel/common/src/VisualCue/compactcuerelator.h"
#include "Kernel/common/src/VisualCue/cue.h"
#include "Kernel/common/src/VisualCue/cuecollection.h"
#include "Kernel/common/src/VisualCue/cuegraph.h"
#include "Kernel/common/src/VisualCue/floatcue.h"
#include "Kernel/common/src/VisualCue/idcue.h"
#include "Kernel/common/src/VisualCue/relators.h"
#include "Kernel/common/src/VisualCue/scandisprelator.h"
#include "Kernel/common/src/VisualCue/testing/vc_test_util.h"

namespace {

// Gives the round trip the fixture shared by the library's tests. The work is in the table below,
// which maps a class id to a function that puts non-default values into a fresh object.
class VisualCueRoundTrip : public evc_test::VisualCueTest {};

// Classes without fields (the plain relators) fill nothing.
const fa_test::Fillers& fillers() {
  // Built on the first call and kept, so the returned reference stays valid. The fillers cast
  // without a test: the id in an entry must name the class its filler casts to.
  static const fa_test::Fillers table = {
      {evc_CID_Relator, [](ebs_Object&) {}},
      {evc_CID_IdCue, [](ebs_Object& o) {
         evc_IdCue& c = static_cast<evc_IdCue&>(o);
         c.idE = 123456;
         // The held cue gets a format of its own, so the nested object has to survive the trip as
         // well as the outer id.
         static_cast<evc_FloatCue&>(c.create(evc_classIdOf(evc_CID_FloatCue))).formatIdE = 3;
       }},
      {evc_CID_ObjectCue, [](ebs_Object& o) {
         ebs_ObjectPtr held;
         held.create(evc_classIdOf(evc_CID_CompactCueRelator));
         // The held object is a relator, which shows that the content need not be a cue.
         static_cast<evc_ObjectCue&>(o).objE = held;
       }},
      {evc_CID_CueCollectionRelator, [](ebs_Object&) {}},
      // Its assigned graph and image are working state, never stored.
      {evc_CID_GraphImageRelator, [](ebs_Object&) {}},
      {evc_CID_ScanDispGraphImageRelator, [](ebs_Object& o) {
         evc_ScanDispGraphImageRelator& r = static_cast<evc_ScanDispGraphImageRelator&>(o);
         r.scanWidthE = 6.5f;
         r.scanStepE = 0.25f;
         r.useCacheE = true;
       }},
      {evc_CID_DispSimRelator, [](ebs_Object&) {}},
      {evc_CID_ArrRelator, [](ebs_Object&) {}},
      // The references of external cues and relators are never stored.
      {evc_CID_ExtCue, [](ebs_Object&) {}},
      {evc_CID_ExtRelator, [](ebs_Object&) {}},
      {evc_CID_CueArr, [](ebs_Object& o) {
         evc_CueArr& arr = static_cast<evc_CueArr&>(o);
         arr.cueArrE.size(2);
         arr.create(evc_classIdOf(evc_CID_CompactCue));
         // Appending a float cue mixes a second class into an array otherwise made for compact
         // cues, so the class must be kept per element.
         arr.cueArrE.pushBack(evc_FloatCue());
       }},
      // No integrator class is creatable here: that reference stays empty.
      {evc_CID_CueGraph, [](ebs_Object& o) {
         evc_CueGraph& g = static_cast<evc_CueGraph&>(o);
         egp_SpatialGraph spatial;
         // Two nodes here match the two cues made below. The nodes differ in what they set: node 1
         // has a position and an id, node 0 has the group bits 0, 1 and 31.
         spatial.numberOfNodes(2);
         spatial.node(1).position = ets_Float3DVec(1.5f, -2, 0.25f);
         spatial.node(1).id = 7;
         spatial.node(0).groupBF = ebs_BitField(0x80000003u);
         spatial.addEdge(1, 0);
         // The blank inside the tag shows that text is read back whole and not just up to the
         // first space.
         spatial.spatialTag = "left eye";
         evc_CueArr cues;
         cues.cueArrE.size(2);
         cues.create(evc_classIdOf(evc_CID_FloatCue));
         g.create(spatial, cues);
         g.cueImageWidthE = 320;
         // A negative height is stored as it is; the trip must not change or refuse it.
         g.cueImageHeightE = -1;
       }},
      {evc_CID_CompactCueRelator,
       [](ebs_Object& o) { static_cast<evc_CompactCueRelator&>(o).simMapE = evc_SM_SOFT_FERMI_SIM; }},
      {evc_CID_FloatCue, [](ebs_Object& o) {
         evc_FloatCue& c = static_cast<evc_FloatCue&>(o);
         c.formatIdE = -7;
         c.fermiCenterE = 0.375f;
         c.fermiFactorE = 1e-3f;
         c.vecE.size(3);
         // The three values range from about 1e-9 to 1e9 and include a negative one, so the text
         // form needs an exponent and enough digits to give back the same floats.
         c.vecE[0] = 1.5f;
         c.vecE[1] = -2e-9f;
         c.vecE[2] = 3e9f;
       }},
      {evc_CID_CompactCue, [](ebs_Object& o) {
         evc_FloatCue source;
         source.vecE.size(5);
         // Gives -0.5, -0.25, 0, 0.25 and 0.5: both signs and zero, from which the compact cue is
         // then made.
         for (int32 i = 0; i < 5; ++i) source.vecE[i] = 0.25f * static_cast<float>(i) - 0.5f;
         source.formatIdE = 4;
         static_cast<evc_CompactCue&>(o).create(source, 5);
       }},
  };
  return table;
}

TEST_F(VisualCueRoundTrip, EveryCreatableClassInBothForms) {
  // The two class ids bound the range that is walked, and evc_classIdOf turns a number into its
  // class. A class id added beyond the upper bound would not be visited.
  fa_test::roundTripEveryClass(evc_CID_NoClass, evc_CID_PreCueCreator, evc_classIdOf, fillers());
}

}  // namespace
