#include "Kernel/common/src/Graph/graphenums.h"

#include <cstring>

namespace {

struct NamedValue {
  int32 value;
  const char* text;
};

const NamedValue kEqualTypes[] = {{egp_EQUAL_TOPOLOGY, "EqualTopology"}};
const NamedValue kNodeRefTypes[] = {
    {egp_NODE_INDEX, "NodeIndex"}, {egp_NODE_ID, "NodeId"}, {egp_NODE_GROUP_MASK, "NodeGroupMask"}};

template <size_t N>
const char* textOf(const NamedValue (&tableA)[N], int32 valueA) {
  for (const NamedValue& entry : tableA) {
    if (entry.value == valueA) return entry.text;
  }
  return nullptr;
}

// The whole text is compared, its length included: a text holding a zero
// byte after a table text ("NodeId" and more) is not that text.
template <size_t N>
bool valueOf(const NamedValue (&tableA)[N], const ebs_String& textA, int32& valueA) {
  for (const NamedValue& entry : tableA) {
    size_t length = strlen(entry.text);
    if (static_cast<size_t>(textA.length) == length && memcmp(entry.text, textA.cStr(), length) == 0) {
      valueA = entry.value;
      return true;
    }
  }
  return false;
}

}  // namespace

const ebs_String& operator>>(const ebs_String& stringA, egp_EqualType& equalTypeA) {
  int32 value = 0;
  if (!valueOf(kEqualTypes, stringA, value)) {
    throw ert_Error("const ebs_String& operator>>( const ebs_String& stringA, egp_EqualType& equalTypeA ): could not "
                    "parse '%s'",
                    stringA.cStr());
  }
  equalTypeA = static_cast<egp_EqualType>(value);
  return stringA;
}

const ebs_String& operator>>(const ebs_String& stringA, egp_NodeRefType& nodeRefTypeA) {
  int32 value = 0;
  if (!valueOf(kNodeRefTypes, stringA, value)) {
    throw ert_Error("const ebs_String& operator>>( const ebs_String& stringA, egp_NodeRefType& nodeRefTypeA ): could "
                    "not parse '%s'",
                    stringA.cStr());
  }
  nodeRefTypeA = static_cast<egp_NodeRefType>(value);
  return stringA;
}

ebs_String& operator<<(ebs_String& stringA, egp_EqualType equalTypeA) {
  const char* text = textOf(kEqualTypes, equalTypeA);
  if (text == nullptr) {
    throw ert_Error("ebs_String& operator<<( ebs_String& stringA, egp_EqualType equalTypeA ): undefined equality type");
  }
  stringA = text;
  return stringA;
}

ebs_String& operator<<(ebs_String& stringA, egp_NodeRefType nodeRefTypeA) {
  const char* text = textOf(kNodeRefTypes, nodeRefTypeA);
  if (text == nullptr) {
    throw ert_Error("ebs_String& operator<<( ebs_String& stringA, egp_NodeRefType nodeRefTypeA ): undefined node ref "
                    "type");
  }
  stringA = text;
  return stringA;
}

ebs_String egp_string(egp_EqualType equalTypeA) {
  ebs_String text;
  text << equalTypeA;
  return text;
}

ebs_String egp_string(egp_NodeRefType nodeRefTypeA) {
  ebs_String text;
  text << nodeRefTypeA;
  return text;
}

esm_OutStream& operator<<(esm_OutStream& outA, egp_EqualType equalTypeA) {
  outA.write(egp_string(equalTypeA).cStr());
  return outA;
}

esm_OutStream& operator<<(esm_OutStream& outA, egp_NodeRefType nodeRefTypeA) {
  outA.write(egp_string(nodeRefTypeA).cStr());
  return outA;
}

esm_InStream& operator>>(esm_InStream& inA, egp_EqualType& equalTypeA) {
  ert_String token;
  inA >> token;
  ebs_String(token) >> equalTypeA;
  return inA;
}

esm_InStream& operator>>(esm_InStream& inA, egp_NodeRefType& nodeRefTypeA) {
  ert_String token;
  inA >> token;
  ebs_String(token) >> nodeRefTypeA;
  return inA;
}
