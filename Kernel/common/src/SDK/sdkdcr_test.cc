// The carrier handle: every wrapped failure row with its whole message, the
// handle's own refusals, sharing, free and copy, image input and output,
// user data, the image tag, and the memory, file, pre-template and template
// forms.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/filesearch.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/uvbyteimage.h"
#include "Kernel/common/src/PreCue/sclprecue.h"
#include "Kernel/common/src/SDK/sdkdcr.h"
#include "Kernel/common/src/SDK/sdkinit.h"
#include "Kernel/common/src/SDK/testing/sdk_test_util.h"
#include "Kernel/common/src/VisualCue/compactcue.h"
#include "Kernel/common/src/VisualCue/idcue.h"

namespace {

using sdk_test::libraryMessageOf;
using sdk_test::messageOf;

// An entry whose class the registry will not create and whose stored form
// cannot be written: copies and writes of its carrier fail.
class Stubborn : public ebs_Object {
 public:
  const ebs_ClassId& classId() const override { return eim_classIdOf(eim_CID_Image); }
  // The copy row and the writeMemSize row both plant this entry and expect a library error, so it
  // must go on throwing rather than return the stream.
  esm_OutStream& write(esm_OutStream&) const override { throw ert_Error("Stubborn::write: refused"); }
};

// Turns a raw pointer from new into a held object, so callers do not delete it. A test may keep
// the raw pointer and go on changing the object while a carrier holds it, as the pose and light
// steps further down do.
ebs_ObjectPtr adopted(ebs_Object* objectA) {
  ebs_ObjectPtr held;
  held.adopt(objectA);
  return held;
}

// Writes straight into the carrier's set, past the handle's own methods. That is what lets a test
// place an entry of the wrong class under an id, and a second call for the same id replaces the
// first entry.
void put(vtk_DCR& dcrA, uint32 idA, ebs_Object* objectA) { dcrA.commonDCR()->set(idA) = adopted(objectA); }

// Node positions in the graph are 0 and 1 while the ids are 7 and 9, so a query that mixes up
// index and id gives a wrong answer. The coordinates are id, 2 * id and 3 * id: id 9 sits at (9,
// 18, 27), which also tells the three axes apart.
void twoNodeToolkitGraph(vtk_DCR& dcrA) {
  egp_SpatialGraph* graph = new egp_SpatialGraph();
  for (int32 id : {7, 9}) {
    // appendNode hands back a more general node type; the cast is needed to reach position and
    // relies on a spatial graph creating spatial nodes.
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(graph->appendNode());
    node.id = id;
    node.position = ets_Float3DVec(1.0f * id, 2.0f * id, 3.0f * id);
  }
  put(dcrA, epi_TOOLKIT_GRAPH, graph);
}

// Only forms a name and creates nothing. A test that writes the file has to remove it again.
std::string tempPath(const char* nameA) { return ::testing::TempDir() + "/" + nameA; }

class SdkDcrTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the tests find the library initialised in
  // whatever order or selection they run.
  static void SetUpTestSuite() { vtk_init(); }
};

// One row per wrapped operation that a carrier can make fail: the message is
// "vtk_Error ", the row's text, the library's own message (taken from the
// same failure provoked on the carrier directly) and the row's tail.
struct Row {
  const char* name;
  // Runs twice for a row that has a library function, on two separate carriers, so it must make
  // new objects on each call and not hand out one shared object.
  std::function<void(vtk_DCR&)> setup;
  std::function<void(vtk_DCR&)> call;
  // Follows "vtk_Error " directly and therefore carries its own line breaks, including the
  // "Internal Error" line that some operations add before the inner message.
  std::string head;
  std::function<void(vtk_DCR&)> library;  // null: caughtE is the library's message
  // Used only when the library function is null, which is the case where the handle's own code
  // raises the inner error. It then starts with the inner error's class name, such as
  // ert_RangeError.
  std::string caught;
  // Text after the inner message. It is empty except for readPreTemplate and putPreTemplate, whose
  // messages end in one more line break.
  std::string tail;
};

