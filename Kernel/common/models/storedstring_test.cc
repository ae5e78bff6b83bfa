// Strings in quotes. A string member, list element or table text is written
// in its stream form: between double quotes in text, nothing escaped, and
// zero-terminated in binary; the readers end it at the first double quote or
// zero byte. Each writer below refuses a string its reader would cut (a
// double quote in text; a zero byte in binary where the writer writes the
// string itself) with an ert_Error naming it, and what it takes reads back
// and writes the same bytes again. One row per writer, across the libraries.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Kernel/common/src/API/shareditem.h"
#include "Kernel/common/src/Basic/intassoc.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/BitFeature/advancedlocalscandetector.h"
#include "Kernel/common/src/BitFeature/localscandetector.h"
#include "Kernel/common/src/BitFeature/stagedfeatures.h"
#include "Kernel/common/src/Classifier/scorermodule.h"
#include "Kernel/common/src/DetectionFramework/localdetector.h"
#include "Kernel/common/src/FaceRecognition/groupcue.h"
#include "Kernel/common/src/FaceRecognition/simnorm.h"
#include "Kernel/common/src/Graphics/bitmap.h"
#include "Kernel/common/src/LearnedFeature/binclassifier.h"
#include "Kernel/common/src/LearnedFeature/binsymclassifier.h"
#include "Kernel/common/src/LearnedFeature/localdetector.h"
#include "Kernel/common/src/PoseFeature/localdetector.h"
#include "Kernel/common/src/VisualCue/compactcuerelator.h"
#include "Kernel/common/src/VisualCue/cuegraph.h"
#include "Kernel/common/models/testing/registered_classes.h"

namespace {

struct QuotedStringRow {
  const char* writer;  // the writer's name, as its refusal names it
  const char* field;
  // An object of the class whose string (the row's field) is stringA.
  std::function<ebs_ObjectPtr(const ebs_String&)> make;
  bool binaryRefusesZero;  // the writer writes the string itself in binary
};

template <class Type>
ebs_ObjectPtr Holding(const std::function<void(Type&)>& setA) {
  Type* object = new Type();
  ebs_ObjectPtr held;
  held.adopt(object);
  setA(*object);
  return held;
}

std::string StoredBytes(const ebs_Object& objectA, esm_IOType typeA) {
  ert_TmplArr<uint8> bytes;
  objectA.writeToByteArr(bytes, typeA);
  return std::string(reinterpret_cast<const char*>(bytes.data), static_cast<size_t>(bytes.size()));
}

// The error text of writing objectA in typeA, or "(no error)".
std::string WriteError(const ebs_Object& objectA, esm_IOType typeA) {
  try {
    StoredBytes(objectA, typeA);
  } catch (const ert_Error& error) {
    return error.message;
  }
  return "(no error)";
}

// An object of Type whose member fieldA is the whole of textA (a zero byte
// inside included: assignment stops at one, the text reader, which appends,
// does not).
template <class Type, ebs_String Type::*fieldA>
ebs_ObjectPtr WithString(const ebs_String& textA) {
  return Holding<Type>([&](Type& objectA) {
    objectA.*fieldA = "";
    objectA.*fieldA += textA;
  });
}

// A bit-feature scan detector of one scan node, textA its name (or state).
template <class Type, bool kNameA>
ebs_ObjectPtr WithScanNode(const ebs_String& textA) {
  return Holding<Type>([&](Type& objectA) {
    objectA.scanNodesE.add(ets_Float2DVec(1.0f, 2.0f));
    objectA.nodeStatesE.append(kNameA ? ebs_String("on") : textA);
    objectA.nodeNamesE.append(kNameA ? textA : ebs_String("eye"));
  });
}

const QuotedStringRow kQuotedStringRows[] = {
    {"vcl_ScorerModule::write", "score tag", WithString<vcl_ScorerModule, &vcl_ScorerModule::scoreTagE>, true},
    {"vlf_BinClassifier::write", "tag", WithString<vlf_BinClassifier, &vlf_BinClassifier::tagE>, true},
    {"vlf_BinSymClassifier::write", "tag", WithString<vlf_BinSymClassifier, &vlf_BinSymClassifier::tagE>, true},
    {"epi_SharedItem::write", "name", WithString<epi_SharedItem, &epi_SharedItem::nameE>, true},
    {"epi_SharedItem::write", "maintenance name", WithString<epi_SharedItem, &epi_SharedItem::maintenanceNameE>, true},
    {"vde_LocalDetectorPrlArr::write", "fusion method",
     WithString<vde_LocalDetectorPrlArr, &vde_LocalDetectorPrlArr::fusionMethod>, true},
    {"vbf_Cascade::write", "info", WithString<vbf_Cascade, &vbf_Cascade::infoE>, true},
    {"evc_CueGraph::write", "spatial tag", WithString<evc_CueGraph, &evc_CueGraph::spatialTagE>, true},
    // The text forms that write list elements or table texts one by one (the
    // binary forms write the lists as blocks, which refuse a zero byte).
    {"vlf_LocalDetector::write", "scan tag",
     [](const ebs_String& s) {
       return Holding<vlf_LocalDetector>([&](vlf_LocalDetector& o) {
         o.scanPosClusterE.add(ets_Float2DVec(1.0f, 2.0f));
         o.scanTagListE.append(s);
       });
     },
     false},
    {"ebs_IntAssoc::write", "text",
     [](const ebs_String& s) {
       return Holding<ebs_IntAssoc>([&](ebs_IntAssoc& o) {
         o.add("first", 1);
         o.add(s, 2);
       });
     },
     false},
    {"vbf_LocalScanDetector::write", "node name", WithScanNode<vbf_LocalScanDetector, true>, false},
    {"vbf_AdvancedLocalScanDetector::write", "node state", WithScanNode<vbf_AdvancedLocalScanDetector, false>, false},
    {"vpf_LocalDetector::write", "remark",
     [](const ebs_String& s) {
       return Holding<vpf_LocalDetector>([&](vpf_LocalDetector& o) {
         o.nodePosArrE.add(ets_Float2DVec(1.0f, 2.0f));
         o.statusListE.append(ebs_String("on"));
         o.labelListE.append(ebs_String("eye"));
         o.remarkListE.append(s);
       });
     },
     false},
};

TEST(QuotedStrings, WritersRefuseWhatTheirReadersCut) {
  fuzz_seed::initObjectLibraries();
  ebs_String zero("a");
  zero += '\0';
  zero += 'b';
  for (const QuotedStringRow& row : kQuotedStringRows) {
    SCOPED_TRACE(std::string(row.writer) + ", " + row.field);
    // A plain string reads back, in either form, and writes the same bytes.
    ebs_ObjectPtr plain = row.make(ebs_String("left eye"));
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      const std::string bytes = StoredBytes(*plain, type);
      std::string again;
      try {
        esm_InMemStream in(reinterpret_cast<const uint8*>(bytes.data()), static_cast<int64>(bytes.size()),
                           esm_IO_DETECT);
        ebs_ObjectPtr back;
        ebs_readObject(in, back);
        again = StoredBytes(*back, type);
      } catch (const ert_Error& error) {
        again = error.message;
      }
      EXPECT_EQ(bytes, again);
    }
    // A double quote: the text form refused by the writer, naming it.
    const std::string quoted = WriteError(*row.make(ebs_String("say \"x\"")), esm_IO_ASCII);
    EXPECT_NE(std::string::npos, quoted.find(row.writer)) << quoted;
    EXPECT_NE(std::string::npos, quoted.find("double quote")) << quoted;
    if (!row.binaryRefusesZero) continue;
    const std::string zeroed = WriteError(*row.make(zero), esm_IO_BINARY);
    EXPECT_NE(std::string::npos, zeroed.find(row.writer)) << zeroed;
    EXPECT_NE(std::string::npos, zeroed.find("zero byte")) << zeroed;
  }
}

