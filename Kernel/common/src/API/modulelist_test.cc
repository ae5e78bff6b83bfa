/*
 * Fills module lists with Probe modules, runs carriers through them and checks the result, the
 * order of runs, the stored forms and the error texts. A Probe is steered through plain fields
 * such as its id, confidence, flow and command, and it counts its runs, commands and resets; marks
 * gives the ids that probes left on a carrier. Cases about lists and modules that were let go run
 * in child processes, so a crash there fails one expectation and not the whole test program. A
 * second fixture works on files and covers the module pointer and three converter classes as well.
 */
#include "Kernel/common/src/API/modulelist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "Kernel/common/src/API/copycnv.h"
#include "Kernel/common/src/API/generalmodule.h"
#include "Kernel/common/src/API/motioncor.h"
#include "Kernel/common/src/API/poscorcnv.h"
#include "Kernel/common/src/API/testing/api_test_util.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

using epi_test::err;
using epi_test::errorOf;
using epi_test::marks;
using epi_test::Probe;

class ModuleList : public epi_test::ApiTest {
 protected:
  // add and several tests cast modules of this class to Probe with an unchecked static_cast, so
  // the entry at index 1 has to stay the Probe class.
  static const ebs_ClassId& probeClass() { return epi_test::testClasses()[1]; }
  // Appends a probe with that id and confidence, working on every carrier.
  static Probe& add(epi_ModuleList& listA, int32 idA, float confidenceA = 0.5f) {
    // Inserting at size() appends. The reference points at the module held by the list, so
    // settings made through it later, such as flow or command, act on the list's own module.
    Probe& probe = static_cast<Probe&>(listA.insert(listA.size(), probeClass()));
    probe.moduleIdE = idA;
    probe.confidence = confidenceA;
    // Without this the probe would skip a carrier that is not approved, as the probes built from
    // an object list further down do.
    probe.processApprovedOnlyE = false;
    return probe;
  }
  // For lists that keep processApprovedOnlyE as constructed; the tests that feed a plain
  // epi_CommonDCR work on lists with that flag cleared.
  static epi_CommonDCR approvedCarrier() {
    epi_CommonDCR dcr;
    dcr.setApproved(true);
    return dcr;
  }
  // The modules run inside in(), which is why the sink test can read its marks with no call of
  // out(); out() then fetches the result.
  static epi_CommonDCR runList(epi_ModuleList& listA, const epi_CommonDCR& inA) {
    listA.in(inA);
    return listA.out();
  }
};

TEST_F(ModuleList, EmptyListPassesTheCarrierThrough) {
  epi_ModuleList list;
  epi_CommonDCR input = approvedCarrier();
  epi_CommonDCR output = runList(list, input);
  // Comparing addresses shows that the very same object set came out, where comparing contents
  // would also accept a copy.
  EXPECT_EQ(&output.objectSet(), &input.objectSet());
  EXPECT_TRUE(output.approved());
  EXPECT_EQ(list.dataFlowType(), epi_DATA_PROCESS);
  EXPECT_FALSE(list.canExecute("set range"));
  // The cast picks the void* form, while the bare nullptr below picks the list's std::nullptr_t
  // overload. Both have to end in the same base class error when no module takes the command.
  EXPECT_EQ(errorOf([&] { list.execute("set range", static_cast<void*>(nullptr)); }),
            err("virtual void* epi_Module::execute( const ebs_String& commandA, void* ): no function matches command "
                "'set range'"));
  EXPECT_EQ(errorOf([&] { list.execute("set range", nullptr); }),
            err("virtual void* epi_Module::execute( const ebs_String& commandA, void* ): no function matches command "
                "'set range'"));
  // The upper bound is size() - 1, so an empty list reports [ 0, -1 ] and even index 0 is refused.
  for (int32 index : {-1, 0}) {
    EXPECT_EQ(errorOf([&] { list.module(index); }),
              "ert_RangeError epi_Module& epi_ModuleList::module( int32 indexA ): indexA = " + std::to_string(index) +
                  " is out of range [ 0, -1 ] ");
  }
  std::string text = epi_test::formOf(list);
  EXPECT_NE(text.find("module list mode = epi_SEQUENTIAL_PROCESSING\n\nend_of_list\n"), std::string::npos);
}

