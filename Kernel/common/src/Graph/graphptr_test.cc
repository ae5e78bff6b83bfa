// Graph pointers and graph file references: class checks, the optional
// stored graph, and files found along a temporary ORN_PATH (text, binary,
// empty, a node instead of a graph, a file that refers to itself).
#include "Kernel/common/src/Graph/graphptr.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Graph/testing/graph_test_util.h"

namespace {

using egp_test::errorOf;
using egp_test::formOf;
using egp_test::readFrom;

// Points ORN_PATH at a scratch folder for the length of one test and puts the caller's setting
// back afterwards, so that bare file names resolve to the files a test has written.
class GraphPtr : public fa_test::ScratchDir {
 protected:
  // The class checks and the loading by class tag need the registered table, so the library is
  // initialised before the first test runs.
  static void SetUpTestSuite() { egp_init(); }
  void SetUp() override {
    fa_test::ScratchDir::SetUp();
    const char* old = getenv("ORN_PATH");
    // The value is copied at once, since the text getenv returns may change or vanish with the
    // setenv below.
    oldPath_ = old != nullptr ? old : "";
    hadPath_ = old != nullptr;
    setenv("ORN_PATH", dir.c_str(), 1);
  }
  void TearDown() override {
    if (hadPath_) {
      setenv("ORN_PATH", oldPath_.c_str(), 1);
    } else {
      // A variable that was not set is removed again; setting it to an empty string would leave a
      // different environment behind.
      unsetenv("ORN_PATH");
    }
    fa_test::ScratchDir::TearDown();
  }

 private:
  std::string oldPath_;
  bool hadPath_ = false;
};

// Two nodes and one edge, with an id and a position set explicitly, so that a lost field or edge
// would show up in the comparisons after a round trip.
egp_SpatialGraph sample() {
  egp_SpatialGraph graph;
  graph.numberOfNodes(2);
  graph.node(1).id = 9;
  graph.node(1).position = ets_Float3DVec(1, 2, 3);
  graph.addEdge(0, 1);
  return graph;
}

TEST_F(GraphPtr, ClassChecks) {
  egp_GraphPtr ptr;
  ptr.create(egp_classIdOf(egp_CID_SpatialGraph));
  // The temporary holder inside create has let go, so one count is left.
  EXPECT_EQ(1, ptr->refCount);
  EXPECT_EQ(egp_CID_SpatialGraph, ptr->classId().number);
  EXPECT_EQ("ert_Error egp_GraphPtr::create( const ebs_ClassId& classIdA ): request to create a class 'egp_RawNode' "
            "that is not derived from egp_Graph",
            errorOf([&] { ptr.create(egp_classIdOf(egp_CID_RawNode)); }));
  // egp_JetGraph does derive from egp_Graph and passes the class check; the refusal comes from the
  // factory, which has no creator for it. The spatial graph made before must survive both
  // failures.
  EXPECT_NE(std::string::npos, errorOf([&] { ptr.create(egp_classIdOf(egp_CID_JetGraph)); }).find("disabled"));
  EXPECT_EQ(egp_CID_SpatialGraph, ptr->classId().number);

  ebs_ObjectPtr object;
  object.adopt(new egp_RawGraph());
  ptr = object;
  // Assignment shares the object: one count for each of the two pointers.
  EXPECT_EQ(2, object->refCount);
  ebs_ObjectPtr floats;
  floats.adopt(new ebs_FloatArr());
  EXPECT_EQ("ert_Error egp_GraphPtr& egp_GraphPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot convert "
            "'ebs_FloatArr&' into 'egp_Graph&'",
            errorOf([&] { ptr = floats; }));
  // The refused float array has not displaced the raw graph.
  EXPECT_EQ(object.get(), ptr.get());
  ptr = ebs_ObjectPtr();
  EXPECT_TRUE(ptr.isNull());

  egp_GraphFRPtr reference;
  EXPECT_EQ("ert_Error egp_GraphFRPtr& egp_GraphFRPtr::operator=( const ebs_ObjectPtr& objectPtrA ): connot convert "
            "'ebs_FloatArr&' into 'egp_Graph&'",
            errorOf([&] { reference = floats; }));
  reference.create(egp_classIdOf(egp_CID_RawGraph));
  EXPECT_EQ("\n", formOf(reference));  // only the (empty) name is stored
}

TEST_F(GraphPtr, StreamForm) {
  egp_GraphPtr empty;
  // A null pointer is a single zero byte in binary and nothing at all in text. The length 1 is
  // given because the string would otherwise be empty.
  EXPECT_EQ(std::string("\0", 1), formOf(empty, esm_IO_BINARY));
  EXPECT_EQ("", formOf(empty));
  egp_GraphPtr back;
  readFrom(back, std::string("\0", 1), esm_IO_BINARY);
  EXPECT_TRUE(back.isNull());

  egp_GraphPtr full;
  full.create(egp_classIdOf(egp_CID_SpatialGraph));
  // Copies the sample's contents into the graph that the pointer already owns.
  static_cast<egp_SpatialGraph&>(*full) = sample();
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    // In the second pass back still holds the graph from the text form, so this also reads over an
    // occupied pointer.
    readFrom(back, formOf(full, type), type);
    ASSERT_FALSE(back.isNull());
    EXPECT_TRUE(*back == *full);
  }

