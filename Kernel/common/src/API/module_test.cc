/*
 * Tests the epi_Module base class together with its wrapper epi_GeneralModule, its pointer
 * epi_ModulePtr and the copy and status converters. Many tests drive a Probe, a test module whose
 * counters and flags show what the base did with a carrier passed through in and out. The stream
 * tests read a written or handmade form into another object and compare fields, or the form
 * written back, in text and binary. Refusals are checked through the error text that errorOf
 * returns, in places followed by a check that the target kept its former state.
 */
#include "Kernel/common/src/API/module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/API/copycnv.h"
#include "Kernel/common/src/API/generalmodule.h"
#include "Kernel/common/src/API/moduleptr.h"
#include "Kernel/common/src/API/statuscnv.h"
#include "Kernel/common/src/API/testing/api_test_util.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Graphics/testing/recording_graphics.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

using epi_test::err;
using epi_test::errorOf;
using epi_test::formOf;
using epi_test::Probe;

// Fixture of the tests below. It adds a ready-made approved carrier, since a new one starts
// unapproved and a Probe's default rule would then skip its processing.
class ModuleBase : public epi_test::ApiTest {
 protected:
  static epi_CommonDCR approvedCarrier() {
    epi_CommonDCR dcr;
    dcr.setApproved(true);
    return dcr;
  }
};

// A new Probe has processApprovedOnlyE set, so an unapproved carrier leaves runs at 0, yet out is
// still counted once: the rule holds back the processing, not the fetching of a result. With the
// flag cleared the same carrier is processed and runs goes to 1.
TEST_F(ModuleBase, ApprovalRuleDecidesWhetherTheModuleWorks) {
  Probe probe;
  epi_CommonDCR input;
  probe.in(input);
  EXPECT_EQ(probe.runs, 0);
  epi_CommonDCR result = probe.out();
  EXPECT_EQ(probe.outs, 1);
  EXPECT_FALSE(result.approved());
  probe.processApprovedOnlyE = false;
  probe.in(input);
  EXPECT_EQ(probe.runs, 1);
  // What the module stored is seen through the caller's carrier at once.
  EXPECT_EQ(epi_test::marks(input), "0;");
}

// The result of out shares its object set with the carrier given to in, but each carrier has its
// own approved flag. Fetching the result clears the flag inside the module, so a second out
// without a new in is unapproved, while input and result keep theirs.
TEST_F(ModuleBase, OutSharesObjectsAndClearsOnlyItsOwnFlag) {
  Probe probe;
  probe.approve = true;
  epi_CommonDCR input = approvedCarrier();
  probe.in(input);
  EXPECT_TRUE(probe.approved());
  epi_CommonDCR result = probe.out();
  EXPECT_TRUE(result.approved());
  EXPECT_TRUE(input.approved());
  EXPECT_FALSE(probe.approved());
  EXPECT_EQ(&result.objectSet(), &input.objectSet());
  EXPECT_FALSE(probe.out().approved());
}

// A failing in puts its module's class name in front of the error, so the chain reads from the
// outside in: wrapper, probe, then the probe's own text. The 3 in that text shows that the id was
// copied into the wrapped probe.
TEST_F(ModuleBase, ErrorsOfTheWrappedModuleComeWrappedTwice) {
  Probe probe;
  probe.processApprovedOnlyE = false;
  probe.fail = true;
  probe.moduleIdE = 3;
  epi_GeneralModule wrapper;
  wrapper = static_cast<const epi_Module&>(probe);
  epi_GeneralModule copied;
  copied = wrapper;  // wraps another copy of the probe, not the wrapper
  const std::string in = "const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In module '";
  std::string expected = err(in + "epi_GeneralModule':\n-> " + err(in + "ean_Probe':\n-> " + err("probe 3 failed")));
  epi_CommonDCR input;
  // Both wrappers must give the same two levels. If copied had wrapped the wrapper itself, its
  // message would have a third level with epi_GeneralModule named twice.
  EXPECT_EQ(errorOf([&] { wrapper.in(input); }), expected);
  EXPECT_EQ(errorOf([&] { copied.in(input); }), expected);
}