TEST_F(SdkDcrTest, WrappedFailureTexts) {
  // No test creates this file, which is what makes the read rows fail.
  const std::string missing = tempPath("sdk_dcr_missing.file");
  // The directory is not created either, so the file cannot be opened for writing.
  const std::string badDir = tempPath("sdk_no_such_dir/out.dcr");
  // Eleven characters are given and the remaining five bytes are zero, so all 16 bytes passed to
  // the readers have a defined value.
  static const uint8 garbage[16] = {'n', 'o', 't', ' ', 'a', ' ', 'b', 'l', 'o', 'c', 'k'};
  // For operations that already fail on a new, empty carrier or because of their arguments alone.
  auto none = [](vtk_DCR&) {};
  auto stubborn = [](vtk_DCR& dA) { put(dA, epi_USER1, new Stubborn()); };
  // Builds a setup step that puts an integer object where the operation expects something else.
  // The inner function captures idA by value because the parameter is gone by the time the row
  // runs.
  auto intUnder = [](uint32 idA) { return [idA](vtk_DCR& dA) { put(dA, idA, new ebs_IntObj(1)); }; };
  // The return type has to be spelled out: without it the lambda would return the carrier by
  // value, and the library call would run on a temporary copy.
  auto c = [](vtk_DCR& dA) -> epi_CommonDCR& { return *dA.commonDCR(); };
  // One output variable serves all the rows that need a float pointer or reference; its value is
  // not checked.
  float f = 0;
  uint8 buf[64];
  const std::string poseSig = "bool vtk_DCR::getPoseAngles( float* tiltPtrA, float* panPtrA, float* rollPtrA ) const";
  // The signature strings are compared character for character with the messages, so spelling and
  // spacing here must stay equal to the text the handle raises.
  const std::string matSig =
      "bool vtk_DCR::getPoseMatrix( float* xxA, float* xyA, float* xzA, float* yxA, float* yyA, float* yzA, foat* "
      "zxA, float* zyA, float* zzA ) const";
  const std::string lightSig = "bool vtk_DCR::getLightInfo( float* xA, float* yA, float* zA, float* ambientA ) const";
  // Appears twice in its row: once as the head added by the wrapper and once inside the inner
  // error, which the same method raises before wrapping it.
  const std::string imageSizeSig = "int vtk_DCR::imageSize( vtk_ImageType typeA, int* widthPtrA, int* heightPtrA ) const";
  const std::string getImageSig =
      "void vtk_DCR::getImage( vtk_ImageType typeA, int* widthPtrA, int* heightPtrA, void* bufferPtrA, int "
      "bufferSizeA ) const";
  // The row using this asks for 70000 x 70000 = 4,900,000,000 pixels. That is above 4,294,967,295,
  // so a 32-bit product would wrap to 605,032,704 and look like a smaller frame. The source buffer
  // has 64 bytes, so the refusal must come before any pixel is copied.
  const std::string putImageSig =
      "void vtk_DCR::putImage( const void* bufferPtrA, uint32 widthA, uint32 heightA, vtk_ImageType typeA )";
  const std::string putGrayImageSig = "uint8* vtk_DCR::putGrayImage( uint32 widthA, uint32 heightA )";
  // A row with a library function takes the inner text from the library at run time, so a reworded
  // library message does not break it; a row with null spells the text out. The node index rows
  // use the two-node graph, whose valid range is [0, 1]: 2 is the first index past the end and -1
  // the first below it.
  const Row rows[] = {
      {"copy", stubborn, [](vtk_DCR& dA) { vtk_DCR t; t.copy(dA); },
       "ebs_Object& vtk_DCR::copy( const ebs_Object& objectA ):\n",
       [&](vtk_DCR& dA) { epi_CommonDCR t; t.copy(c(dA)); }, "", ""},
      {"writeMemSize", stubborn, [](vtk_DCR& dA) { dA.writeMemSize(); }, "uint32 vtk_DCR::writeMemSize() const:\n",
       [&](vtk_DCR& dA) { c(dA).memSize(); }, "", ""},
      {"write memory", none, [&](vtk_DCR& dA) { dA.write(buf, 4); },
       "int32 vtk_DCR::write( void* bufferPtrA, int32 bufferSizeA ) const:\n",
       [&](vtk_DCR& dA) { c(dA).writeToMem(buf, 4); }, "", ""},
      {"read memory", none, [&](vtk_DCR& dA) { dA.read(garbage, 16); },
       "int32 vtk_DCR::read( const void* bufferPtrA, int32 bufferSizeA ):\n",
       [&](vtk_DCR& dA) { c(dA).readFromMem(garbage, 16); }, "", ""},
      {"read file", none, [&](vtk_DCR& dA) { dA.read(missing.c_str()); }, "void vtk_DCR::read( const char* fileA ):\n",
       [&](vtk_DCR& dA) { c(dA).load(missing.c_str()); }, "", ""},
      {"write file", none, [&](vtk_DCR& dA) { dA.write(badDir.c_str()); },
       "void vtk_DCR::write( const char* fileA ) const:\n",
       [&](vtk_DCR& dA) { c(dA).save(badDir.c_str(), esm_IO_OLD_BINARY1); }, "", ""},
      {"readPreTemplate", none, [&](vtk_DCR& dA) { dA.readPreTemplate(missing.c_str()); },
       "void vtk_DCR::readPreTemplate( const char* fileA ):\n",
       [&](vtk_DCR&) { ebs_ObjectRef().load(missing.c_str()); }, "", "\n"},
      {"putPreTemplate", none, [&](vtk_DCR& dA) { dA.putPreTemplate(garbage, 16); },
       "void vtk_DCR::putPreTemplate( const void* bufferPtrA, unsigned int bufferSizeA ):\n",
       [&](vtk_DCR&) {
         // Reads the same 16 bytes in the old binary mode directly through the library, to obtain
         // the message that putPreTemplate is expected to wrap.
         esm_InMemStream in(garbage, 16, esm_IO_OLD_BINARY1);
         ebs_ObjectRef().read(in);
       },
       "", "\n"},
      {"preTemplateSize", intUnder(epi_PRE_CUE), [](vtk_DCR& dA) { dA.preTemplateSize(); },
       "uint32 vtk_DCR::preTemplateSize() const:\nInternal Error\n",
       [&](vtk_DCR& dA) { c(dA).preCue(epi_PRE_CUE); }, "", ""},
      {"getPreTemplate", intUnder(epi_PRE_CUE), [&](vtk_DCR& dA) { dA.getPreTemplate(buf, 64); },
       "uint32 vtk_DCR::getPreTemplate( void* bufferPtrA, uint32 bufferSizeA ) const:\nInternal Error\n",
       [&](vtk_DCR& dA) { c(dA).preCue(epi_PRE_CUE); }, "", ""},
      {"templateSize", intUnder(epi_MAIN_VISUAL_CUE), [](vtk_DCR& dA) { dA.templateSize(); },
       "uint32 vtk_DCR::templateSize() const:\nInternal Error\n", nullptr,
       "ert_Error uint32 vtk_DCR::templateSize() const:\ndata carrier contains no valid cue (ebs_IntObj)", ""},
      {"getTemplate", intUnder(epi_MAIN_VISUAL_CUE), [&](vtk_DCR& dA) { dA.getTemplate(buf, 64); },
       "uint32 vtk_DCR::getTemplate( void* bufferPtrA, uint32 bufferSizeA ) const:\nInternal Error\n", nullptr,
       "ert_Error uint32 vtk_DCR::getTemplate( void* bufferPtrA, uint32 bufferSizeA ) const:\ndata carrier contains "
       "no valid cue (ebs_IntObj)",
       ""},
      {"imageNr", none, [](vtk_DCR& dA) { dA.imageNr(); }, "int32 vtk_DCR::imageNr() const:\n",
       [&](vtk_DCR& dA) { c(dA).imageNr(); }, "", ""},
      {"imageID", none, [](vtk_DCR& dA) { dA.imageID(); }, "int32 vtk_DCR::imageID() const:\n",
       [&](vtk_DCR& dA) { c(dA).imageID(); }, "", ""},
      {"trackID", none, [](vtk_DCR& dA) { dA.trackID(); }, "int32 vtk_DCR::trackID() const:\n",
       [&](vtk_DCR& dA) { c(dA).trackID(); }, "", ""},
      {"acquisitionTime", none, [](vtk_DCR& dA) { dA.acquisitionTime(); },
       "double vtk_DCR::acquisitionTime() const:\n", [&](vtk_DCR& dA) { c(dA).acquisitionTime(); }, "", ""},
      {"getImageTag", none, [&](vtk_DCR& dA) { dA.getImageTag(reinterpret_cast<char*>(buf), 8); },
       "void vtk_DCR::getImageTag( char* stringBufA, int32 bufLengthA ) const:\n",
       [&](vtk_DCR& dA) { c(dA).imageTag(); }, "", ""},
      {"putUserData", none, [](vtk_DCR& dA) { dA.putUserData(nullptr, 5); },
       "void vtk_DCR::putUserData( const void* bufferPtrA, uint32 bufferSizeA ):\n", nullptr,
       "ert_Error void vtk_DCR::putUserData( const void* bufferPtrA, uint32 bufferSizeA ):\nbufferPtrA is NULL", ""},
      {"getUserData", [&](vtk_DCR& dA) { dA.putUserData(garbage, 4); },
       [](vtk_DCR& dA) { dA.getUserData(nullptr, 5); },
       "uint32 vtk_DCR::getUserData( void* bufferPtrA, uint32 bufferSizeA ):\n", nullptr,
       "ert_Error uint32 vtk_DCR::getUserData( void* bufferPtrA, uint32 bufferSizeA ):\nbufferPtrA is NULL", ""},
      {"putImage", none, [&](vtk_DCR& dA) { dA.putImage(buf, 70000, 70000, vtk_GRAY_BYTE); }, putImageSig + ":\n",
       nullptr, "ert_RangeError " + putImageSig + ":\nan image of 70000 x 70000 pixels is too large", ""},
      {"putGrayImage", none, [&](vtk_DCR& dA) { dA.putGrayImage(70000, 70000); }, putGrayImageSig + ":\n", nullptr,
       "ert_RangeError " + putGrayImageSig + ":\nan image of 70000 x 70000 pixels is too large", ""},
      {"readImage", none, [&](vtk_DCR& dA) { dA.readImage(missing.c_str()); },
       "void vtk_DCR::readImage( const char* fileA ):\n",
       [&](vtk_DCR&) { eim_RGBByteImage().load(ebs_findFile(missing.c_str(), "ORN_PATH", 4, nullptr).cStr()); }, "",
       ""},
      {"readGrayByteImage", none, [&](vtk_DCR& dA) { dA.readGrayByteImage(missing.c_str()); },
       "void vtk_DCR::readGrayByteImage( const char* fileA ):\n",
       [&](vtk_DCR&) { eim_ByteImage().load(ebs_findFile(missing.c_str(), "ORN_PATH", 4, nullptr).cStr()); }, "",
       ""},
      // Result queries.
      {"confidence", none, [](vtk_DCR& dA) { dA.confidence(); }, "float vtk_DCR::confidence() const:\n",
       [&](vtk_DCR& dA) { c(dA).confidence(); }, "", ""},
      {"classConfidence", intUnder(epi_CLASS_INFO), [](vtk_DCR& dA) { dA.classConfidence(3); },
       "float vtk_DCR::classConfidence( epi_ObjectClassId classTypeA ) const:\n",
       [&](vtk_DCR& dA) { c(dA).classConfidence(3); }, "", ""},
      {"numberOfNodes", intUnder(epi_TOOLKIT_GRAPH), [](vtk_DCR& dA) { dA.numberOfNodes(); },
       "int32 vtk_DCR::numberOfNodes() const:\n", [&](vtk_DCR& dA) { c(dA).graph(epi_TOOLKIT_GRAPH); }, "", ""},
      {"nodeID", twoNodeToolkitGraph, [](vtk_DCR& dA) { dA.nodeID(2); },
       "int32 vtk_DCR::nodeID( int32 indexA ) const:\n", nullptr,
       "ert_RangeError int32 vtk_DCR::nodeID( int32 indexA ) const:\nindexA = 2 is out of range [0, 1]", ""},
      {"nodeXPosition", twoNodeToolkitGraph, [](vtk_DCR& dA) { dA.nodeXPosition(-1); },
       "float vtk_DCR::nodeXPosition( int32 indexA ) const:\n", nullptr,
       "ert_RangeError float vtk_DCR::nodeXPosition( int32 indexA ) const:\nindexA = -1 is out of range [0, 1]", ""},
      {"nodeYPosition", twoNodeToolkitGraph, [](vtk_DCR& dA) { dA.nodeYPosition(2); },
       "float vtk_DCR::nodeYPosition( int32 indexA ) const:\n", nullptr,
       "ert_RangeError float vtk_DCR::nodeYPosition( int32 indexA ) const:\nindexA = 2 is out of range [0, 1]", ""},
      {"nodeZPosition", twoNodeToolkitGraph, [](vtk_DCR& dA) { dA.nodeZPosition(9); },
       "float vtk_DCR::nodeZPosition( int32 indexA ) const:\n", nullptr,
       "ert_RangeError float vtk_DCR::nodeZPosition( int32 indexA ) const:\nindexA = 9 is out of range [0, 1]", ""},
      {"getNodePosition", intUnder(epi_TOOLKIT_GRAPH), [&](vtk_DCR& dA) { dA.getNodePosition(0, &f, &f, &f); },
       "bool vtk_DCR::getNodePosition( int32 nodeIdA, float* xPtrA, float* yPtrA, float* zPtrA ) const:\n",
       [&](vtk_DCR& dA) { c(dA).spatialGraph(epi_TOOLKIT_GRAPH); }, "", ""},
      {"getPoseAngles", intUnder(epi_POSE_INFO), [&](vtk_DCR& dA) { dA.getPoseAngles(&f, &f, &f); },
       poseSig + ":\nInternal Error\n",
       [&](vtk_DCR& dA) {
         ebs_FloatArr a;
         // Assigning an object that is not a float array raises the conversion error, which is the
         // inner message expected from getPoseAngles.
         a = *c(dA).objectPtr(epi_POSE_INFO);
       },
       "", ""},
      {"getPoseMatrix", intUnder(epi_MAIN_SPATIAL_GRAPH),
       [&](vtk_DCR& dA) { dA.getPoseMatrix(&f, &f, &f, &f, &f, &f, &f, &f, &f); }, matSig + ":\nInternal Error\n",
       [&](vtk_DCR& dA) { c(dA).spatialGraph(epi_MAIN_SPATIAL_GRAPH); }, "", ""},
      {"boundingBox", intUnder(epi_TOOLKIT_BOUNDING_BOX), [&](vtk_DCR& dA) { dA.boundingBox(f, f, f, f); },
       "void vtk_DCR::boundingBox( float& xMinA, float& yMinA, float& xMaxA, float& yMaxA ) const:\n",
       [&](vtk_DCR& dA) { c(dA).boundingBox(); }, "", ""},
      {"getBoundingBox", intUnder(epi_TOOLKIT_BOUNDING_BOX),
       [&](vtk_DCR& dA) { dA.getBoundingBox(&f, &f, &f, &f); },
       "void vtk_DCR::getBoundingBox( float* xMinPtrA, float* yMinPtrA, float* xMaxPtrA, float* yMaxPtrA ) const:\n",
       [&](vtk_DCR& dA) { c(dA).boundingBox(); }, "", ""},
      {"getLightInfo", intUnder(epi_LIGHT_INFO), [&](vtk_DCR& dA) { dA.getLightInfo(&f, &f, &f, &f); },
       lightSig + ":\nInternal Error\n",
       [&](vtk_DCR& dA) {
         ebs_FloatArr a;
         // The same conversion failure as for the pose entry, here for the integer stored under
         // the light id.
         a = *c(dA).objectPtr(epi_LIGHT_INFO);
       },
       "", ""},
      {"getGrayByteImage", [&](vtk_DCR& dA) { dA.putImage(buf, 2, 2, vtk_GRAY_BYTE); },
       [](vtk_DCR& dA) { dA.getGrayByteImage(nullptr, 4); },
       "uint32 vtk_DCR::getGrayByteImage( void* bufferPtrA, uint32 bufferSizeA ):\n", nullptr,
       "ert_Error uint32 vtk_DCR::getGrayByteImage( void* bufferPtrA, uint32 bufferSizeA ):\nbufferPtrA is NULL", ""},
      {"imageSize", intUnder(epi_MAIN_BYTE_IMAGE), [](vtk_DCR& dA) { dA.imageSize(vtk_GRAY_BYTE, nullptr, nullptr); },
       imageSizeSig + ":\nInternal Error\n", nullptr,
       "ert_Error " + imageSizeSig + ":\ndata carrier contains invalid image (ebs_IntObj)", ""},
      {"getImage", [&](vtk_DCR& dA) { dA.putImage(buf, 2, 2, vtk_GRAY_BYTE); },
       [](vtk_DCR& dA) { dA.getImage(vtk_GRAY_BYTE, nullptr, nullptr, nullptr, 4); },
       getImageSig + ":\nInternal Error\n", nullptr, "ert_Error " + getImageSig + ":\nbufferPtrA is NULL", ""},
  };
  for (const Row& row : rows) {
    // Names the row in any failure report, since all rows share the same few check lines.
    SCOPED_TRACE(row.name);
    std::string caught = row.caught;
    // The library's failure is provoked on a carrier of its own, so whatever the failing call
    // leaves behind cannot influence the handle under test.
    if (row.library) {
      vtk_DCR plain;
      row.setup(plain);
      caught = libraryMessageOf([&] { row.library(plain); });
      // The text "(no error)" means the library call succeeded. Without this check the row would
      // go on to compare against that text as if it were a real message. A failure here ends the
      // whole test, so later rows do not run.
      ASSERT_NE("(no error)", caught);
    }
    vtk_DCR dcr;
    row.setup(dcr);
    // For the nodeID row this gives "vtk_Error int32 vtk_DCR::nodeID( int32 indexA ) const:", a
    // line break, then "ert_RangeError" with the same signature and "indexA = 2 is out of range
    // [0, 1]".
    EXPECT_EQ("vtk_Error " + row.head + caught + row.tail, messageOf([&] { row.call(dcr); }));
  }
}