TEST_F(ModuleList, InsertionPlacesAndChecks) {
  epi_ModuleList list;
  add(list, 1);
  add(list, 2);
  // Inserting at 0 moves ids 1 and 2 up to indexes 1 and 2; index 3 then equals size() and
  // appends. Each id therefore matches its index in the loop below.
  static_cast<Probe&>(list.insert(0, probeClass())).moduleIdE = 0;
  static_cast<Probe&>(list.insert(3, probeClass())).moduleIdE = 3;
  for (int32 i = 0; i < 4; ++i) {
    EXPECT_EQ(list.module(i).moduleIdE, i);
    EXPECT_EQ(list.module(i).parent(), &list);
  }
  // Matches are counted from 0, so match 2 among four probes is at index 2. With too few matches
  // the answer is size(), here 4, and not -1; callers have to compare with size().
  EXPECT_EQ(list.indexOfClass(probeClass(), 2), 2);
  EXPECT_EQ(list.indexOfClass(probeClass(), 9), 4);
  EXPECT_EQ(errorOf([&] { list.insert(0, eim_classIdOf(eim_CID_ByteImage)); }),
            err("epi_Module& epi_ModuleList::insert( int32 indexA, const ebs_ClassId& classIdA ): cannot put class "
                "'eim_ByteImage' in module list since it is not derived from epi_Module"));
  // With four modules index 4 would still be valid, as it appends; 5 is the first one too high.
  // Both refusals must leave the list unchanged, which the size check after the loop confirms.
  for (int32 index : {-1, 5}) {
    EXPECT_EQ(errorOf([&] { list.insert(index, probeClass()); }),
              "ert_RangeError epi_Module& epi_ModuleList::insert( int32 indexA, const ebs_ClassId& classIdA ): indexA "
              "= " +
                  std::to_string(index) + " is out of range [ 0, 4 ] ");
  }
  EXPECT_EQ(list.size(), 4);
  // Self-assignment has to be caught before the old modules are dropped, or the list would copy
  // from itself after being emptied.
  list = list;
  EXPECT_EQ(list.size(), 4);
}

TEST_F(ModuleList, ModesPickTheirResult) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    epi_ModuleListMode mode;
    std::vector<float> confidences;
    int32 approving;  // index of the module that approves, -1 none
    int32 winner;     // the module whose result comes out
    float confidence;
  };
  // The two tie cases differ on purpose. With 0.4, 0.9, 0.9 the highest confidence mode lets an
  // equal later result replace the best and gives module 2, while the copying mode replaces it
  // only for a greater one and gives module 1. In the first approval case module 1 wins with 0.2
  // although module 2 would offer 0.99, because module 2 is not reached.
  const Case cases[] = {
      {"sequential", epi_SEQUENTIAL_PROCESSING, {0.2f, 0.9f, 0.1f}, -1, 2, 0.1f},
      {"highest, later of a tie", epi_SELECT_HIGHEST_CONFIDENCE, {0.4f, 0.9f, 0.9f}, -1, 2, 0.9f},
      {"highest, not a number never wins", epi_SELECT_HIGHEST_CONFIDENCE, {nan, 0.3f, nan}, -1, 1, 0.3f},
      {"first approval stops", epi_SELECT_FIRST_APPROVAL, {0.1f, 0.2f, 0.99f}, 1, 1, 0.2f},
      {"first approval without one", epi_SELECT_FIRST_APPROVAL, {0.5f, 0.7f, 0.6f}, -1, 1, 0.7f},
      {"copies, earlier of a tie", epi_SELECT_HIGHEST_CONFIDENCE_MEMORY_EFFICIENT, {0.4f, 0.9f, 0.9f}, -1, 1, 0.9f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    epi_ModuleList list;
    list.listModeE = c.mode;
    for (size_t i = 0; i < c.confidences.size(); ++i) {
      // Ids equal indexes here, so the winner column can be compared directly with the id found on
      // the output carrier.
      add(list, static_cast<int32>(i), c.confidences[i]).approve = static_cast<int32>(i) == c.approving;
    }
    epi_CommonDCR input = approvedCarrier();
    epi_CommonDCR output = runList(list, input);
    EXPECT_EQ(static_cast<ebs_IntObj*>(output.objectPtr(epi_USER2))->value, c.winner);
    // Exact comparison of floats is fine here: the confidence is handed through without
    // arithmetic, so the same bits come back.
    EXPECT_EQ(output.confidence(), c.confidence);
    EXPECT_EQ(output.approved(), c.approving >= 0);
    if (c.mode == epi_SELECT_FIRST_APPROVAL && c.approving >= 0) {
      EXPECT_EQ(static_cast<Probe&>(list.module(2)).runs, 0);
    }
    // Only modes 1 and 4 write into the caller's set.
    bool shared = c.mode == epi_SEQUENTIAL_PROCESSING || c.mode == epi_SELECT_HIGHEST_CONFIDENCE_MEMORY_EFFICIENT;
    EXPECT_EQ(marks(input) != "", shared);
  }
  // Mode 4 never runs the list's own modules.
  epi_ModuleList list;
  list.listModeE = epi_SELECT_HIGHEST_CONFIDENCE_MEMORY_EFFICIENT;
  add(list, 0);
  runList(list, approvedCarrier());
  EXPECT_EQ(static_cast<Probe&>(list.module(0)).runs, 0);
  // The mode is a plain field, so storing 9 raises nothing; the error comes only when the list
  // runs.
  list.listModeE = static_cast<epi_ModuleListMode>(9);
  EXPECT_NE(errorOf([&] { runList(list, approvedCarrier()); }).find("unhandled type value '9'"), std::string::npos);
}