// The base knows no command or parameter and throws for those asked here. An unknown shared object
// is different: sharedObject answers with a null pointer, while share throws for the same name.
// Messages are compared whole, so rewording one breaks this test.
TEST_F(ModuleBase, BaseRefusesCommandsParametersAndUnknownShares) {
  Probe probe;
  for (const char* command : {"", "set range"}) {
    SCOPED_TRACE(command);
    // The qualified calls switch off virtual dispatch, so the base's own versions are tested even
    // where Probe overrides them.
    EXPECT_FALSE(static_cast<epi_Module&>(probe).epi_Module::canExecute(command));
    EXPECT_EQ(errorOf([&] { probe.epi_Module::execute(command, nullptr); }),
              err(std::string("virtual void* epi_Module::execute( const ebs_String& commandA, void* ): no function "
                              "matches command '") +
                  command + "'"));
    EXPECT_EQ(errorOf([&] { probe.execute(command, ebs_ObjectList()); }),
              err(std::string("ebs_ObjectPtr epi_Module::execute( const ebs_String& commandA, const ebs_ObjectList& ): "
                              "no function matches comand '") +
                  command + "'"));
  }
  EXPECT_EQ(errorOf([&] { probe.getParameter("gain"); }),
            err("ebs_ObjectPtr epi_Module::getParameter( const ebs_String& idStringA ) const: 'gain' is not handled"));
  EXPECT_EQ(errorOf([&] { probe.setParameter("gain", ebs_IntObj()); }),
            err("void epi_Module::setParameter( const ebs_String& idStringA, const ebs_Object& ): 'gain' is not "
                "handled"));
  EXPECT_TRUE(probe.sharedObject("model").isNull());
  EXPECT_EQ(errorOf([&] { probe.share("model"); }),
            err("const ebs_Object& epi_Module::share( const ebs_String& nameA ) const:\nshared object of name 'model' "
                "not found"));
}

// The clone has the source's id and approval rule, but its carrier is unapproved and its parent
// null: a copy does not belong to whatever holds the original.
TEST_F(ModuleBase, AssignmentCopiesSettingsNeverCarrierOrParent) {
  Probe source;
  source.moduleIdE = 42;
  source.processApprovedOnlyE = false;
  source.dcr().setApproved(true);
  Probe parent;
  source.parent(&parent);
  ebs_ObjectPtr cloned = source.clone();
  Probe& copy = static_cast<Probe&>(*cloned);
  EXPECT_EQ(copy.moduleIdE, 42);
  EXPECT_FALSE(copy.processApprovedOnlyE);
  EXPECT_FALSE(copy.approved());
  EXPECT_EQ(copy.parent(), nullptr);
  EXPECT_EQ(errorOf([&] { source.epi_Module::operator=(static_cast<const ebs_Object&>(ebs_IntObj())); }),
            err("ebs_Object& epi_Module::operator=( const ebs_Object& objectA ): cannot convert class 'ebs_IntObj&' "
                "into 'epi_Module&'"));
  EXPECT_EQ(source.moduleIdE, 42);
}