  // A class that is not a graph is left for the next reader.
  esm_InMemStream in("ebs_FloatArr 1.00", 17, esm_IO_ASCII);
  back.read(in);
  EXPECT_TRUE(back.isNull());
  ert_String token;
  in >> token;
  // The whole tag is still there, which shows that read merely looked ahead.
  EXPECT_STREQ("ebs_FloatArr", token.cStr());
}

TEST_F(GraphPtr, FilesAlongTheSearchPath) {
  writeFile("g.txt", formOf(sample()));
  writeFile("g.bin", formOf(sample(), esm_IO_BINARY));
  writeFile("empty.txt", "");
  egp_RawNode node;
  writeFile("node.txt", formOf(node));
  // A file whose entire content is a reference to itself; loading it must end in an error, not in
  // endless recursion.
  writeFile("self.txt", "ebs_ObjectFRef to \"self.txt\"\n");

  for (const char* name : {"g.txt", "g.bin"}) {
    SCOPED_TRACE(name);
    egp_GraphFRPtr reference(name);
    // Constructing a reference stores the name; the file is read by the graph() call that follows.
    EXPECT_FALSE(reference.loaded());
    ASSERT_NE(nullptr, reference.graph());
    EXPECT_TRUE(*reference.get() == sample());
    egp_GraphPtr direct;
    // The pointer opens the name as given and does not search ORN_PATH, hence the folder in front.
    direct.load((dir + name).c_str());
    EXPECT_TRUE(*direct == sample());
  }

  egp_GraphFRPtr emptyRef("empty.txt");
  emptyRef.load();
  EXPECT_FALSE(emptyRef.loaded());
  egp_GraphPtr direct;
  // The same empty file is an error for the pointer, which needs an object, while the reference
  // above simply stays unloaded.
  EXPECT_NE("(no error)", errorOf([&] { direct.load((dir + "empty.txt").c_str()); }));

  egp_GraphFRPtr nodeRef("g.txt");
  nodeRef.load();
  egp_Graph* before = nodeRef.get();
  // Changing the name does not drop the loaded graph. The failing load then goes through a
  // temporary pointer, so the old graph is still held afterwards.
  nodeRef.setFileName("node.txt");
  EXPECT_NE(std::string::npos, errorOf([&] { nodeRef.load(); })
                                   .find("egp_GraphPtr& egp_GraphPtr::operator=( const ebs_ObjectPtr& objectPtrA ): "
                                         "cannot convert 'egp_RawNode&' into 'egp_Graph&'"));
  EXPECT_EQ(before, nodeRef.get());

  egp_GraphFRPtr self("self.txt");
  EXPECT_NE("(no error)", errorOf([&] { self.load(); }));
  EXPECT_FALSE(self.loaded());

  // The object model's reference: the graph pointer reads its file, the
  // graph file reference only copies the name.
  ebs_ObjectFRPtr untyped("g.txt");
  egp_GraphFRPtr copied;
  copied = untyped;
  EXPECT_FALSE(copied.loaded());
  EXPECT_STREQ("g.txt", copied.fileName().cStr());
  egp_GraphPtr fromRef;
  fromRef = untyped;
  ASSERT_FALSE(fromRef.isNull());
  // Assigning to the graph pointer made the untyped reference load its file, and both now share
  // that one object.
  EXPECT_EQ(fromRef.get(), untyped.get());
  ebs_ObjectFRPtr nodeFile("node.txt");
  // The untyped reference accepts a node, so the file itself loads without error; the refusal
  // comes from the assignment, with a message of its own.
  EXPECT_EQ("ert_Error egp_GraphPtr& egp_GraphPtr::operator=( const ebs_ObjectFRPtr& objectFRPtrA ): pointer "
            "references wrong class 'egp_RawNode'",
            errorOf([&] { fromRef = nodeFile; }));

  egp_GraphFRPtr slashed("a\\b\\g.txt");
  EXPECT_EQ("a/b/g.txt\n", formOf(slashed));
  egp_GraphFRPtr line;
  readFrom(line, "   my graph.txt \r\n");
  // The name takes up the rest of the line: leading blanks and the line end are dropped, while
  // inner and trailing blanks belong to it.
  EXPECT_STREQ("my graph.txt ", line.fileName().cStr());
}

TEST_F(GraphPtr, FailedOpensPassOnAndKeepTheGraph) {
  writeFile("g.txt", formOf(sample()));
  struct Row {
    const char* name;
    const char* file;
    bool searchPath;    // ORN_PATH left set to the scratch folder
    const char* error;  // a piece of the error that passes on
  };
  const Row rows[] = {
      // An empty name is opened like any other, not taken as nothing to load.
      {"empty name", "", false, "(File '')"},
      // Along the search path an empty name finds the folder itself.
      {"empty name along the search path", "", true, "does not name a regular file"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    egp_GraphFRPtr reference("g.txt");
    reference.load();
    egp_Graph* before = reference.get();
    // This must wait until g.txt has been loaded, because that file is found through ORN_PATH.
    if (!row.searchPath) unsetenv("ORN_PATH");
    reference.setFileName(row.file);
    EXPECT_NE(std::string::npos, errorOf([&] { reference.load(); }).find(row.error));
    EXPECT_EQ(before, reference.get());
    egp_GraphFRPtr unloaded(row.file);
    // A reference that never held a graph makes graph() load, and the failure passes on as an
    // error instead of a null result.
    EXPECT_NE(std::string::npos, errorOf([&] { unloaded.graph(); }).find(row.error));
    // Restored for the next row, whose first load again looks for g.txt along the path.
    setenv("ORN_PATH", dir.c_str(), 1);
  }
}

}  // namespace