TEST_F(ModuleList, SourcesAndSinks) {
  epi_ModuleList source;
  add(source, 0).flow = epi_DATA_SOURCE;
  add(source, 1).flow = epi_DATA_SINK;
  // add() inserted the probes before their flow was set, so the list's stored flow type has to be
  // worked out again. With a source first and a sink last, source takes precedence.
  source.updateDataFlowType();
  EXPECT_EQ(source.dataFlowType(), epi_DATA_SOURCE);
  // Lets the unapproved carrier get as far as inProcess, where the direction of the data flow is
  // checked.
  source.processApprovedOnlyE = false;
  EXPECT_NE(errorOf([&] { source.in(epi_CommonDCR()); })
                .find("void epi_ModuleList::inProcess() const: Data flow type is epi_DATA_SOURCE. Module cannot "
                      "receive data."),
            std::string::npos);
  // A source list does its work in out(), with no in() before it. Only the mark of probe 1 is
  // expected, as the probe acting as source leaves none.
  EXPECT_EQ(marks(source.out()), "1;");

  epi_ModuleList sink;
  add(sink, 0);
  add(sink, 1).flow = epi_DATA_SINK;
  sink.updateDataFlowType();
  EXPECT_EQ(sink.dataFlowType(), epi_DATA_SINK);
  epi_CommonDCR input = approvedCarrier();
  sink.in(input);
  // A sink gives nothing back, so the proof that both probes ran in order is read from the
  // caller's carrier, whose object set they wrote into.
  EXPECT_EQ(marks(input), "0;1;");
  EXPECT_EQ(errorOf([&] { sink.out(); }),
            err("void epi_ModuleList::outProcess() const: Data flow type is epi_DATA_SINK. Module cannot submit data."));
}

TEST_F(ModuleList, CommandsGoToTheOneModuleThatTakesThem) {
  epi_ModuleList list;
  add(list, 0);
  add(list, 1).command = "set range";
  int32 arg = 0;
  EXPECT_TRUE(list.canExecute("set range"));
  EXPECT_EQ(list.execute("set range", &arg), &arg);
  EXPECT_EQ(static_cast<Probe&>(list.module(1)).commands, 1);
  // The list's read-only pointer form dispatches the same way.
  const int32 fixed = 5;
  const void* passed = list.execute(ebs_String("set range"), static_cast<const void*>(&fixed));
  EXPECT_EQ(passed, &fixed);
  EXPECT_EQ(static_cast<Probe&>(list.module(1)).commands, 2);
  add(list, 2).command = "set range";
  EXPECT_EQ(errorOf([&] { list.execute("set range", &arg); }),
            err("const void* epi_ModuleList::execute( const ebs_String& commandA, const void* argPtrA ):\nAmbiguous "
                "command 'set range' in ModuleList\nMore than one submodule executes command"));
  // The count of 0 shows that the second taker was not run before the ambiguity was reported.
  EXPECT_EQ(static_cast<Probe&>(list.module(2)).commands, 0);
  list.reset();
  EXPECT_EQ(static_cast<Probe&>(list.module(2)).resets, 1);
}

