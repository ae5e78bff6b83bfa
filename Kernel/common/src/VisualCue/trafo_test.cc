/*
 * Checks how a transform makes its own cue image and how the library's pointer classes turn away
 * objects of a foreign class. A small transform with a settable image class takes the place of a
 * real one and counts its fills. The pointer tests run tables of closures through shared helpers:
 * a row tries one load or one way in, and the loop then compares the error text and the held
 * object with what was there before. Error texts are matched in whole or in part, so rewording a
 * message in the library breaks these tests.
 */
#include "Kernel/common/src/VisualCue/trafo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/VisualCue/cue.h"
#include "Kernel/common/src/VisualCue/cuecollection.h"
#include "Kernel/common/src/VisualCue/cuegraph.h"
#include "Kernel/common/src/VisualCue/floatcue.h"
#include "Kernel/common/src/VisualCue/graphimagerelator.h"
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
  // Compares class numbers only. NamedTrafo doesn't override classId(), so it reports evc_Trafo,
  // and two of them count as equivalent even when their imageClass differs.
  bool isEquivalent(const evc_Trafo& trafoA) const override { return trafoA.classId().number == classId().number; }
  using evc_Trafo::transform;
  // The lookup uses the low 12 bits as a table position: 0x1500f gives position 15, evc_FloatCue.
  const ebs_ClassId& cueImageClassId() const override { return evc_classIdOf(imageClass); }
  evc_CueImage& transform(const eim_Image&, evc_CueImage& outA) const override {
    // The image is handed back untouched; the counter is mutable because transform() is const.
    ++fills;
    return outA;
  }
  uint32 imageClass;
  mutable int fills = 0;
};

TEST_F(Trafos, NewCueImageFailuresPassThroughAndKeepNothing) {
  eim_ByteImage image;
  // evc_CueImage has a class id but no creator, so evc_create refuses it before there is an image
  // to fill.
  NamedTrafo abstractImage(evc_CID_CueImage);
  EXPECT_EQ(errorOf([&] { abstractImage.transform(image); }),
            err("ebs_Object* evc_create( uint32 classIdA ): creation of class 'evc_CueImage' is disabled or not "
                "implemented"));
  // evc_FloatCue can be created, so here the refusal comes from the pointer's family check
  // instead.
  NamedTrafo notAnImage(evc_CID_FloatCue);
  EXPECT_EQ(errorOf([&] { notAnImage.transform(image); }),
            err("evc_CueImagePtr& evc_CueImagePtr::create( const ebs_ClassId& classIdA ): classIdA 'evc_FloatCue' "
                "is not a cue image"));
  // Creation comes before the fill, so neither failure may reach the virtual transform.
  EXPECT_EQ(abstractImage.fills + notAnImage.fills, 0);
  // Equality is by class number only; the base assignment copies nothing.
  EXPECT_TRUE(abstractImage == notAnImage);
  // Going through evc_Trafo references selects the virtual base assignment; NamedTrafo's implicit
  // one would copy imageClass.
  evc_Trafo& base = abstractImage;
  EXPECT_EQ(&(base = static_cast<const evc_Trafo&>(notAnImage)), &base);
  EXPECT_EQ(abstractImage.imageClass, static_cast<uint32>(evc_CID_CueImage));
  // The stored form is the tag alone, and it names evc_Trafo because the class id is inherited.
  EXPECT_EQ(formOf(abstractImage), "evc_Trafo ");
}