// A module read whole takes every field its form stores, the module part
// too, whatever the target held: the copy and status converters, whose
// typed assignment leaves the module part, once took it field by field.
// The target's graphics target, which no form stores, stays.
TEST_F(ModuleBase, ReadWholeTakesEveryStoredField) {
  epi_CopyCnv copy;
  ebs_IntArr action;
  action.size(3);
  action[0] = 1, action[1] = epi_USER1, action[2] = epi_USER2;
  copy.appendAction(action);
  epi_StatusCnv status;
  // The two words are bitwise complements, so a reader that swapped them or lost the top bit would
  // give a different form.
  status.statusAndE.word = 0x7FFFFFFFu;
  status.statusXorE.word = 0x80000000u;
  // Pairs a filled object with a function making an empty one of the same class, because every
  // pass of the inner loop needs a target that no earlier read has touched.
  struct Row {
    const char* name;
    epi_Module* stored;
    epi_Module* (*fresh)();
  } rows[] = {
      {"copy converter", &copy, [] { return static_cast<epi_Module*>(new epi_CopyCnv()); }},
      {"status converter", &status, [] { return static_cast<epi_Module*>(new epi_StatusCnv()); }},
  };
  for (const Row& row : rows) {
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      SCOPED_TRACE(std::string(row.name) + (type == esm_IO_ASCII ? " text" : " binary"));
      // Both module fields unlike the target's and the class default.
      row.stored->moduleIdE = 7;
      row.stored->processApprovedOnlyE = true;
      const std::string form = formOf(*row.stored, type);
      ebs_ObjectPtr made;
      made.adopt(row.fresh());
      epi_Module& target = static_cast<epi_Module&>(*made);
      target.moduleIdE = -3;
      target.processApprovedOnlyE = false;
      egr_test::Recording recording;
      ebs_ObjectPtr surface;
      surface.adopt(new egr_test::RecordingGraphics(&recording));
      egr_GraphicsPtr graphics;
      graphics = surface;
      target.graphicsPtr(graphics);
      epi_test::readFrom(target, form, type);
      // Equal forms alone would miss a field that is neither written nor read, so the two module
      // fields are also compared with their numbers.
      EXPECT_EQ(form, formOf(target, type));
      EXPECT_EQ(7, target.moduleIdE);
      EXPECT_TRUE(target.processApprovedOnlyE);
      EXPECT_EQ(graphics.get(), target.graphicsPtr().get());
    }
  }
}