// A named value stored as a bare token: the token reader keeps a zero byte
// inside it, so a damaged text form ("vfr_GS_MAX", a zero byte, "x") must
// name nothing rather than the value in front of the zero. One row per reader
// that looked the name up by its C text.
template <class Value>
std::string ReadNamed(const std::string& textA) {
  Value value{};
  try {
    esm_InMemStream in(reinterpret_cast<const uint8*>(textA.data()), static_cast<int64>(textA.size()), esm_IO_ASCII);
    in >> value;
  } catch (const ert_Error& error) {
    return error.message;
  }
  return "(no error)";
}

std::string ReadRelator(const std::string& nameA) {
  fuzz_seed::initObjectLibraries();
  evc_CompactCueRelator relator;
  std::string text = StoredBytes(relator, esm_IO_ASCII);
  const size_t at = text.find("sim map = ");
  if (at == std::string::npos) return "no sim map in " + text;
  const size_t from = at + strlen("sim map = ");
  text.replace(from, text.find_first_of(" \n", from) - from, nameA);
  try {
    esm_InMemStream in(reinterpret_cast<const uint8*>(text.data()), static_cast<int64>(text.size()), esm_IO_ASCII);
    relator.read(in);
  } catch (const ert_Error& error) {
    return error.message;
  }
  return "(no error)";
}

TEST(StoredTokens, AZeroByteInsideANamedValueNamesNothing) {
  struct Row {
    const char* name;
    std::function<std::string(const std::string&)> read;
  };
  const Row rows[] = {
      {"vfr_SIM_NORM_AVG", ReadNamed<vfr_SimNorm>},
      {"vfr_ABS_ONLY", ReadNamed<vfr_CmplVecDataType>},
      {"vfr_SUB_MEAN", ReadNamed<vfr_SimType>},
      {"vfr_GS_MAX", ReadNamed<vfr_GroupSimType>},
      {"egr_BYTE_GRAY", ReadNamed<egr_PixelType>},
      {"evc_SM_STD_FERMI_SIM", ReadRelator},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ("(no error)", row.read(std::string(row.name) + " next"));
    const std::string damaged = row.read(std::string(row.name) + std::string("\0x", 2) + " next");
    EXPECT_NE(std::string::npos, damaged.find(std::string(row.name) + "\\0x")) << damaged;
  }
}

}  // namespace
