// Every class the classifier library's factory creates: created by class
// id, filled (nested objects too), written and read back through the
// generic reader in text and binary form; the read object must write the
// same bytes.
#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/Classifier/binclassifiermodule.h"
#include "Kernel/common/src/Classifier/classifierlib.h"
#include "Kernel/common/src/Classifier/multiclassifiermodule.h"
#include "Kernel/common/src/Classifier/scorermodule.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectsset.h"
#include "Kernel/common/src/Basic/intassoc.h"
#include "Kernel/common/src/Classifier/switches.h"
#include "Kernel/common/src/Classifier/testing/doubles.h"

namespace {

TEST(ClassifierRoundTrip, EveryCreatableClassInBothForms) {
  vct_init();
  fa_test::Fillers f;
  // A switch over a switch without a processor (the test doubles' library
  // slot has no tag, so text streams cannot name them).
  f[vcl_CID_BinSwitch] = [](ebs_Object& o) {
    vcl_BinSwitch inner;
    inner.decisionE = -2.5f;
    vcl_BinSwitch& s = static_cast<vcl_BinSwitch&>(o);
    s.processorE.assign(inner);
    s.decisionE = 0.1234567f;
  };
  // Any object may be stored as the classifier; it is checked when run.
  f[vcl_CID_BinClassifierModule] = [](ebs_Object& o) {
    vcl_BinClassifierModule& m = static_cast<vcl_BinClassifierModule&>(o);
    m.classifierE.assign(vcl_BinSwitch());
    m.passColorImageE = true;
    m.moduleIdE = 12;
  };
  f[vcl_CID_MultiClassifierModule] = [](ebs_Object& o) {
    vcl_MultiClassifierModule& m = static_cast<vcl_MultiClassifierModule&>(o);
    m.classifierE.assign(vcl_BinSwitch());
    ebs_IntAssoc assoc;
    assoc.add("female", 5);
    m.classTypeAssocE.assign(assoc);
    m.passColorImageE = true;
    m.classValueDcrIdE = 0xb01b;
  };
  f[vcl_CID_ScorerModule] = [](ebs_Object& o) {
    vcl_ScorerModule& m = static_cast<vcl_ScorerModule&>(o);
    ebs_ObjectArr selection;
    selection.pushBack(ebs_ObjectSSet());
    m.attrSelectionE.assign(selection);
    m.scalarMapE.assign(vcl_BinSwitch());
    m.scoreTagE = "score";
  };
  fa_test::roundTripEveryClass(vcl_CID_NoClass, vcl_CID_ScorerModule, vcl_classIdOf, f, true, 800);
}

}  // namespace