// Pins the module section as written now, then reads forms without the section, with the older
// mask fields and with a version that is too new.
TEST_F(ModuleBase, SectionTextBinaryAndOlderForms) {
  Probe probe;
  EXPECT_EQ(epi_test::formOf(static_cast<const epi_Module&>(probe)),
            "ean_Probe \nepi_Module version =    2.01 \nmodule id =             0\nprocess approved only = true\n"
            "confidence = 0.5\n");
  esm_OutMemStream out(esm_IO_BINARY);
  probe.epi_Module::write(out);
  // The first 6 bytes are the class tag. Then come the version as a little-endian 32-bit number
  // (c9 hex is 201, shown as 2.01 in text), four zero bytes for module id 0, and one byte 01 for
  // the approval rule.
  EXPECT_EQ(fa_test::bytesOf(out).substr(6), std::string("\xc9\0\0\0\0\0\0\0\x01", 9));

  // One text to read with the id, rule and warnings it must give. Without a section the id becomes
  // 0 and the rule false. In version 2.00 the input mask 0x80000001 gives true without a warning,
  // whereas input 0x2 gives false and, like output 4, a warning of its own.
  struct Case {
    const char* text;
    int32 moduleId;
    bool approvedOnly;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"ean_Probe confidence = 1", 0, false, {}},
      {"ean_Probe epi_Module version = 2.00 module id = 5 input process mask = 0x80000001 output process mask = 0 "
       "confidence = 1",
       5, true, {}},
      {"ean_Probe epi_Module version = 2.00 module id = 5 input process mask = 0x2 output process mask = 4 "
       "confidence = 1",
       5, false,
       {"esm_InStream& epi_Module::read( esm_InStream& inA ): module ean_Probe reading file \nincompatible bits in "
        "inprocess mask '2'",
        "esm_InStream& epi_Module::read( esm_InStream& inA ): module ean_Probe reading file \nincompatible bits in "
        "outprocess mask '4'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The hook is a plain function pointer, so the lambda cannot capture the local vector. It
    // reaches it through this static pointer, which is aimed anew in each pass.
    static std::vector<std::string>* seen;
    std::vector<std::string> warnings;
    seen = &warnings;
    ert_HookFPtr old = ert_setWarningHook([](const char* textA) { seen->push_back(textA); });
    Probe read;
    // An id unlike any expected one, so that a read which leaves the field alone is noticed, above
    // all where the text has no module section.
    read.moduleIdE = 9;
    epi_test::readFrom(read, c.text);
    // The former hook goes back before warnings leaves scope, as the static pointer would then
    // point to a destroyed vector.
    ert_setWarningHook(old);
    EXPECT_EQ(read.moduleIdE, c.moduleId);
    EXPECT_EQ(read.processApprovedOnlyE, c.approvedOnly);
    EXPECT_EQ(warnings, c.warnings);
  }
  // The current version is 2.01. A form marked 2.02 has to be refused with an error that names the
  // number.
  Probe newer;
  EXPECT_NE(errorOf([&] { epi_test::readFrom(newer, "ean_Probe epi_Module version = 2.02 module id = 1"); })
                .find("2.02"),
            std::string::npos);
}

// The pointer checks the class on create and on assignment from a general object pointer. A
// refused call leaves the held module in place, and a null source is accepted and empties the
// pointer.
TEST_F(ModuleBase, PointerTakesOnlyModules) {
  epi_ModulePtr ptr;
  ptr.create(epi_classIdOf(epi_CID_GeneralModule));
  epi_Module* held = ptr.get();
  EXPECT_EQ(held->refCount, 1);
  EXPECT_EQ(errorOf([&] { ptr.create(epi_classIdOf(epi_CID_Module)); }),
            err("ebs_Object* epi_create( uint32 classIdA ): creation of class 'epi_Module' is disabled or not "
                "implemented"));
  EXPECT_EQ(errorOf([&] { ptr.create(eim_classIdOf(eim_CID_ByteImage)); }),
            err("epi_ModulePtr& epi_ModulePtr::create( const ebs_ClassId& classIdA ): 'eim_ByteImage' is not derived "
                "from epi_Module"));
  ebs_ObjectPtr image;
  image.create(eim_classIdOf(eim_CID_ByteImage));
  EXPECT_EQ(errorOf([&] { ptr = image; }),
            err("epi_ModulePtr& epi_ModulePtr::operator=( const ebs_ObjectPtr& objectPtrA ): referenced class "
                "'eim_ByteImage' is not an 'epi_Module'"));
  EXPECT_EQ(ptr.get(), held);
  // A second reference to the module already held. Assigning it back must neither free the module
  // nor count it twice, so the count is 2: one for ptr and one for same.
  ebs_ObjectPtr same(held);
  ptr = same;
  EXPECT_EQ(held->refCount, 2);
  same.release();
  ptr = ebs_ObjectPtr();
  EXPECT_TRUE(ptr.isNull());

  esm_OutMemStream empty(esm_IO_BINARY);
  ptr.write(empty);
  // In binary an empty pointer is a single zero byte and a filled one begins with 1. In text an
  // empty pointer writes nothing at all.
  EXPECT_EQ(fa_test::bytesOf(empty), std::string("\0", 1));
  EXPECT_EQ(epi_test::formOf(ptr), "");
  ptr.create(epi_test::testClasses()[1]);
  std::string bytes = epi_test::formOf(ptr, esm_IO_BINARY);
  EXPECT_EQ(bytes[0], '\x01');
  epi_ModulePtr back;
  epi_test::readFrom(back, bytes, esm_IO_BINARY);
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back->classId().number, static_cast<uint32>(epi_test::kProbe));
  // A text position whose tag is no module leaves the pointer empty.
  esm_InMemStream in("ebs_IntObj 4", 12, esm_IO_ASCII);
  back.read(in);
  EXPECT_TRUE(back.isNull());
  // The refused tag must still be in the stream: the integer object reads its tag and value from
  // the same position and gets 4.
  ebs_IntObj next;
  next.read(in);
  EXPECT_EQ(next.value, 4);
}