// These messages carry a single "vtk_Error" and no nested error class name: a refusal that is
// already a vtk_Error is not wrapped a second time.
TEST_F(SdkDcrTest, OwnRefusalsPassUnwrapped) {
  const std::string getImageSig =
      "void vtk_DCR::getImage( vtk_ImageType typeA, int* widthPtrA, int* heightPtrA, void* bufferPtrA, int "
      "bufferSizeA ) const";
  const std::string imageSizeSig = "int vtk_DCR::imageSize( vtk_ImageType typeA, int* widthPtrA, int* heightPtrA ) const";
  vtk_DCR fresh;
  float f = 0;
  uint8 buf[64];
  // The imageWidth, imageHeight and getGrayByteImage rows expect one shared text, the one naming
  // imageWidth. In the setFaceCoordinates row the right eye has x = 3e10 and the mouth y = 6e10;
  // one huge coordinate is enough to drop a position, so only the left eye is left and the minimum
  // of two is missed.
  const struct {
    std::function<void()> call;
    std::string message;
  } rows[] = {
      {[&] { fresh.getPreTemplate(buf, 64); },
       "uint32 vtk_DCR::getPreTemplate( void* bufferPtrA, uint32 bufferSizeA ) const:\nNo pre-template available."},
      {[&] { fresh.templateSize(); }, "uint32 vtk_DCR::templateSize() const:\nNo template available."},
      {[&] { fresh.getTemplate(buf, 64); },
       "uint32 vtk_DCR::getTemplate( void* bufferPtrA, uint32 bufferSizeA ) const:\nNo template available."},
      {[&] { fresh.nodeID(0); }, "int32 vtk_DCR::nodeID( int32 indexA ) const: no node ID information available"},
      {[&] { fresh.nodeXPosition(0); },
       "float vtk_DCR::nodeXPosition( int32 indexA ) const: no position information available"},
      {[&] { fresh.nodeYPosition(0); },
       "float vtk_DCR::nodeYPosition( int32 indexA ) const: no position information available"},
      {[&] { fresh.nodeZPosition(0); },
       "float vtk_DCR::nodeZPosition( int32 indexA ) const: no position information available"},
      {[&] { fresh.boundingBox(f, f, f, f); },
       "void vtk_DCR::boundingBox( float& xMinA, float& yMinA, float& xMaxA, float& yMaxA ) const:\nNo bounding box "
       "information available in data carrier."},
      {[&] { fresh.getBoundingBox(&f, &f, &f, &f); },
       "void vtk_DCR::getBoundingBox( float* xMinPtrA, float* yMinPtrA, float* xMaxPtrA, float* yMaxPtrA ) const:\nNo "
       "bounding box information available in data carrier."},
      {[&] { fresh.age(); }, "float vtk_DCR::age() const:\nData Carrier does not contain an age value.\n"},
      {[&] { fresh.imageWidth(); }, "int32 vtk_DCR::imageWidth() const: data carrier does not contain proper image"},
      {[&] { fresh.imageHeight(); }, "int32 vtk_DCR::imageWidth() const: data carrier does not contain proper image"},
      {[&] { fresh.getGrayByteImage(buf, 64); },
       "int32 vtk_DCR::imageWidth() const: data carrier does not contain proper image"},
      {[&] { fresh.getImage(vtk_GRAY_BYTE, nullptr, nullptr, buf, 64); },
       getImageSig + ":\ndata carrier contains no image or pretemplate"},
      {[&] { fresh.imageSize(vtk_GRAY_BYTE, nullptr, nullptr); },
       imageSizeSig + ":\ndata carrier contains no image or pretemplate"},
      {[&] { fresh.setFaceCoordinates(1, 2, 3e10f, 4, 5, 6e10f); },
       "void vtk_DCR::setFaceCoordinates( float xEyeLftA, float yEyeLftA,  float xEyeRgtA, float yEyeRgtA, float "
       "xMouthCtrA, float yMouthCtrA ):\nToo few face coordinates. At least two positions on the face must be "
       "specified."},
  };
  // All rows run on the same handle, and the checks after the loop still treat it as fresh, so a
  // refused call must not leave an entry behind.
  for (const auto& row : rows) EXPECT_EQ("vtk_Error " + row.message, messageOf(row.call));

  // Answers without raising on a fresh handle; outputs untouched.
  float x = -7;
  EXPECT_FALSE(fresh.approved());
  EXPECT_EQ(0, fresh.numberOfNodes());
  EXPECT_FALSE(fresh.getNodePosition(0, &x, &x, &x));
  EXPECT_FALSE(fresh.getPoseAngles(&x, &x, &x));
  // Also shows that the refused setFaceCoordinates call above left no spatial graph from which a
  // pose could be answered.
  EXPECT_FALSE(fresh.getPoseMatrix(&x, &x, &x, &x, &x, &x, &x, &x, &x));
  EXPECT_FALSE(fresh.getLightInfo(&x, &x, &x, &x));
  // A missing class entry is answered with -1, whereas an entry of the wrong class raises, as the
  // classConfidence row of the first test expects.
  EXPECT_EQ(-1.0f, fresh.classConfidence(1));
  // The same variable was passed for every output of the four queries above, so one comparison
  // covers them all.
  EXPECT_EQ(-7, x);
  EXPECT_EQ(0u, fresh.userDataSize());
  EXPECT_EQ(0u, fresh.preTemplateSize());

  vtk_DCR aged;
  // An age stored as an integer is refused and not converted, with a different text from the one
  // for a missing age.
  put(aged, epi_AGE, new ebs_IntObj(40));
  EXPECT_EQ("vtk_Error float vtk_DCR::age() const:\nInvalid age object in data carrier.\n",
            messageOf([&] { aged.age(); }));
  // Replaces the integer under the same id, so the next call sees a valid age.
  put(aged, epi_AGE, new ebs_FloatObj(40.5f));
  EXPECT_EQ(40.5f, aged.age());
  // Not a byte image: its width and height are answered, its pixels are
  // not copied as bytes; an object that is no image has neither.
  put(aged, epi_MAIN_BYTE_IMAGE, new eim_UVByteImage(2, 3));
  EXPECT_EQ(2, aged.imageWidth());
  EXPECT_EQ(3, aged.imageHeight());
  // Six bytes would be enough for 2 x 3 gray pixels, so the refusal below is about the kind of
  // image and not about the buffer size.
  uint8 bytes[6] = {};
  EXPECT_EQ("vtk_Error int32 vtk_DCR::imageWidth() const: data carrier does not contain proper image",
            messageOf([&] { aged.getGrayByteImage(bytes, sizeof bytes); }));
  put(aged, epi_MAIN_BYTE_IMAGE, new ebs_IntObj(4));
  EXPECT_EQ("vtk_Error int32 vtk_DCR::imageWidth() const: data carrier does not contain proper image",
            messageOf([&] { aged.imageHeight(); }));
}

