// Driver for the classifier cross-checks, served (testing/toolserver.h).
//   read    stdin: one stored object (binary). Prints its text form, then a
//           line "BIN " with the hex of the binary form it writes back, then
//           for a binary switch "CASE " with its answer for an empty graph
//           (or the error's first line).
//   eyedist X0 Y0 Z0 X1 Y1 Z1
//           the attributes of a carrier whose graph has nodes 0 and 1 at
//           these positions (and a node 2 at the origin); prints the bits of
//           "eye-dist".
//   attrvec V SCRIPT...
//           the attribute vector selecting "v" = V once per script, each
//           script the "map" as a boxed string; prints each component's bits.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectptr.h"
#include "Kernel/common/src/Basic/objectsset.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/Classifier/classifierlib.h"
#include "Kernel/common/src/Classifier/dcrfunctions.h"
#include "Kernel/common/src/Classifier/switches.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Operator/operatorlib.h"
#include "testing/standard_input.h"
#include "testing/toolserver.h"

namespace {

void printBits(float valueA) {
  uint32 bits;
  memcpy(&bits, &valueA, 4);
  printf("%08x\n", bits);
}

int attributes(int argc, char** argv) {
  const std::string command = argv[1];
  if (command == "eyedist" && argc == 8) {
    egp_SpatialGraph g;
    g.numberOfNodes(3);
    for (int32 i = 0; i < 2; ++i) {
      g.node(i).id = 1 - i;  // the order of the nodes does not matter
      g.node(i).position = ets_Float3DVec(strtof(argv[2 + 3 * i], nullptr), strtof(argv[3 + 3 * i], nullptr),
                                          strtof(argv[4 + 3 * i], nullptr));
    }
    g.node(2).id = 2;
    epi_CommonDCR dcr;
    dcr.set(epi_MAIN_SPATIAL_GRAPH).assign(g);
    ebs_ObjectSSet out;
    vcl_getAllAttributes(dcr, out);
    printBits(out.toFloat(ebs_String("eye-dist")));
    return 0;
  }
  if (command == "attrvec" && argc >= 3) {
    ebs_ObjectSSet attrs;
    vcl_setFloatAttribute(attrs, "v", strtof(argv[2], nullptr));
    ebs_ObjectArr selection;
    for (int i = 3; i < argc; ++i) {
      ebs_ObjectSSet s;
      s.set(ebs_String("type"), ebs_StringObj(ebs_String("v")));
      s.set(ebs_String("map"), ebs_StringObj(ebs_String(argv[i])));
      selection.pushBack(s);
    }
    const ets_FloatVec v = vcl_attrVec(attrs, selection);
    for (int32 i = 0; i < v.size(); ++i) printBits(v[i]);
    return 0;
  }
  fprintf(stderr, "usage: read | eyedist X0 Y0 Z0 X1 Y1 Z1 | attrvec V SCRIPT...\n");
  return 2;
}

int toolMain(int argc, char** argv) {
  std::string input = me_testing::readStandardInput();
  try {
    if (argc != 2 || std::string(argv[1]) != "read") return argc < 2 ? 2 : attributes(argc, argv);
    esm_InMemStream in(input.data(), static_cast<int64>(input.size()), esm_IO_BINARY);
    ebs_ObjectPtr object;
    ebs_readObject(in, object);
    esm_OutMemStream text(esm_IO_ASCII);
    object->write(text);
    fwrite(text.data(), 1, static_cast<size_t>(text.size()), stdout);
    ert_TmplArr<uint8> bytes;
    object->writeToByteArr(bytes, esm_IO_BINARY);
    printf("BIN ");
    for (int32 i = 0; i < bytes.size(); ++i) printf("%02x", bytes[i]);
    printf("\n");
    if (object->isA(vcl_classIdOf(vcl_CID_BinSwitch))) {
      try {
        printf("CASE %d\n", static_cast<const vcl_BinSwitch&>(*object).process(egp_SpatialGraph()));
      } catch (const ert_Error& errorA) {
        std::string message = errorA.message;
        printf("CASE %s\n", message.substr(message.rfind('\n') + 1).c_str());
      }
    }
  } catch (const ert_Error& errorA) {
    fprintf(stderr, "%s\n", errorA.message);
    return 3;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, [] {
    vcl_init();
    vop_init();
  }); }
