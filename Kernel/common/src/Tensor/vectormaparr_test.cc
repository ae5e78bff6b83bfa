// The composite vector maps: order of the chain, independence from the
// collection they were given, the refusal of anything but a collection of
// maps of their kind (assigned or stored), and their stored forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Tensor/float2dalt.h"
#include "Kernel/common/src/Tensor/floatalt.h"
#include "Kernel/common/src/Tensor/sparsemat.h"
#include "Kernel/common/src/Tensor/test_util.h"
#include "Kernel/common/src/Tensor/vectormaparr.h"

namespace {

using ets_test::errorOf;
using ets_test::mat;
using ets_test::readFrom;
using ets_test::streamOf;
using ets_test::values;
using ets_test::vec;

class VectorMapArr : public ets_test::TensorTest {};

// x -> x + (1, 1) and x -> 2 x: the order shows in the result.
ets_FloatAlt shiftByOne() { return ets_FloatAlt(vec({1, 1}), mat({{1, 0}, {0, 1}})); }
ets_FloatAlt doubling() { return ets_FloatAlt(vec({}), mat({{2, 0}, {0, 2}})); }

ebs_ObjectArr arrOf(std::initializer_list<const ebs_Object*> objectsA) {
  ebs_ObjectArr arr;
  for (const ebs_Object* object : objectsA) {
    // A null entry becomes an element that holds no object, the hole that
    // TakesOnlyCollectionsOfMaps needs.
    if (object == nullptr) {
      arr.grow();
    } else {
      arr.pushBack(*object);
    }
  }
  return arr;
}

TEST_F(VectorMapArr, AppliesTheElementsInOrder) {
  const ets_FloatVec in = vec({3, -1});
  ets_VectorMapArr chain;
  EXPECT_EQ(values(in), values(chain.map(in)));
  // A second kind of empty: above, the reference was null and runChain returned early; here it
  // holds a collection of size 0 and the loop runs no step. Both must give the input back.
  chain = static_cast<const ebs_Object&>(ebs_ObjectArr());
  EXPECT_EQ(values(in), values(chain.map(in)));

  ets_FloatAlt shift = shiftByOne();
  ets_FloatAlt twice = doubling();
  ebs_ObjectArr arr = arrOf({&shift, &twice});
  chain = static_cast<const ebs_Object&>(arr);
  // (3, -1) is shifted to (4, 0) and doubled to (8, 0). In the reverse order it would be (6, -2)
  // and then (7, -1), so a swapped chain fails here.
  EXPECT_EQ(std::vector<float>({8, 0}), values(chain.map(in)));
  // The chain holds its own copy of the array and of its maps.
  static_cast<ets_FloatAlt&>(arr.object(1)).mat[0][0] = 5;
  arr.size(1);
  // The copy has to outlive the original's content: after free() the original is the identity
  // again, while the copy still gives (8, 0).
  ets_VectorMapArr copy(chain);
  chain.free();
  EXPECT_EQ(values(in), values(chain.map(in)));
  ets_FloatVec v = in;
  // Input and output are the same vector, which works because runChain reads only its output after
  // the first copy.
  copy.map(v, v);
  EXPECT_EQ(std::vector<float>({8, 0}), values(v));

  // An element's error passes through, after the steps before it.
  ets_FloatVec out;
  // One value does not fit the 2 x 2 matrix of the first element. errorOf gives "(no error)" when
  // nothing was raised, so the test asks for some error without fixing its text.
  EXPECT_NE("(no error)", errorOf([&] { copy.map(vec({1}), out); }));
  // A chain equals any vector map, whatever its content.
  EXPECT_TRUE(copy == chain);
  EXPECT_TRUE(copy == static_cast<const ebs_Object&>(shift));
  // A float vector is no vector map, so the class test fails.
  EXPECT_FALSE(copy == static_cast<const ebs_Object&>(in));
}

TEST_F(VectorMapArr, TakesOnlyCollectionsOfMaps) {
  ets_FloatAlt shift = shiftByOne();
  ets_VectorMapArr chain(arrOf({&shift}));
  // The stored text serves as a fingerprint of the content, compared again after each refused
  // assignment.
  const std::string before = streamOf(chain);
  const std::string assignSig = "ert_Error ebs_Object& ets_VectorMapArr::operator=( const ebs_Object& objectA )";
  ets_FloatVec notAMap = vec({1});
  ets_SparseMat sparse;
  ebs_ObjectArr withVector = arrOf({&shift, &notAMap});
  ebs_ObjectArr withHole = arrOf({&shift, nullptr});
  // The rows fail at successive points: the first two are no collection and stop in
  // takeCollection, the third passes that and stops at the class test in elementOf, and the last
  // stops inside the collection's own object().
  struct Case {
    const char* name;
    const ebs_Object* source;
    std::string error;
  } cases[] = {
      {"vector", &notAMap, assignSig + " : cannot convert class 'ets_FloatVec&' into 'ets_VectorMapArr&'"},
      {"sparse matrix", &sparse, assignSig + " : cannot convert class 'ets_SparseMat&' into 'ets_VectorMapArr&'"},
      {"element no map", &withVector, assignSig + ":\nelement 1 of class 'ets_FloatVec' is no 'ets_VectorMap'"},
      {"empty element", &withHole,
       "ert_Error const ebs_Object& ebs_ObjectArr::object( int32 indexA ) const:\nelement 1 holds no object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error, errorOf([&] { chain = *c.source; }));
    EXPECT_EQ(before, streamOf(chain));
  }
  // Through the base reference the typed assignment runs; it forwards to the object assignment, so
  // the error is the same, signature included.
  EXPECT_EQ(cases[1].error, errorOf([&] { static_cast<ets_VectorMap&>(chain) = sparse; }));
  // Wrapped in a collection the sparse matrix is a map like any other.
  chain = static_cast<const ebs_Object&>(arrOf({&sparse}));
  EXPECT_EQ(0, chain.map(vec({})).size());
}

TEST_F(VectorMapArr, StoredForms) {
  ets_FloatAlt shift = shiftByOne();
  ets_FloatAlt twice = doubling();
  ets_VectorMapArr chain(arrOf({&shift, &twice}));
  const std::string text = streamOf(chain);
  // Position 0 means that the text begins with this header; the elements that follow are left
  // open.
  EXPECT_EQ(0u, text.find("ets_VectorMapArr 1.00\nmap arr ref = ebs_ObjectRef to ebs_ObjectArr")) << text;
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ets_VectorMapArr back;
    readFrom(back, streamOf(chain, type), type);
    EXPECT_EQ(std::vector<float>({8, 0}), values(back.map(vec({3, -1}))));
    // The chain is valid, so collectivate must raise nothing and leave the stored form as it was.
    back.collectivate();
    EXPECT_EQ(streamOf(chain, type), streamOf(back, type));
  }
  ets_VectorMapArr empty;
  EXPECT_EQ("ets_VectorMapArr 1.00\nmap arr ref = ebs_ObjectRef to NULL \n", streamOf(empty));
  // A reference to NULL is accepted on reading, since checkChain lets a null object pass.
  readFrom(empty, streamOf(empty));
  EXPECT_TRUE(empty.mapArrRef().isNull());

  // Stored content that is no collection of maps is refused; the chain
  // keeps what it held.
  const std::string readSig = "ert_Error esm_InStream& ets_VectorMapArr::read( esm_InStream& inA ):\n";
  ets_FloatVec notAMap = vec({1});
  ets_VectorMapArr holder;
  // Header and reference are well formed and only the object is of the wrong class, so the read
  // gets as far as collectionOf before it is refused.
  std::string noCollection = "ets_VectorMapArr 1.00\nmap arr ref = ebs_ObjectRef to " + streamOf(notAMap) + "\n";
  EXPECT_EQ(readSig + "ets_VectorMapArr holds a 'ets_FloatVec', not an object collection",
            errorOf([&] { readFrom(chain, noCollection); }));
  std::string noMap = text;
  const std::string shiftText = streamOf(twice);
  // Replaces the stored doubling, the second element, by a stored vector. The collection still
  // reads, and the check then names element 1.
  noMap.replace(noMap.find(shiftText), shiftText.size(), streamOf(notAMap));
  EXPECT_EQ(readSig + "element 1 of class 'ets_FloatVec' is no 'ets_VectorMap'",
            errorOf([&] { readFrom(chain, noMap); }));
  // Compared after both refused reads, so neither may have touched the held collection.
  EXPECT_EQ(text, streamOf(chain));
}

TEST_F(VectorMapArr, PointMaps) {
  ets_Float2DAlt shift(ets_Float2DVec(1, 1), ets_Float2DMat(1, 0, 0, 1));
  ets_Float2DMat twice(2, 0, 0, 2);
  // Elements may be of different classes as long as each is a 2-D map: here one with an offset and
  // a bare matrix. (3, -1) again goes to (4, 0) and then (8, 0).
  ets_VectorMap2DArr chain(arrOf({&shift, &twice}));
  ets_Float2DVec p = chain.map(ets_Float2DVec(3, -1));
  EXPECT_EQ(8.0f, p.x);
  EXPECT_EQ(0.0f, p.y);
  ets_VectorMap2DArr empty;
  // The product reaches the chain's map as well; with no collection the point comes back
  // unchanged.
  p = empty * ets_Float2DVec(3, -1);
  EXPECT_EQ(3.0f, p.x);
  // Equal only to its own class.
  EXPECT_TRUE(chain == empty);
  EXPECT_FALSE(chain == static_cast<const ebs_Object&>(shift));

  // A vector map with the same numbers as the 2-D shift: it is refused for its class alone, at the
  // element check. The lone 2-D shift further down has the right class but is no collection, so it
  // fails earlier, with the conversion error.
  ets_FloatAlt vectorMap = ets_FloatAlt(vec({1, 1}), mat({{1, 0}, {0, 1}}));
  const std::string before = streamOf(chain);
  EXPECT_EQ("ert_Error ebs_Object& ets_VectorMap2DArr::operator=( const ebs_Object& objectA ):\nelement 0 of class "
            "'ets_FloatAlt' is no 'ets_VectorMap2D'",
            errorOf([&] { chain = static_cast<const ebs_Object&>(arrOf({&vectorMap})); }));
  EXPECT_EQ("ert_Error ebs_Object& ets_VectorMap2DArr::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ets_Float2DAlt&' into 'ets_VectorMap2DArr&'",
            errorOf([&] { static_cast<ets_VectorMap2D&>(chain) = shift; }));
  EXPECT_EQ(before, streamOf(chain));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ets_VectorMap2DArr back;
    readFrom(back, streamOf(chain, type), type);
    EXPECT_EQ(8.0f, back.map(ets_Float2DVec(3, -1)).x);
  }
}

}  // namespace