TEST_F(ModuleList, ErrorsChainOutermostFirstAndSharesClimb) {
  epi_ModuleList outer;
  outer.processApprovedOnlyE = false;
  epi_ModuleList& middle = static_cast<epi_ModuleList&>(outer.insert(0, epi_classIdOf(epi_CID_ModuleList)));
  middle.processApprovedOnlyE = false;
  Probe& probe = add(middle, 4);
  probe.fail = true;
  const std::string in = "const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In module '";
  // Each in() on the way wraps the error from the level below, so the text reads from the outer
  // list through the middle one to the probe, with the original message innermost.
  EXPECT_EQ(errorOf([&] { outer.in(epi_CommonDCR()); }),
            err(in + "epi_ModuleList':\n-> " +
                err(in + "epi_ModuleList':\n-> " + err(in + "ean_Probe':\n-> " + err("probe 4 failed")))));
  outer.sharedItemManagerE.insert(epi_SharedItem("model", ebs_IntObj(1), ""));
  middle.sharedItemManagerE.insert(epi_SharedItem("local", ebs_IntObj(2), ""));
  // "local" is found in the probe's direct parent; "model" is not there, so the search goes on to
  // the outer list. A name that neither has gives a null pointer from sharedObject and no error.
  EXPECT_EQ(static_cast<const ebs_IntObj&>(probe.share("model")).value, 1);
  EXPECT_EQ(static_cast<const ebs_IntObj&>(probe.share("local")).value, 2);
  EXPECT_TRUE(probe.sharedObject("missing").isNull());
  // The root counts as a candidate: a list is itself an epi_Module, so match 0 is the outer list.
  // For the probe class the search goes down two levels and finds one match, so index 1 gives an
  // empty pointer.
  EXPECT_EQ(epi_findModule(outer, epi_classIdOf(epi_CID_Module), 0).get(), &outer);
  EXPECT_EQ(epi_findModule(outer, probeClass(), 0).get(), &probe);
  EXPECT_TRUE(epi_findModule(outer, probeClass(), 1).isNull());
}