TEST_F(SdkDcrTest, PutImageAndGetImage) {
  vtk_DCR dcr;
  const uint8 rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 0, 0, 0,
                       1,   2, 3, 4, 5,   6, 7, 8, 9,   10,  11,  12,  13,  14,  15,  16, 17, 18};
  // The 36 bytes serve as 4 x 3 colour pixels here and later as two gray frames of 6 x 2, one
  // starting at byte 0 and the other at byte 12.
  dcr.putImage(rgb, 4, 3, vtk_RGB_BYTE);
  EXPECT_TRUE(dcr.approved());
  int w = 0, h = 0;
  // 4 * 3 pixels of three bytes give 36.
  EXPECT_EQ(36, dcr.imageSize(vtk_RGB_BYTE, &w, &h));
  EXPECT_EQ(4, w);
  EXPECT_EQ(3, h);
  // Type 7 delivers the sizes before it is refused.
  w = h = 0;
  EXPECT_EQ("vtk_Error int vtk_DCR::imageSize( vtk_ImageType typeA, int* widthPtrA, int* heightPtrA ) const:\n"
            "Invalid typeA (7). Use vtk_GRAY_BYTE or vtk_RGB_BYTE",
            messageOf([&] { dcr.imageSize(static_cast<vtk_ImageType>(7), &w, &h); }));
  EXPECT_EQ(4, w);
  EXPECT_EQ(3, h);
  uint8 out[36];
  // Values no image can have, to show whether the refused call below writes the sizes.
  w = h = -1;
  EXPECT_EQ("vtk_Error void vtk_DCR::getImage( vtk_ImageType typeA, int* widthPtrA, int* heightPtrA, void* "
            "bufferPtrA, int bufferSizeA ) const:\nBuffer size (35) too small. 36 bytes required.\n",
            messageOf([&] { dcr.getImage(vtk_RGB_BYTE, &w, &h, out, 35); }));
  // Unlike imageSize with a bad type, getImage with too small a buffer leaves the size outputs
  // alone.
  EXPECT_EQ(-1, w);
  EXPECT_EQ(-1, h);
  dcr.getImage(vtk_RGB_BYTE, &w, &h, out, 36);
  EXPECT_EQ(4, w);
  EXPECT_EQ(3, h);
  // White, black and gray survive the round trip exactly.
  EXPECT_EQ(0, memcmp(rgb + 9, out + 9, 9));

  // Gray after colour: the chroma plane goes, RGB output replicates gray.
  dcr.putImage(rgb, 6, 2, vtk_GRAY_BYTE);
  // A chroma plane left over from the colour frame would be combined with the new gray pixels, so
  // the gray path has to remove it.
  EXPECT_EQ(nullptr, dcr.commonDCR()->heldObject(epi_MAIN_UV_IMAGE));
  uint8 gray[36];
  dcr.getImage(vtk_RGB_BYTE, &w, &h, gray, 36);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(rgb[i], gray[3 * i]);
    EXPECT_EQ(rgb[i], gray[3 * i + 2]);
  }
  EXPECT_EQ(6, dcr.imageWidth());
  EXPECT_EQ(2, dcr.imageHeight());
  uint8 small[5];
  // A short buffer is not an error for this method: it copies the first 5 of 12 bytes and returns
  // 5, while getImage refuses in the same situation.
  EXPECT_EQ(5u, dcr.getGrayByteImage(small, 5));
  EXPECT_EQ(0, memcmp(rgb, small, 5));

  // The same byte image is reused for the next frame of equal size.
  const uint8* pixels = static_cast<const eim_ByteImage*>(dcr.commonDCR()->objectPtr(epi_MAIN_BYTE_IMAGE))->data;
  dcr.putImage(rgb + 12, 6, 2, vtk_GRAY_BYTE);
  const eim_ByteImage* again = static_cast<const eim_ByteImage*>(dcr.commonDCR()->objectPtr(epi_MAIN_BYTE_IMAGE));
  // The address is compared as well as the content: the second frame must land in the block
  // already allocated.
  EXPECT_EQ(pixels, again->data);
  EXPECT_EQ(0, memcmp(rgb + 12, again->data, 12));

  // An invalid type still clears the per-object entries; the image stays.
  dcr.setFaceCoordinates(10, 20, 30, 20, 1, 2e10f);
  put(dcr, epi_POSE_INFO, new ebs_FloatArr());
  // Together with the face coordinates and the pose array this gives the refused call below three
  // kinds of per-object entry to remove.
  put(dcr, epi_PRE_CUE, new vpt_SclPreCue());
  EXPECT_EQ("vtk_Error void vtk_DCR::putImage( const void* bufferPtrA, uint32 widthA, uint32 heightA, vtk_ImageType "
            "typeA ):\ninvalid type value '3'",
            messageOf([&] { dcr.putImage(rgb, 1, 1, static_cast<vtk_ImageType>(3)); }));
  // The entries are gone although the call raised, so the clearing must happen before the type is
  // checked.
  for (uint32 id : {epi_MAIN_SPATIAL_GRAPH, epi_POSE_INFO, epi_PRE_CUE}) {
    EXPECT_EQ(nullptr, dcr.commonDCR()->heldObject(id));
  }
  EXPECT_EQ(6, dcr.imageWidth());

  // An empty frame stores an empty image, buffer or not.
  dcr.putImage(nullptr, 0, 5, vtk_GRAY_BYTE);
  EXPECT_EQ(0, dcr.imageWidth());

  // A gray frame written in place makes the carrier putImage makes: after
  // colour and per-object entries, and again at the same size.
  vtk_DCR inPlace;
  // The second pass starts from the gray image that the first one left, and the colour frame in
  // between changes the size from 6 x 2 to 4 x 3 and back.
  for (const uint8* frame : {rgb, rgb + 12}) {
    // This and the next two calls leave a chroma plane, a spatial graph and a cleared approval
    // flag, so that the checks below fail if putGrayImage misses one of them.
    inPlace.putImage(rgb, 4, 3, vtk_RGB_BYTE);
    inPlace.setFaceCoordinates(10, 20, 30, 20, 1, 2e10f);
    inPlace.approved(false);
    uint8* into = inPlace.putGrayImage(6, 2);
    // Stops the test before memcpy would write through a null pointer.
    ASSERT_NE(nullptr, into);
    // The pixels have to be written before the carrier is used. putGrayImage has by then already
    // set the size and the approval.
    memcpy(into, frame, 12);
    // The ordinary putImage of the same frame serves as the reference for the comparison below.
    dcr.putImage(frame, 6, 2, vtk_GRAY_BYTE);
    EXPECT_TRUE(inPlace.approved());
    EXPECT_EQ(nullptr, inPlace.commonDCR()->heldObject(epi_MAIN_UV_IMAGE));
    EXPECT_EQ(nullptr, inPlace.commonDCR()->heldObject(epi_MAIN_SPATIAL_GRAPH));
    uint8 a[12], b[12];
    EXPECT_EQ(12u, inPlace.getGrayByteImage(a, 12));
    EXPECT_EQ(12u, dcr.getGrayByteImage(b, 12));
    EXPECT_EQ(0, memcmp(a, b, 12));
    EXPECT_EQ(0, memcmp(a, frame, 12));
    EXPECT_EQ(6, inPlace.imageWidth());
    EXPECT_EQ(2, inPlace.imageHeight());
  }
  // With no pixels there is nothing to write to, hence null, yet an empty image replaces the
  // previous one, as the width of 0 shows.
  EXPECT_EQ(nullptr, inPlace.putGrayImage(0, 5));
  EXPECT_EQ(0, inPlace.imageWidth());

  // A frame read from one of the carrier's own planes (the block
  // putGrayImage handed out, or the chroma plane that a gray frame removes).
  struct OwnPlane {
    // Chooses the source plane: the interleaved chroma plane when true, the gray block when false.
    bool chroma;
    // Distance in bytes from the start of that plane to the first pixel of the new frame.
    int32 offset;
    uint32 width, height;
  };
  // The first two rows read bytes 1 to 10 and 2 to 7 of the 12-byte gray block, so source and
  // destination may overlap or the block may be replaced while it is still the source. The third
  // reads 12 bytes from a chroma plane that the same call removes.
  for (const OwnPlane& row : {OwnPlane{false, 1, 5, 2}, OwnPlane{false, 2, 2, 3}, OwnPlane{true, 0, 6, 2}}) {
    SCOPED_TRACE(testing::Message() << (row.chroma ? "chroma" : "gray") << " +" << row.offset << " as "
                                    << row.width << "x" << row.height);
    uint8* own = inPlace.putGrayImage(6, 2);
    // Gives 200, 197 and so on down to 167. All values differ, so a shifted or partly overwritten
    // copy shows up.
    for (int i = 0; i < 12; ++i) own[i] = static_cast<uint8>(200 - 3 * i);
    if (row.chroma) {
      inPlace.putImage(rgb, 4, 3, vtk_RGB_BYTE);
      // The colour frame has replaced the gray image, so the earlier pointer is no longer used;
      // the source is now the chroma plane, seen as plain bytes from its first u value.
      own = &static_cast<eim_UVByteImage*>(inPlace.commonDCR()->objectPtr(epi_MAIN_UV_IMAGE))->data[0].u;
    }
    // The expected pixels are saved first, because after putImage the memory behind own may hold
    // other data or no longer exist.
    std::vector<uint8> expected(own + row.offset, own + row.offset + row.width * row.height);
    inPlace.putImage(own + row.offset, row.width, row.height, vtk_GRAY_BYTE);
    std::vector<uint8> back(expected.size());
    EXPECT_EQ(back.size(), inPlace.getGrayByteImage(back.data(), static_cast<uint32>(back.size())));
    EXPECT_EQ(expected, back);
  }
  // Read back into its own plane, one pixel on.
  uint8* own = inPlace.putGrayImage(6, 2);
  for (int i = 0; i < 12; ++i) own[i] = static_cast<uint8>(10 * i);
  // Source bytes 0 to 10 and destination bytes 1 to 11 overlap. A plain ascending byte loop would
  // spread the first value over the whole row; a correct copy leaves own[5] = 40, the old value of
  // own[4].
  EXPECT_EQ(11u, inPlace.getGrayByteImage(own + 1, 11));
  for (int i = 1; i < 12; ++i) EXPECT_EQ(10 * (i - 1), own[i]) << i;
}

