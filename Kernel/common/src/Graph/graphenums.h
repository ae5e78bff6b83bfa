// The graph library's two enumerations and their fixed texts: egp_EqualType
// (how egp_RawGraph::equal compares) and egp_NodeRefType (whether integers
// name nodes by index, id or group mask). Texts convert exactly (case and
// blanks count); an unknown text or number raises ert_Error and leaves the
// target unchanged. Stateless free functions.
#ifndef KERNEL_COMMON_SRC_GRAPH_GRAPHENUMS_H_
#define KERNEL_COMMON_SRC_GRAPH_GRAPHENUMS_H_

#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Basic/string.h"

enum egp_EqualType : int32 {
  egp_EQUAL_TOPOLOGY = 1,
};

enum egp_NodeRefType : int32 {
  egp_NODE_INDEX = 1,
  egp_NODE_ID = 2,
  egp_NODE_GROUP_MASK = 3,
};

const ebs_String& operator>>(const ebs_String& stringA, egp_EqualType& equalTypeA);
const ebs_String& operator>>(const ebs_String& stringA, egp_NodeRefType& nodeRefTypeA);
// Replaces the string's content with the value's text.
ebs_String& operator<<(ebs_String& stringA, egp_EqualType equalTypeA);
ebs_String& operator<<(ebs_String& stringA, egp_NodeRefType nodeRefTypeA);
ebs_String egp_string(egp_EqualType equalTypeA);
ebs_String egp_string(egp_NodeRefType nodeRefTypeA);
// The bare text: no quotes, no terminator, no separator.
esm_OutStream& operator<<(esm_OutStream& outA, egp_EqualType equalTypeA);
esm_OutStream& operator<<(esm_OutStream& outA, egp_NodeRefType nodeRefTypeA);
// One token, converted as above.
esm_InStream& operator>>(esm_InStream& inA, egp_EqualType& equalTypeA);
esm_InStream& operator>>(esm_InStream& inA, egp_NodeRefType& nodeRefTypeA);

#endif  // KERNEL_COMMON_SRC_GRAPH_GRAPHENUMS_H_