// An empty wrapper lets a carrier through with its approval and object set, refuses commands and
// writes nothing. A filled one owns a copy of the module and passes commands and writing on to it.
TEST_F(ModuleBase, GeneralModuleWrapsACopyAndForwards) {
  epi_GeneralModule wrapper;
  EXPECT_FALSE(wrapper.processApprovedOnlyE);
  epi_CommonDCR input;
  input.setApproved(true);
  wrapper.in(input);
  epi_CommonDCR passed = wrapper.out();
  EXPECT_TRUE(passed.approved());
  EXPECT_EQ(&passed.objectSet(), &input.objectSet());
  EXPECT_FALSE(wrapper.canExecute("set range"));
  EXPECT_EQ(epi_test::formOf(wrapper), "");

  Probe probe;
  probe.command = "set range";
  probe.moduleIdE = 8;
  wrapper = static_cast<const epi_Module&>(probe);
  // The count stays 1 because the wrapper made a copy and took no reference to the caller's probe.
  EXPECT_EQ(probe.refCount, 1);
  ASSERT_FALSE(wrapper.modulePtr().isNull());
  EXPECT_NE(wrapper.modulePtr().get(), &probe);
  EXPECT_EQ(wrapper.modulePtr()->moduleIdE, 8);
  EXPECT_TRUE(wrapper.canExecute("set range"));
  int32 arg = 0;
  EXPECT_EQ(wrapper.execute("set range", &arg), &arg);
  EXPECT_EQ(epi_test::formOf(wrapper), epi_test::formOf(static_cast<const epi_Module&>(probe)));
  // reset is not forwarded: the wrapped probe's counter stays at 0.
  wrapper.reset();
  EXPECT_EQ(static_cast<Probe&>(*wrapper.modulePtr()).resets, 0);

  // Copying a wrapper copies the wrapped module too, so the two wrappers never share one;
  // assigning an empty wrapper drops it.
  epi_GeneralModule copy(wrapper);
  EXPECT_NE(copy.modulePtr().get(), wrapper.modulePtr().get());
  copy = epi_GeneralModule();
  EXPECT_TRUE(copy.modulePtr().isNull());
  EXPECT_EQ(errorOf([&] { copy = static_cast<const ebs_Object&>(ebs_IntObj()); }),
            err("ebs_Object& epi_GeneralModule::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'ebs_IntObj&' into 'epi_GeneralModule&'"));

  // Stored, it reads back through the wrapper; its own tag in front is
  // skipped once, and a chain of its own tags ends at the depth guard.
  epi_GeneralModule back;
  epi_test::readFrom(back, "epi_GeneralModule " + epi_test::formOf(wrapper));
  ASSERT_FALSE(back.modulePtr().isNull());
  EXPECT_EQ(back.modulePtr()->moduleIdE, 8);
  std::string nested;
  for (int i = 0; i < 300; ++i) nested += "epi_GeneralModule ";
  EXPECT_NE(errorOf([&] { epi_test::readFrom(back, nested); }), "(no error)");
}