// A module held on past its list (here through epi_findModule) asks no list
// for shared objects: one emptied or destroyed list answered from its items
// or from freed memory.
TEST_F(ModuleList, ModulesThatOutliveTheirListHaveNoParent) {
  auto kept = [](bool destroyA) {
    epi_ModulePtr list;
    list.create(epi_classIdOf(epi_CID_ModuleList));
    epi_ModuleList& modules = static_cast<epi_ModuleList&>(*list);
    add(modules, 1);
    modules.sharedItemManagerE.insert(epi_SharedItem("model", ebs_IntObj(1), ""));
    // This pointer shares ownership, so the probe stays alive when the list lets it go. It must be
    // taken before the list is freed or released.
    epi_ModulePtr probe = epi_findModule(modules, probeClass(), 0);
    if (destroyA) {
      // list is the sole owner, so this destroys the list and leaves the reference modules
      // dangling; from here on only probe may be used.
      list.release();
    } else {
      modules.free();
    }
    return probe->sharedObject("model").isNull() && probe->parent() == nullptr;
  };
  EXPECT_TRUE(kept(false));
  // A read of the freed list trips the sanitizer: in a child.
  EXPECT_EXIT(exit(kept(true) ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// A list assigned one of its own modules (a nested list) takes that list's
// modules and module part, in a child process: letting the old modules go
// deleted the source before its module part was read.
bool assignedFromItsChild(int32 wayA) {
  epi_ModuleList list;
  epi_ModuleList& child = static_cast<epi_ModuleList&>(list.insert(0, epi_classIdOf(epi_CID_ModuleList)));
  // Id 9 marks the nested module and 33 the nested list's own module part, so the final check can
  // tell whether both were taken over before the child was deleted.
  child.insert(0, epi_test::testClasses()[1]).moduleIdE = 9;
  child.moduleIdE = 33;
  // The casts select one of three assignment operators each: from an object, from a module and
  // from a list. Every one has to cope with a source that is owned by the target.
  if (wayA == 0) list = static_cast<const ebs_Object&>(child);
  if (wayA == 1) list = static_cast<const epi_Module&>(child);
  if (wayA == 2) list = child;
  return list.size() == 1 && list.module(0).moduleIdE == 9 && list.moduleIdE == 33;
}

TEST_F(ModuleList, AssignedFromItsOwnNestedList) {
  for (int32 way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    EXPECT_EXIT(exit(assignedFromItsChild(way) ? 0 : 1), ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(ModuleList, StoredFormsWithBanners) {
  epi_ModuleList list;
  list.listModeE = epi_SELECT_FIRST_APPROVAL;
  // Eleven modules bring the index to 10, so the banner is checked with a two-digit number. Its
  // title line is filled with blanks to 79 columns and closed by # in column 80, whatever the
  // length of the title.
  for (int32 i = 0; i < 11; ++i) add(list, i, 0.25f);
  list.sharedItemManagerE.insert(epi_SharedItem("gain", ebs_IntObj(3), ""));
  std::string text = epi_test::formOf(list);
  const std::string title = "#         ( 10 )   Module ean_Probe";
  EXPECT_NE(text.find("\n" + title + std::string(79 - title.size(), ' ') + "#\n"), std::string::npos);
  EXPECT_NE(text.find("#### END OF epi_ModuleList ####\n"), std::string::npos);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    epi_ModuleList back;
    epi_test::readFrom(back, epi_test::formOf(list, type), type);
    ASSERT_EQ(back.size(), 11);
    EXPECT_EQ(back.listModeE, epi_SELECT_FIRST_APPROVAL);
    EXPECT_EQ(back.module(10).moduleIdE, 10);
    EXPECT_EQ(back.module(10).parent(), &back);
    EXPECT_EQ(back.sharedItemManagerE.index("gain"), 0);
    // Writing the list read back must give the same bytes, which also covers fields that have no
    // check of their own above.
    EXPECT_EQ(epi_test::formOf(back, type), epi_test::formOf(list, type));
  }
  // A negative module count in the binary form reads no modules.
  std::string binary = epi_test::formOf(epi_ModuleList(), esm_IO_BINARY);
  // Three little-endian 32-bit integers: 0xc9 is 201, standing for version 2.01, then the mode,
  // then the module count. The length 12 is needed because a plain literal would end at its first
  // zero byte. at + 8 skips version and mode, so only the count becomes -1.
  const std::string counts("\xc9\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00", 12);  // 2.01, mode 1, 0
  size_t at = binary.find(counts);
  ASSERT_NE(at, std::string::npos);
  binary.replace(at + 8, 4, std::string("\xff\xff\xff\xff", 4));
  epi_ModuleList negative;
  // Gives the list a module beforehand, so that size 0 after the read proves the old content was
  // dropped.
  add(negative, 0);
  epi_test::readFrom(negative, binary, esm_IO_BINARY);
  EXPECT_EQ(negative.size(), 0);
  // Version 2.00 has no shared items: the manager stays as it was.
  epi_ModuleList old;
  old.sharedItemManagerE.insert(epi_SharedItem("kept", ebs_IntObj(1), ""));
  epi_test::readFrom(old,
                     "epi_ModuleList\nepi_Module version = 2.01\nmodule id = 0\nprocess approved only = false\n"
                     "epi_ModuleList version = 2.00\nmodule list mode = SequentialProcessing\n"
                     "ean_Probe confidence = 0.5\nend_of_list\n");
  EXPECT_EQ(old.size(), 1);
  EXPECT_EQ(old.sharedItemManagerE.index("kept"), 0);
  // This text stops after the module with no end_of_list, and the read must report that instead of
  // taking the end of the stream for the end of the list.
  EXPECT_NE(errorOf([&] {
              epi_test::readFrom(old, "epi_ModuleList\nepi_Module version = 2.01\nmodule id = 0\nprocess approved "
                                      "only = false\nepi_ModuleList version = 2.01\nmodule list mode = "
                                      "SequentialProcessing\nean_Probe confidence = 0.5\n");
            }),
            "(no error)");
}

TEST_F(ModuleList, BuiltFromObjectListsAndViaReferences) {
  ebs_ObjectList objects;
  Probe first;
  first.moduleIdE = 1;
  objects.pushBack(first);
  objects.pushBack(ebs_IntObj(5));
  Probe second;
  second.moduleIdE = 2;
  objects.pushBack(second);
  epi_ModuleList list;
  // The stream holds a stored ebs_ObjectList, not a module list. The ebs_IntObj between the probes
  // is skipped, so the second probe moves from position 2 to index 1.
  epi_test::readFrom(list, epi_test::formOf(objects));
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list.module(1).moduleIdE, 2);
  EXPECT_FALSE(list.processApprovedOnlyE);
  EXPECT_EQ(list.listModeE, epi_SEQUENTIAL_PROCESSING);
  // Run although the carrier is not approved: the list was built unguarded.
  epi_CommonDCR input;
  list.in(input);
  EXPECT_EQ(static_cast<Probe&>(list.module(0)).runs, 0);  // the probes keep their own guard

  // A null reference is valid input and leaves the list empty; the two modules read before must be
  // gone.
  epi_test::readFrom(list, "epi_ModuleList via NULL");
  EXPECT_EQ(list.size(), 0);
  epi_ModuleList source;
  add(source, 7);
  epi_test::readFrom(list, "epi_ModuleList via ebs_ObjectRef to " + epi_test::formOf(source));
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list.module(0).moduleIdE, 7);
  EXPECT_EQ(errorOf([&] { epi_test::readFrom(list, "ebs_IntObj 3"); }),
            err("esm_InStream& epi_ModuleList::read( esm_InStream& inA ): cannot convert file of 'ebs_IntObj' to "
                "'epi_ModuleList'"));
  EXPECT_EQ(errorOf([&] { list = static_cast<const ebs_Object&>(ebs_IntObj()); }),
            err("ebs_Object& epi_ModuleList::operator=( const ebs_Object& objectA ): cannot convert class "
                "'ebs_IntObj&' into 'epi_ModuleList&'"));
}

TEST_F(ModuleList, HandOverKeepsThePixels) {
  epi_ModuleList list;
  for (int32 i = 0; i < 10; ++i) add(list, i);
  epi_CommonDCR input = approvedCarrier();
  eim_ByteImage& image =
      static_cast<eim_ByteImage&>(input.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage)));
  image.size(8, 4);
  // Taken after size(), which sets up the pixel memory. The same address after ten modules in turn
  // shows that no step made a deep copy of the image.
  const uint8* pixels = image.data;
  epi_CommonDCR output = runList(list, input);
  EXPECT_EQ(static_cast<eim_ByteImage&>(output.image(epi_MAIN_BYTE_IMAGE)).data, pixels);
  EXPECT_EQ(marks(output), "0;1;2;3;4;5;6;7;8;9;");
}

}  // namespace