TEST_F(SdkDcrTest, FaceCoordinatesAndPose) {
  vtk_DCR dcr;
  // The mouth's x of 2e10 drops that position even though its y of 50 is ordinary. The two eyes
  // remain, which is the minimum the method accepts.
  dcr.setFaceCoordinates(10, 20, 30, 20, 2e10f, 50);
  const egp_SpatialGraph& graph = dcr.commonDCR()->spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  // Ends the test if the count is wrong, since the lines below access nodes 0 and 1 directly.
  ASSERT_EQ(2, graph.numberOfNodes());
  EXPECT_EQ(0, graph.node(0).id);
  EXPECT_EQ(1, graph.node(1).id);
  EXPECT_EQ(30.0f, graph.node(1).position.x);
  float tilt = 9, pan = 9, roll = 9;
  // Identity principal matrix: all angles 0.
  EXPECT_TRUE(dcr.getPoseAngles(&tilt, &pan, &roll));
  // Each angle started at 9, so an output that was not written would make the sum nonzero.
  EXPECT_EQ(0.0f, tilt + pan + roll);
  float xx = 0;
  // Outputs the caller does not want may be null; only the first matrix element is asked for here.
  EXPECT_TRUE(dcr.getPoseMatrix(&xx, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(1.0f, xx);
  // A pose entry of two values answers false even beside the graph.
  ebs_FloatArr* two = new ebs_FloatArr();
  two->pushBack(1.0f);
  two->pushBack(2.0f);
  put(dcr, epi_POSE_INFO, two);
  // The same call succeeded from the graph a few lines above. Once a pose entry exists it decides
  // the answer, and the graph is not used as a fallback.
  EXPECT_FALSE(dcr.getPoseAngles(&tilt, &pan, &roll));
  // The carrier holds this very array, so adding the third value through the raw pointer completes
  // the stored entry without another put.
  two->pushBack(3.0f);
  EXPECT_TRUE(dcr.getPoseAngles(&tilt, &pan, nullptr));
  EXPECT_EQ(2.0f, pan);
  ebs_FloatArr* light = new ebs_FloatArr();
  for (float v : {1.0f, 2.0f, 3.0f}) light->pushBack(v);
  put(dcr, epi_LIGHT_INFO, light);
  float ambient = 0;
  // A light entry that is too short raises, while a pose entry that is too short merely answers
  // false.
  EXPECT_EQ("vtk_Error bool vtk_DCR::getLightInfo( float* xA, float* yA, float* zA, float* ambientA ) const:\n"
            "Light info is invalid\n",
            messageOf([&] { dcr.getLightInfo(nullptr, nullptr, nullptr, &ambient); }));
  light->pushBack(4.0f);
  EXPECT_TRUE(dcr.getLightInfo(nullptr, nullptr, nullptr, &ambient));
  // The first three values are x, y and z, and the fourth is the ambient value.
  EXPECT_EQ(4.0f, ambient);

  // Node queries on the toolkit graph; the first of two equal ids answers.
  twoNodeToolkitGraph(dcr);
  // Appends to the graph already in the carrier. The new node shares id 9 with the node at
  // position 1 but is not given that node's coordinates.
  egp_SpatialNode& dup = static_cast<egp_SpatialNode&>(dcr.commonDCR()->spatialGraph(epi_TOOLKIT_GRAPH).appendNode());
  dup.id = 9;
  EXPECT_EQ(3, dcr.numberOfNodes());
  EXPECT_EQ(9, dcr.nodeID(1));
  // Position 1 holds id 9, whose y is 2 * 9 = 18.
  EXPECT_EQ(18.0f, dcr.nodeYPosition(1));
  float x = 0, y = 0;
  // Searches by id, not by position: id 9 is found although the graph has only three nodes.
  EXPECT_TRUE(dcr.getNodePosition(9, &x, &y, nullptr));
  EXPECT_EQ(9.0f, x);
  EXPECT_FALSE(dcr.getNodePosition(8, &x, &y, nullptr));
}

TEST_F(SdkDcrTest, SharingFreeAndCopy) {
  vtk_DCR a;
  vtk_DCR b;
  // The assignment comes before the frame on purpose: an image put through a later must still
  // appear in b, which shows that the set is shared and not copied.
  b = a;
  uint8 frame[4] = {1, 2, 3, 4};
  a.putImage(frame, 2, 2, vtk_GRAY_BYTE);
  EXPECT_EQ(2, b.imageWidth());
  EXPECT_FALSE(b.approved());  // the status word is each handle's own
  vtk_DCR c(*a.commonDCR());
  vtk_DCR d(a);
  EXPECT_EQ(&c.commonDCR()->objectSet(), &a.commonDCR()->objectSet());
  EXPECT_EQ(&d.commonDCR()->objectSet(), &a.commonDCR()->objectSet());
  // The constructor copied the status word after putImage had set it, whereas b took its copy
  // before that.
  EXPECT_TRUE(d.approved());
  vtk_DCR e;
  // Has the effect of assigning the left handle to the right one, so e shares the set too.
  a >> e;
  EXPECT_EQ(&e.commonDCR()->objectSet(), &a.commonDCR()->objectSet());

  vtk_DCR deep;
  deep.copy(a);
  EXPECT_NE(&deep.commonDCR()->objectSet(), &a.commonDCR()->objectSet());
  EXPECT_EQ(2, deep.imageWidth());

  // Gives this handle a new empty set and does not empty the shared one, so b keeps its image.
  a.free();
  EXPECT_FALSE(a.approved());
  EXPECT_EQ(0, a.commonDCR()->objectSet().size());
  EXPECT_EQ(2, b.imageWidth());
  EXPECT_EQ(2, deep.imageWidth());
}

TEST_F(SdkDcrTest, ScalarEntriesUserDataAndTag) {
  vtk_DCR dcr;
  uint8 frame[1] = {0};
  dcr.putImage(frame, 1, 1, vtk_GRAY_BYTE);
  // Putting a frame does not create an image id. The message shows both levels: the handle's
  // signature first, then the carrier's own error.
  EXPECT_EQ("vtk_Error int32 vtk_DCR::imageID() const:\nert_Error int32 epi_CommonDCR::imageID() const: no image id "
            "information found",
            messageOf([&] { dcr.imageID(); }));
  dcr.imageID(1);
  EXPECT_EQ(1, dcr.imageID());
  dcr.imageNr(5);
  EXPECT_EQ(5, dcr.imageNr());
  dcr.acquisitionTime(2.5);
  EXPECT_EQ(2.5, dcr.acquisitionTime());
  dcr.confidence(0.75f);
  EXPECT_EQ(0.75f, dcr.confidence());
  dcr.approved(false);
  EXPECT_FALSE(dcr.approved());

  const uint8 data[6] = {9, 8, 7, 6, 5, 4};
  dcr.putUserData(data, 6);
  EXPECT_EQ(6u, dcr.userDataSize());
  uint8 out[6] = {0};
  // Four of the six stored bytes are copied and 4 is returned; the fifth output byte must stay 0.
  EXPECT_EQ(4u, dcr.getUserData(out, 4));
  EXPECT_EQ(0, memcmp(data, out, 4));
  EXPECT_EQ(0, out[4]);

  // Fixed-length tag copies.
  dcr.putImageTag("abcd");
  char tag[6];
  // The filler shows how far the copy writes. With length 4 the tag fills the space exactly and no
  // terminator follows; with length 6 the two spare places become NUL.
  memset(tag, 'x', sizeof(tag));
  dcr.getImageTag(tag, 4);
  EXPECT_EQ(0, memcmp("abcdxx", tag, 6));
  dcr.getImageTag(tag, 6);
  EXPECT_EQ(0, memcmp("abcd\0\0", tag, 6));
  memset(tag, 'x', sizeof(tag));
  dcr.getImageTag(tag, -3);
  EXPECT_EQ('x', tag[0]);
  // A null tag is accepted and reads back as an empty one, so both characters come out as NUL.
  dcr.putImageTag(nullptr);
  dcr.getImageTag(tag, 2);
  EXPECT_EQ(0, memcmp("\0\0", tag, 2));
}

TEST_F(SdkDcrTest, MemoryAndFileForms) {
  vtk_DCR dcr;
  uint8 frame[6] = {1, 2, 3, 4, 5, 6};
  dcr.putImage(frame, 3, 2, vtk_GRAY_BYTE);
  dcr.imageID(4);
  // Entries under the temporary image id are not part of the stored forms; the reads below check
  // that it is absent from both memory and file.
  put(dcr, epi_TEMP_IMAGE, new ebs_IntObj(3));
  std::vector<uint8> block(dcr.writeMemSize());
  // The block has exactly the size that writeMemSize announced, and writing and reading both
  // return that number of bytes.
  EXPECT_EQ(static_cast<int32>(block.size()), dcr.write(block.data(), static_cast<int32>(block.size())));
  vtk_DCR back;
  EXPECT_EQ(static_cast<int32>(block.size()), back.read(block.data(), static_cast<int32>(block.size())));
  // The approval flag travels inside the block, since a new handle starts out not approved.
  EXPECT_TRUE(back.approved());
  EXPECT_EQ(4, back.imageID());
  EXPECT_EQ(3, back.imageWidth());
  EXPECT_EQ(nullptr, back.commonDCR()->heldObject(epi_TEMP_IMAGE));

  std::string file = tempPath("sdk_dcr_test.dcr");
  dcr.write(file.c_str());
  vtk_DCR fromFile;
  fromFile.read(file.c_str());
  EXPECT_EQ(4, fromFile.imageID());
  EXPECT_EQ(nullptr, fromFile.commonDCR()->heldObject(epi_TEMP_IMAGE));
  std::remove(file.c_str());
}

TEST_F(SdkDcrTest, PreTemplateAndTemplate) {
  vpt_SclPreCue preCue;
  preCue.image.size(4, 2);
  preCue.image.fill(90);
  preCue.idE = 12;
  // Called after the image and id have been set, because the binary size compared below must
  // describe the final content.
  preCue.updateBinarySizeAndHash();
  esm_OutMemStream stored(esm_IO_OLD_BINARY1);
  preCue.write(stored);
  std::vector<uint8> bytes(static_cast<const uint8*>(stored.data()),
                           static_cast<const uint8*>(stored.data()) + stored.size());

  vtk_DCR dcr;
  dcr.putPreTemplate(bytes.data(), static_cast<unsigned>(bytes.size()));
  uint32 n = dcr.preTemplateSize();
  EXPECT_EQ(static_cast<uint32>(preCue.binarySize()), n);
  // The filler byte shows that the refused call with n - 1 bytes writes nothing at all, not even a
  // partial copy.
  std::vector<uint8> out(n, 0xee);
  EXPECT_EQ("vtk_Error uint32 vtk_DCR::getPreTemplate( void* bufferPtrA, uint32 bufferSizeA ) const:\nbufferSizeA (" +
                std::to_string(n - 1) + ") too small (" + std::to_string(n) + " bytes required)",
            messageOf([&] { dcr.getPreTemplate(out.data(), n - 1); }));
  EXPECT_EQ(0xee, out[0]);
  EXPECT_EQ(n, dcr.getPreTemplate(out.data(), n));
  // The pre-template comes back in the same bytes that were put in, although the carrier held it
  // as an object in between.
  EXPECT_EQ(bytes, out);
  // Without an image, the pre-template is the image.
  int w = 0, h = 0;
  uint8 gray[8];
  // Eight bytes are enough for 4 x 2 gray pixels, each of which was filled with 90.
  dcr.getImage(vtk_GRAY_BYTE, &w, &h, gray, 8);
  EXPECT_EQ(4, w);
  EXPECT_EQ(90, gray[7]);

  std::string file = tempPath("sdk_dcr_test.pre");
  preCue.save(file.c_str(), esm_IO_OLD_BINARY1);
  vtk_DCR fromFile;
  fromFile.readPreTemplate(file.c_str());
  EXPECT_EQ(n, fromFile.preTemplateSize());
  std::remove(file.c_str());

  // The template, also inside an id cue, stored into an unaligned buffer.
  evc_CompactCue cue;
  // The export size is counted in 32-bit words, while templateSize answers in bytes, hence the
  // factor 4 further down.
  std::vector<uint32> aligned(static_cast<size_t>(cue.exportArrSize()));
  cue.exportArr(aligned.data(), static_cast<int32>(aligned.size()));
  evc_IdCue* idCue = new evc_IdCue();
  // The id cue receives a copy, so the local cue is not handed over to an owner that would delete
  // it.
  idCue->cueE = adopted(new evc_CompactCue(cue));
  put(dcr, epi_MAIN_VISUAL_CUE, idCue);
  uint32 need = dcr.templateSize();
  EXPECT_EQ(4 * aligned.size(), need);
  // A null buffer is passed with a size one byte short: the size is checked first, so the pointer
  // plays no part in the refusal.
  EXPECT_EQ("vtk_Error uint32 vtk_DCR::getTemplate( void* bufferPtrA, uint32 bufferSizeA ) const:\nBuffer size is too "
            "small - " +
                std::to_string(need) + " bytes required.",
            messageOf([&] { dcr.getTemplate(nullptr, need - 1); }));
  // The extra byte allows the template to start at offset 1, an address that is not a multiple of
  // four.
  std::vector<uint8> raw(need + 1);
  dcr.getTemplate(raw.data() + 1, need);
  EXPECT_EQ(0, memcmp(aligned.data(), raw.data() + 1, need));
  // The image id reaches the id cue.
  dcr.imageID(33);
  EXPECT_EQ(33, idCue->idE);
}

// Stands in for the file access test and reports every path as missing, whatever the arguments.
bool neverFound(const char*, int32) { return false; }

TEST_F(SdkDcrTest, ImageFilesAlongTheSearchPath) {
  std::string dir = ::testing::TempDir();
  // A 3 x 2 binary PPM written by hand.
  std::string ppm = "P6\n3 2\n255\n";
  // Red rises from 0 to 200 in steps of 40, while green stays at 200 and blue at 10 for all six
  // pixels.
  for (int i = 0; i < 6; ++i) ppm += std::string{static_cast<char>(40 * i), static_cast<char>(200), static_cast<char>(10)};
  // Binary mode keeps the pixel bytes from being changed by line-end conversion on platforms that
  // do it.
  FILE* file = fopen((dir + "/sdk_dcr_test.ppm").c_str(), "wb");
  ASSERT_NE(nullptr, file);
  fwrite(ppm.data(), 1, ppm.size(), file);
  fclose(file);
  setenv("ORN_PATH", dir.c_str(), 1);
  // The sandbox's access test finds nothing along the path, so the bare name
  // stays unresolved; the platform's own test finds it.
  vtk_DCR dcr;
  // The access test is a setting for the whole process, so the previous one is kept and restored.
  // The checks in between are of the kind that continues after a failure, so the restore still
  // runs.
  ebs_AccessFPtr previous = ebs_setAccessTest(neverFound);
  EXPECT_NE("(no error)", messageOf([&] { dcr.readImage("sdk_dcr_test.ppm"); }));
  EXPECT_NE("(no error)", messageOf([&] { dcr.readGrayByteImage("sdk_dcr_test.ppm"); }));
  // A read that fails must not leave an image behind, not even an empty one.
  EXPECT_EQ(nullptr, dcr.commonDCR()->heldObject(epi_MAIN_BYTE_IMAGE));
  ebs_setAccessTest(previous);
  // Gives readImage a graph to remove, as putImage does with the entries of the previous frame.
  dcr.setFaceCoordinates(1, 1, 2, 2, 3, 3);
  dcr.readImage("sdk_dcr_test.ppm");
  EXPECT_TRUE(dcr.approved());
  EXPECT_EQ(nullptr, dcr.commonDCR()->heldObject(epi_MAIN_SPATIAL_GRAPH));
  EXPECT_NE(nullptr, dcr.commonDCR()->objectPtr(epi_MAIN_UV_IMAGE));
  EXPECT_EQ(3, dcr.imageWidth());
  uint8 rgb[18];
  dcr.getImage(vtk_RGB_BYTE, nullptr, nullptr, rgb, 18);
  // Green of the first pixel was written as 200. The value passes through luminance and chroma and
  // back, so a difference of up to 3 is accepted.
  EXPECT_NEAR(200, rgb[1], 3);
  // Reads the same colour file as gray, so the chroma plane from the previous read has to
  // disappear.
  dcr.readGrayByteImage("sdk_dcr_test.ppm");
  EXPECT_EQ(nullptr, dcr.commonDCR()->heldObject(epi_MAIN_UV_IMAGE));
  EXPECT_EQ(2, dcr.imageHeight());
  // The variable belongs to the process and would otherwise affect file searches in tests that run
  // later.
  unsetenv("ORN_PATH");
  std::remove((dir + "/sdk_dcr_test.ppm").c_str());
}

}  // namespace