TEST_F(Trafos, PointerHoldsTransformsOnly) {
  evc_TrafoPtr ptr;
  {
    // The inner scope drops this pointer's reference, so the count of 1 below belongs to ptr
    // alone.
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
  // evc_Trafo is within the family but abstract, so creation still fails; only the failure is
  // checked, not its text.
  EXPECT_NE(errorOf([&] { ptr.create(evc_classIdOf(evc_CID_Trafo)); }), "(no error)");
  EXPECT_EQ(ptr.get(), trafo);
  // A null pointer is no foreign object: assigning it is accepted and empties ptr.
  ptr = ebs_ObjectPtr();
  EXPECT_TRUE(ptr.isNull());
}

// The loads every counted pointer answers: the pointers of the cue library
// held whatever class a stored stream or file named, and their access then
// took it for the family's class unchecked. A foreign class is refused as
// assigning it is, and the pointer keeps what it held.
TEST_F(Trafos, FamilyPointersLoadOnlyTheirFamily) {
  const std::string floatCue = formOf(evc_FloatCue());
  const std::string graph = formOf(evc_CueGraph());
  const std::string relator = formOf(evc_GraphImageRelator());
  const std::string file = testing::TempDir() + "/family_pointer_load.txt";
  {
    // The block closes the stream, so the text is on disk before a row loads it.
    std::ofstream out(file);
    out << floatCue;
  }
  // Loads textA (from the file when fileA) into a pointer holding a new
  // object of heldA (empty for 0); answers the error, and whether the
  // pointer then holds the object it held (loadedA: one of class loadedA).
  auto load = [&](auto ptrA, uint32 heldA, const std::string& textA, bool fileA, uint32 loadedA, bool& holdsA) {
    // ptrA is a by-value parameter of the row's own pointer type, so rows share no state and the
    // load called below is that type's.
    if (heldA != 0) ptrA.create(evc_classIdOf(heldA));
    const ebs_Object* before = ptrA.get();
    std::string error = errorOf([&] {
      if (fileA) {
        ptrA.load(file.c_str());
      } else {
        esm_InMemStream in(textA.data(), static_cast<int64>(textA.size()), esm_IO_ASCII);
        ptrA.load(in);
      }
    });
    // With loadedA 0 the pointer must be unchanged, which for an empty one means still null.
    // Otherwise it must hold a different object of the class asked: the row that starts with a cue
    // graph has to end with another cue graph.
    holdsA = loadedA == 0 ? ptrA.get() == before
                          : !ptrA.isNull() && ptrA.get() != before && ptrA->classId().number == loadedA;
    return error;
  };
  struct Row {
    const char* what;
    std::function<std::string(bool&)> run;
    const char* error;  // a part of the error, or nullptr for none
  };
  // Refused loads are expected to report the text of operator=, the same as a refused assignment.
  const Row rows[] = {
      {"transform pointer, a float cue",
       [&](bool& h) { return load(evc_TrafoPtr(), 0, floatCue, false, 0, h); },
       "evc_TrafoPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot assign pointer to 'evc_FloatCue'"},
      {"cue image pointer, a float cue from a file",
       [&](bool& h) { return load(evc_CueImagePtr(), 0, floatCue, true, 0, h); },
       "evc_CueImagePtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot assign pointer to 'evc_FloatCue'"},
      {"cue graph pointer holding a graph, a float cue",
       [&](bool& h) { return load(evc_CueGraphPtr(), evc_CID_CueGraph, floatCue, false, 0, h); },
       "cannot assign pointer to 'evc_FloatCue'"},
      {"graph-image relator pointer holding one, a cue graph",
       [&](bool& h) { return load(evc_GraphImageRelatorPtr(), evc_CID_GraphImageRelator, graph, false, 0, h); },
       "cannot assign pointer to 'evc_CueGraph'"},
      {"cue collection pointer holding a cue array, a float cue",
       [&](bool& h) { return load(evc_CueCollectionPtr(), evc_CID_CueArr, floatCue, false, 0, h); },
       "evc_CueCollectionPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot assign pointer to 'evc_FloatCue'"},
      {"cue collection pointer, a float cue from a file",
       [&](bool& h) { return load(evc_CueCollectionPtr(), 0, floatCue, true, 0, h); },
       "cannot assign pointer to 'evc_FloatCue'"},
      {"cue collection pointer, a cue array",
       [&](bool& h) { return load(evc_CueCollectionPtr(), 0, formOf(evc_CueArr()), false, evc_CID_CueArr, h); },
       nullptr},
      {"cue graph pointer, a cue graph",
       [&](bool& h) { return load(evc_CueGraphPtr(), evc_CID_CueGraph, graph, false, evc_CID_CueGraph, h); }, nullptr},
      {"graph-image relator pointer, one",
       [&](bool& h) { return load(evc_GraphImageRelatorPtr(), 0, relator, false, evc_CID_GraphImageRelator, h); },
       nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    bool holds = false;
    const std::string error = row.run(holds);
    if (row.error == nullptr) {
      EXPECT_EQ(error, "(no error)");
    } else {
      EXPECT_NE(error.find(row.error), std::string::npos) << error;
    }
    EXPECT_TRUE(holds);
  }
  std::remove(file.c_str());
}

// The ways into a counted pointer that its public base offers (assignment
// and creation as an ebs_ObjectPtr, ebs_readObject and the base's load,
// take, adopt, swap from either side) held any class, which get() and ->
// then took for the family's. Each refuses a foreign object as the
// pointer's own assignment does, and the pointer keeps what it held.
TEST_F(Trafos, PointersRefuseAForeignClassThroughTheirBase) {
  // ebs_FloatArr comes from the basic library, so it is foreign to all five pointer families
  // below.
  const std::string foreignForm = formOf(ebs_FloatArr());
  auto foreign = [] {
    ebs_ObjectPtr other;
    other.create(ebs_basicClassId(ebs_CID_FloatArr));
    return other;
  };
  struct Entry {
    const char* name;
    // Taking an ebs_ObjectPtr& makes these calls resolve against the base, as they would for a
    // caller who knows only the base type.
    std::function<void(ebs_ObjectPtr&)> run;
  };
  const Entry entries[] = {
      {"assigned as an ebs_ObjectPtr", [&](ebs_ObjectPtr& p) { p = foreign(); }},
      {"assigned an object", [&](ebs_ObjectPtr& p) { p = foreign().get(); }},
      {"created as an ebs_ObjectPtr", [&](ebs_ObjectPtr& p) { p.create(ebs_basicClassId(ebs_CID_FloatArr)); }},
      {"ebs_readObject",
       [&](ebs_ObjectPtr& p) {
         esm_InMemStream in(foreignForm.data(), static_cast<int64>(foreignForm.size()), esm_IO_ASCII);
         ebs_readObject(in, p);
       }},
      {"the counted pointer's load",
       [&](ebs_ObjectPtr& p) {
         esm_InMemStream in(foreignForm.data(), static_cast<int64>(foreignForm.size()), esm_IO_ASCII);
         // The cast picks the load of the counted pointer template, one level below ebs_ObjectPtr.
         static_cast<ert_TmplPtr<ebs_Object>&>(p).load(in);
       }},
      {"take", [&](ebs_ObjectPtr& p) { p.take(foreign().get()); }},
      {"adopt", [&](ebs_ObjectPtr& p) { p.adopt(new ebs_FloatArr()); }},
      {"swap", [&](ebs_ObjectPtr& p) {
         ebs_ObjectPtr other = foreign();
         p.swap(other);
       }},
      {"swapped into", [&](ebs_ObjectPtr& p) {
         // Here the pointer under test is the argument, so the refusal must also work when the
         // swap is started from the other side.
         ebs_ObjectPtr other = foreign();
         other.swap(p);
       }},
  };
  auto held = [](auto ptrA, uint32 classA) {
    // evc_Trafo has no creator, so a NamedTrafo is adopted and then assigned; the other classes
    // are created by id.
    if (classA == evc_CID_Trafo) {
      ebs_ObjectPtr trafo;
      trafo.adopt(new NamedTrafo(evc_CID_CueImage));
      ptrA = trafo;
    } else {
      ptrA.create(evc_classIdOf(classA));
    }
    return ptrA;
  };
  struct Pointer {
    const char* name;
    // Refills one of the named pointers below and returns its address as a base pointer; those
    // pointers outlive the table, so the address stays valid.
    std::function<ebs_ObjectPtr*()> make;
    // The text stops before the class name. It is the assignment's refusal for creation too:
    // through the base, a transform pointer answers "cannot assign pointer to", not the "is not a
    // transform" of its own create().
    const char* refusal;
  };
  evc_TrafoPtr trafo;
  evc_CueGraphPtr graph;
  evc_GraphImageRelatorPtr relator;
  evc_CueCollectionPtr collection;
  evc_CuePtr cue;
  const Pointer pointers[] = {
      {"transform", [&] { return &(trafo = held(evc_TrafoPtr(), evc_CID_Trafo)); },
       "evc_TrafoPtr& evc_TrafoPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot assign pointer to '"},
      {"cue graph", [&] { return &(graph = held(evc_CueGraphPtr(), evc_CID_CueGraph)); },
       "cannot assign pointer to '"},
      {"graph-image relator",
       [&] { return &(relator = held(evc_GraphImageRelatorPtr(), evc_CID_GraphImageRelator)); },
       "cannot assign pointer to '"},
      {"cue collection", [&] { return &(collection = held(evc_CueCollectionPtr(), evc_CID_CueArr)); },
       "evc_CueCollectionPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot assign pointer to '"},
      {"cue", [&] { return &(cue = held(evc_CuePtr(), evc_CID_FloatCue)); },
       "evc_CuePtr& evc_CuePtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot convert class '"},
  };
  // Five pointers by nine entries give 45 combinations, each with its own trace.
  for (const Pointer& pointer : pointers) {
    for (const Entry& entry : entries) {
      SCOPED_TRACE(std::string(pointer.name) + " pointer, " + entry.name);
      // make() runs for each entry, so a combination starts with a newly made object whatever the
      // previous one did.
      ebs_ObjectPtr& p = *pointer.make();
      const ebs_Object* before = p.get();
      const int32 count = before->refCount;
      const std::string error = errorOf([&] { entry.run(p); });
      EXPECT_NE(std::string::npos, error.find(pointer.refusal)) << error;
      EXPECT_EQ(before, p.get());
      // An equal count shows that the refused attempt neither kept an extra reference to the held
      // object nor released one.
      EXPECT_EQ(count, before->refCount);
    }
  }
}

}  // namespace