namespace {

class ModuleListFiles : public epi_test::ApiFileTest {};

TEST_F(ModuleListFiles, LoadsListsAndModulesFromFiles) {
  epi_ModuleList list;
  list.insert(0, epi_test::testClasses()[1]).moduleIdE = 5;
  // Saved in binary despite the .txt name: the loaders detect the format from the content, not
  // from the file name.
  list.save((dir + "list.txt").c_str(), esm_IO_BINARY);
  epi_ModulePtr loaded;
  epi_loadModuleList(loaded, (dir + "list.txt").c_str());
  ASSERT_FALSE(loaded.isNull());
  EXPECT_EQ(static_cast<epi_ModuleList&>(*loaded).module(0).moduleIdE, 5);
  epi_ModulePtr module;
  module.load((dir + "list.txt").c_str());
  EXPECT_EQ(module->classId().number, static_cast<uint32>(epi_CID_ModuleList));
  ebs_ObjectFRPtr reference((dir + "list.txt").c_str());
  epi_ModulePtr fromReference;
  // The reference holds just a file name at this point; the assignment checks the class and then
  // loads the object.
  fromReference = reference;
  ASSERT_FALSE(fromReference.isNull());
  ebs_IntObj(3).save((dir + "number.txt").c_str(), esm_IO_ASCII);
  // The class is refused before the pointer changes, so the module it held stays in place, as the
  // check after this one confirms.
  EXPECT_EQ(errorOf([&] { fromReference = ebs_ObjectFRPtr((dir + "number.txt").c_str()); }),
            err("epi_ModulePtr& epi_ModulePtr::operator=( const ebs_ObjectFRPtr& objectFRPtrA ): referenced class "
                "'ebs_IntObj' is not an 'epi_Module'"));
  EXPECT_FALSE(fromReference.isNull());
  EXPECT_NE(errorOf([&] { epi_loadModuleList(loaded, (dir + "missing.txt").c_str()); }), "(no error)");
}

// The loading helpers of the copy and position correction converters and
// the motion correction module: each puts a new module of its class into
// the pointer (the one held before is released) and reads it from a stream
// or from exactly the named file.
TEST_F(ModuleListFiles, ConverterHelpersLoadANewModuleOfTheirClass) {
  // fill changes a setting specific to the class, so that comparing stored forms would show a
  // helper that created the module but did not read it.
  struct Case {
    const char* name;
    uint32 classNumber;
    std::function<void(epi_Module&)> fill;
    std::function<esm_InStream&(epi_ModulePtr&, esm_InStream&)> read;
    std::function<void(epi_ModulePtr&, const char*)> load;
  } cases[] = {
      {"copy", epi_CID_CopyCnv,
       [](epi_Module& m) {
         ebs_IntArr action;
         action.size(3);
         action[0] = 1;
         action[1] = epi_USER1;
         action[2] = epi_USER2;
         static_cast<epi_CopyCnv&>(m).appendAction(action);
       },
       epi_readCopyCnv, epi_loadCopyCnv},
      {"position correction", epi_CID_PosCorCnv,
       [](epi_Module& m) { static_cast<epi_PosCorCnv&>(m).outImageIdE = epi_USER3; }, epi_readPosCorCnv,
       epi_loadPosCorCnv},
      {"motion correction", epi_CID_MotionCor, [](epi_Module& m) { static_cast<epi_MotionCor&>(m).factorE = 0.25f; },
       epi_readMotionCor, epi_loadMotionCor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    epi_ModulePtr original;
    original.create(epi_classIdOf(c.classNumber));
    original->moduleIdE = 12;
    c.fill(*original);
    const std::string text = fa_test::formOf(*original);
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      epi_ModulePtr held;
      held.create(epi_test::testClasses()[1]);
      // ptr and held now share the probe, which makes its count 2. After the read held must be
      // back to 1, and the new module must have ptr as its single owner.
      epi_ModulePtr ptr = held;
      const std::string stored = fa_test::formOf(*original, type);
      esm_InMemStream in(stored.data(), static_cast<int64>(stored.size()), esm_IO_DETECT);
      EXPECT_EQ(&in, &c.read(ptr, in));
      ASSERT_EQ(c.classNumber, ptr->classId().number);
      EXPECT_EQ(text, fa_test::formOf(*ptr));
      EXPECT_EQ(1, ptr->refCount);
      EXPECT_EQ(1, held->refCount);  // let go by the load

      original->save((dir + "module.bin").c_str(), type);
      epi_ModulePtr fromFile = held;
      c.load(fromFile, (dir + "module.bin").c_str());
      ASSERT_EQ(c.classNumber, fromFile->classId().number);
      EXPECT_EQ(text, fa_test::formOf(*fromFile));
      EXPECT_EQ(1, held->refCount);
    }
    epi_ModulePtr missing;
    EXPECT_NE("(no error)", errorOf([&] { c.load(missing, (dir + "missing.txt").c_str()); }));
    // A null file name has to end in an ordinary error, just like a missing file.
    EXPECT_NE("(no error)", errorOf([&] { c.load(missing, nullptr); }));
  }
}

}  // namespace
