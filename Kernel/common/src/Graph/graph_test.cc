// The abstract graph base through the raw graph: attachment sharing, the
// class check of assignment, painting refusals and the rectangle forwarding.
#include "Kernel/common/src/Graph/graph.h"

#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Graph/testing/graph_test_util.h"
#include "Kernel/common/src/Graphics/testing/recording_graphics.h"

namespace {

using egp_test::errorOf;

class GraphBase : public egp_test::GraphTest {};

// Records the four-integer paint call instead of refusing it.
class RectRecorder : public egp_RawGraph {
 public:
  using egp_RawGraph::paint;
  void paint(const egr_Graphics&, int32 xA, int32 yA, int32 widthA, int32 heightA) const override {
    got = {xA, yA, widthA, heightA};
  }
  mutable std::vector<int32> got;
};

TEST_F(GraphBase, AttachmentIsSharedAndReleased) {
  egp_RawGraph a;
  EXPECT_EQ("ert_Error const ebs_Object& egp_Graph::attachment() const: not object attached",
            errorOf([&] { a.attachment(); }));
  ebs_ObjectPtr object;
  object.adopt(new ebs_IntArr());
  a.attachmentE = object;
  EXPECT_EQ(2, object->refCount);
  {
    egp_RawGraph b;
    b = a;
    EXPECT_EQ(&a.attachment(), &b.attachment());
    EXPECT_EQ(3, object->refCount);
    b = a;  // same attachment again: no change
    a = a;
    EXPECT_EQ(3, object->refCount);
  }
  EXPECT_EQ(2, object->refCount);
  a.free();  // free keeps the attachment
  EXPECT_EQ(&*object, &a.attachment());
}

TEST_F(GraphBase, ClassCheckAndPainting) {
  egp_RawGraph graph;
  ebs_IntArr arr;
  EXPECT_EQ("ert_Error ebs_Object& egp_Graph::operator=( const ebs_Object& objectA ): cannot convert class "
            "'ebs_IntArr&' into 'egp_Graph&'",
            errorOf([&] { graph.egp_Graph::operator=(static_cast<const ebs_Object&>(arr)); }));
  EXPECT_EQ(102, graph.graphType());
  egr_test::Recording record;
  egr_test::RecordingGraphics surface(&record);
  EXPECT_EQ("ert_Error egp_Graph::paint( const egr_Graphics&, int32, int32 ): 'egp_RawGraph' cannot be displayed",
            errorOf([&] { graph.paint(surface, ets_Int2DVec(1, 2)); }));
  EXPECT_EQ("ert_Error egp_Graph::paint( const egr_Graphics&, int32, int32, int32, int32 ): 'egp_RawGraph' cannot be "
            "displayed",
            errorOf([&] { graph.paint(surface, 1, 2, 3, 4); }));
  RectRecorder recorder;
  ets_IntRect rect;
  rect.vecMin = ets_Int2DVec(10, 20);
  rect.vecMax = ets_Int2DVec(110, 70);
  recorder.paint(surface, rect);
  EXPECT_EQ((std::vector<int32>{10, 20, 100, 50}), recorder.got);
  EXPECT_TRUE(record.calls.empty());
}

}  // namespace
