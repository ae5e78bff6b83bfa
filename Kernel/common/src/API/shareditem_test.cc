#include "Kernel/common/src/API/shareditem.h"

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/API/testing/api_test_util.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/Graph/spatialgraph.h"

namespace {

using epi_test::err;
using epi_test::errorOf;

class SharedItems : public epi_test::ApiTest {
 protected:
  static ebs_IntObj number(int32 vA) { return ebs_IntObj(vA); }
  static int32 valueOf(const ebs_Object& objectA) { return static_cast<const ebs_IntObj&>(objectA).value; }
};

TEST_F(SharedItems, LookupIsExactAndFirstWins) {
  epi_SharedItemManager manager;
  EXPECT_EQ(manager.index("graph"), -1);
  const std::string notFound = "const epi_SharedItemManager::ebs_Object& shared( const ebs_String& nameA ) const:\n"
                               "Item of name 'graph' not found";
  EXPECT_EQ(errorOf([&] { manager.shared("graph"); }), err(notFound));
  manager.insert(epi_SharedItem("graph", number(1), "m1"));
  manager.insert(epi_SharedItem("other", number(2), ""));
  EXPECT_EQ(manager.index("Graph"), -1);
  EXPECT_EQ(manager.index("graph "), -1);
  EXPECT_EQ(valueOf(manager.shared("graph")), 1);
  // Replacing keeps the position and clones the new object.
  ebs_IntObj replacement(5);
  manager.insert(epi_SharedItem("graph", replacement, "m2"));
  replacement.value = 6;
  EXPECT_EQ(manager.index("graph"), 0);
  EXPECT_EQ(valueOf(manager.shared("graph")), 5);
  EXPECT_STREQ(manager.item(0).maintenanceNameE.cStr(), "m2");
  EXPECT_EQ(manager.size(), 2);
  // An entry without an object has nothing to share.
  manager.insert(epi_SharedItem());
  EXPECT_EQ(manager.index(""), 2);
  EXPECT_NE(errorOf([&] { manager.shared(""); }), "(no error)");
  EXPECT_TRUE(epi_SharedItem("a", number(1), "") == static_cast<const ebs_Object&>(epi_SharedItem("b", number(2), "x")));
  EXPECT_FALSE(epi_SharedItem() == static_cast<const ebs_Object&>(manager));
  EXPECT_EQ(errorOf([&] { manager.trainableData(); }),
            err("ebs_ObjectList epi_SharedItemManager::trainableData() const:\nFunction was disabled because of change "
                "in trainable data format"));
}

TEST_F(SharedItems, ImportOfTrainableData) {
  egp_SpatialGraph graph;
  ebs_StringListObj stringList;
  struct Case {
    const char* name;
    std::vector<const ebs_Object*> list;
    std::vector<std::string> names;  // "name/maintenance" of the entries made
  };
  ebs_IntObj x(1), y(2);
  ebs_StringObj a("a"), b("b"), m("m"), z("z");
  const Case cases[] = {
      {"object and name", {&x, &a}, {"a/"}},
      {"graph and name only", {&graph, &a}, {}},
      {"graph with maintenance name", {&graph, &a, &m}, {"a/m"}},
      {"extra text skipped", {&x, &a, &m, &z}, {"a/m"}},
      {"two groups", {&x, &a, &y, &b}, {"a/", "b/"}},
      {"string list skipped", {&stringList, &x, &a}, {"a/"}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ebs_ObjectList list;
    for (const ebs_Object* o : c.list) list.pushBack(*o);
    epi_SharedItemManager manager;
    manager.insertTrainableData(list);
    std::vector<std::string> names;
    for (int32 i = 0; i < manager.size(); ++i) {
      names.push_back(std::string(manager.item(i).nameE.cStr()) + "/" +
                      (manager.item(i).maintenanceNameE.cStr() != nullptr ? manager.item(i).maintenanceNameE.cStr()
                                                                          : ""));
    }
    EXPECT_EQ(names, c.names);
  }
  const std::string sig = "void epi_SharedItemManager::insertTrainableData( const ebs_ObjectList& trainableDataA ):\n";
  ebs_ObjectList one;
  one.pushBack(x);
  epi_SharedItemManager manager;
  EXPECT_EQ(errorOf([&] { manager.insertTrainableData(one); }), err(sig + "Incorrect format of object list"));
  one.pushBack(y);
  EXPECT_EQ(errorOf([&] { manager.insertTrainableData(one); }),
            err(sig + "Incorrect object 'ebs_IntObj' at position '0', ebs_StringObj expected"));
}

TEST_F(SharedItems, StoredFormsAndForeignElementsRefused) {
  epi_SharedItemManager manager;
  manager.insert(epi_SharedItem("gain", number(7), "kept"));
  manager.insert(epi_SharedItem("none", number(8), ""));
  EXPECT_EQ(epi_test::formOf(epi_SharedItem("n", number(3), "m")),
            "epi_SharedItem epi_SharedItem version = 1.00\nname = \"n\"\nmaintenance name = \"m\"\nshared ref = "
            "ebs_ObjectRef to ebs_IntObj 3 \n");
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    epi_SharedItemManager back;
    epi_test::readFrom(back, epi_test::formOf(manager, type), type);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(valueOf(back.shared("gain")), 7);
    EXPECT_STREQ(back.item(0).maintenanceNameE.cStr(), "kept");
  }
  epi_SharedItemManager copy(manager);
  EXPECT_NE(&copy.shared("gain"), &manager.shared("gain"));
  epi_SharedItemManager back;
  back.insert(epi_SharedItem("old", number(1), ""));
  EXPECT_NE(errorOf([&] {
              epi_test::readFrom(back, "epi_SharedItemManager epi_SharedItemManager version = 1.00\nshared item list = "
                                       "ebs_ObjectList ebs_ObjectRef to ebs_IntObj 3 end_of_list\n");
            }),
            "(no error)");
  EXPECT_EQ(back.index("old"), 0);
  EXPECT_EQ(errorOf([&] { back = static_cast<const ebs_Object&>(ebs_IntObj()); }),
            err("ebs_Object& epi_SharedItemManager::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'ebs_IntObj&' into 'epi_SharedItemManager&'"));
  epi_SharedItem item;
  EXPECT_EQ(errorOf([&] { item = static_cast<const ebs_Object&>(ebs_IntObj()); }),
            err("ebs_Object& epi_SharedItem::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'ebs_IntObj&' into 'epi_SharedItem&'"));
}

}  // namespace