// What a wrapper reads it writes back, in either form: a stream whose wrapped
// place holds an empty reference gave an empty wrapper, which writes nothing,
// and nothing reads as no module at all.
TEST_F(ModuleBase, GeneralModuleReadsBackWhatItRead) {
  Probe probe;
  probe.moduleIdE = 8;
  epi_GeneralModule wrapper;
  wrapper = static_cast<const epi_Module&>(probe);
  // The stream is sampled twice: after the class tag alone, to get a prefix for the wrapped
  // probe's bytes, and again once the reference tag and a false have followed, which makes the
  // complete empty reference.
  esm_OutMemStream tagged(esm_IO_BINARY);
  epi_classIdOf(epi_CID_GeneralModule).write(tagged);
  const std::string tag = fa_test::bytesOf(tagged);
  ebs_basicClassId(ebs_CID_ObjectFRef).write(tagged);
  tagged.write(false);
  const std::string emptyReference = fa_test::bytesOf(tagged);
  struct Case {
    const char* name;
    std::string bytes;
    esm_IOType type;
    bool reads;
  };
  const Case cases[] = {
      {"wrapped probe, text", "epi_GeneralModule " + epi_test::formOf(wrapper), esm_IO_ASCII, true},
      {"wrapped probe, binary", tag + epi_test::formOf(wrapper, esm_IO_BINARY), esm_IO_BINARY, true},
      {"empty reference, text", "epi_GeneralModule ebs_ObjectFRef to NULL ", esm_IO_ASCII, false},
      {"empty reference, untagged text", "ebs_ObjectFRef to NULL ", esm_IO_ASCII, false},
      {"empty reference, binary", emptyReference, esm_IO_BINARY, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    epi_GeneralModule read;
    const std::string error = errorOf([&] { epi_test::readFrom(read, c.bytes, c.type); });
    // An empty reference must be refused by the wrapper's own read, not by some later step, so the
    // error has to name that method.
    if (!c.reads) {
      EXPECT_NE(error.find("epi_GeneralModule::read"), std::string::npos) << error;
      continue;
    }
    ASSERT_EQ(error, "(no error)");
    // Whichever form the wrapper came from, it is written in both, and each is read into a new
    // wrapper that must write the same bytes again.
    for (esm_IOType type : {esm_IO_BINARY, esm_IO_ASCII}) {
      const std::string form = epi_test::formOf(read, type);
      epi_GeneralModule back;
      EXPECT_EQ(errorOf([&] { epi_test::readFrom(back, form, type); }), "(no error)");
      EXPECT_EQ(epi_test::formOf(back, type), form);
    }
  }
}

}  // namespace

namespace {

// Builds by hand the binary form of version 200: class tag, version, id 7, the input and output
// masks, then the probe's confidence. The input mask 0x80000001 must turn into the approval rule.
TEST_F(ModuleBase, BinaryOldSectionReadsTheMasks) {
  Probe probe;
  esm_OutMemStream out(esm_IO_BINARY);
  epi_test::testClasses()[1].write(out);
  out.write(int32(200));
  out.write(int32(7));
  out.write(uint32(0x80000001u));
  out.write(uint32(0));
  out.write(0.25f);
  Probe read;
  epi_test::readFrom(read, fa_test::bytesOf(out), esm_IO_BINARY);
  EXPECT_EQ(read.moduleIdE, 7);
  EXPECT_TRUE(read.processApprovedOnlyE);
  // The confidence comes last, so a correct value shows that both mask words were consumed. 0.25
  // is exact in binary, which makes the plain comparison sound.
  EXPECT_EQ(read.confidence, 0.25f);
}

}  // namespace

namespace {

// The carrier given to `in` is one that only the module's own carrier holds:
// taking it over lets go of the set holding it, so the approval rule may
// not read it afterwards. Run in a child: the fault is a read of freed memory.
int runsOnACarrierItsOwnCarrierHolds(bool approvedA) {
  Probe probe;
  {
    // The block ends the life of first, which leaves the module's carrier as the only holder of
    // the inner one. first is itself unapproved, so this in does not add to runs.
    epi_CommonDCR first;
    epi_CommonDCR& held = static_cast<epi_CommonDCR&>(first.set(epi_USER3, epi_classIdOf(epi_CID_CommonDCR)));
    held.setApproved(approvedA);
    probe.in(first);
  }
  // Only the inner carrier's approval decides here: runs ends at 1 when it was set and at 0 when
  // not.
  probe.in(static_cast<const epi_CommonDCR&>(*probe.dcr().heldObject(epi_USER3)));
  return probe.runs;
}

// The child prints both counts to stderr, where the pattern is matched, and must exit with code 0.
// A crash thus fails this test without ending the whole run. The order in which the two calls are
// evaluated does not matter, since each makes its own probe.
TEST_F(ModuleBase, InTakesACarrierHeldOnlyByItsOwnCarrier) {
  EXPECT_EXIT(
      {
        fprintf(stderr, "runs %i %i\n", runsOnACarrierItsOwnCarrierHolds(true), runsOnACarrierItsOwnCarrierHolds(false));
        exit(0);
      },
      ::testing::ExitedWithCode(0), "runs 1 0");
}

}  // namespace
