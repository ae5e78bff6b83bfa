/*
 * These tests run the two wrapper cues with float cues inside. They cover forwarded queries,
 * independent copies, refused classes with their exact error texts, and round trips through both
 * stream forms.
 */
#include "Kernel/common/src/VisualCue/idcue.h"

#include <gtest/gtest.h>

#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/VisualCue/floatcue.h"
#include "Kernel/common/src/VisualCue/testing/vc_test_util.h"

namespace {

using evc_test::err;
using evc_test::errorOf;
using evc_test::formOf;

class WrapperCues : public evc_test::VisualCueTest {};

// Puts a float cue of format 4 with the unit vector (0.6, 0.8) into cueA. The result refers to the
// cue inside the wrapper, so tests can compare its answers with the wrapper's.
evc_FloatCue& holdFloats(evc_IdCue& cueA) {
  evc_FloatCue& held = static_cast<evc_FloatCue&>(cueA.create(evc_classIdOf(evc_CID_FloatCue)));
  held.formatIdE = 4;
  held.vecE.size(2);
  held.vecE[0] = 0.6f;
  held.vecE[1] = 0.8f;
  return held;
}

TEST_F(WrapperCues, IdCueAnswersAsItsHeldCue) {
  evc_IdCue idCue;
  idCue.idE = 7;
  EXPECT_EQ(errorOf([&] { idCue.formatId(); }), err("int32 evc_IdCue::formatId() const:\nthe id cue holds no cue"));
  evc_FloatCue& held = holdFloats(idCue);
  EXPECT_EQ(idCue.formatId(), 4);
  evc_FloatCue other = held;
  EXPECT_EQ(idCue.sim(other), held.sim(other));
  evc_IdCue second(idCue);
  // The error names evc_IdCue because the argument reaches the float cue still wrapped.
  EXPECT_EQ(errorOf([&] { idCue.sim(second); }),
            err("float evc_FloatCue::sim( const evc_Cue& cueA ) const:\ncannot compare with evc_IdCue"));
  ets_FloatVec vec;
  // vec is not among the forwarded queries, so the base class answers although a cue is held.
  EXPECT_NE(errorOf([&] { idCue.vec(other, vec); }).find("function is not implemented"), std::string::npos);
  // The copy holds its own clone.
  static_cast<evc_FloatCue&>(second.cueE.object(evc_classIdOf(evc_CID_FloatCue))).formatIdE = 9;
  EXPECT_EQ(idCue.formatId(), 4);
  EXPECT_EQ(second.formatId(), 9);
  EXPECT_EQ(errorOf([&] { idCue.create(evc_classIdOf(evc_CID_Relator)); }),
            err("evc_Cue& evc_IdCue::create( const ebs_ClassId& pidA ): 'evc_Relator' is not evc_Cue"));
  // The refused create above left the float cue of format 4 in place.
  EXPECT_EQ(idCue.formatId(), 4);
}

TEST_F(WrapperCues, StoredForms) {
  std::string text = formOf(evc_IdCue());
  // Position 0 means that the first line starts with the class name and version; the number 100
  // appears as 1.00.
  EXPECT_EQ(text.substr(0, text.find('\n')).find("evc_IdCue evc_IdCue version = 1.00"), 0u) << text;
  EXPECT_NE(text.find("id = 0\ncue collection ref = "), std::string::npos) << text;
  evc_IdCue filled;
  filled.idE = -12;
  holdFloats(filled);
  // Both forms are read back, since the labels that read() expects exist only in ASCII.
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    evc_IdCue back;
    evc_test::readFrom(back, formOf(filled, type), type);
    EXPECT_EQ(back.idE, -12);
    EXPECT_EQ(back.formatId(), 4);
  }
  evc_ObjectCue objectCue;
  ebs_ObjectPtr floatCue;
  floatCue.adopt(new evc_FloatCue());
  objectCue.objE = floatCue;
  // The object cue does not forward: it gives the base answer -1, whatever it carries.
  EXPECT_EQ(objectCue.formatId(), -1);
  evc_ObjectCue back;
  evc_test::readFrom(back, formOf(objectCue));
  ASSERT_FALSE(back.objE.isNull());
  EXPECT_EQ(back.objE.get()->classId().number, evc_CID_FloatCue);
  EXPECT_NE(errorOf([&] { back.sim(objectCue); }).find("cannot compute similarity"), std::string::npos);
  EXPECT_EQ(errorOf([&] { back = static_cast<const ebs_Object&>(filled); }),
            err("ebs_Object& evc_ObjectCue::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'evc_IdCue&' into 'evc_ObjectCue&'"));
}

}  // namespace
