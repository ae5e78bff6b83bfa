// Driver for the classifier cross-checks, served (testing/toolserver.h).
//   read    stdin: one stored object (binary). Prints its text form, then a
//           line "BIN " with the hex of the binary form it writes back, then
//           for a binary switch "CASE " with its answer for an empty graph
//           (or the error's first line).
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectptr.h"
#include "Kernel/common/src/Classifier/classifierlib.h"
#include "Kernel/common/src/Classifier/switches.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "testing/toolserver.h"

namespace {

int toolMain(int argc, char** argv) {
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  if (argc != 2 || std::string(argv[1]) != "read") {
    fprintf(stderr, "usage: read\n");
    return 2;
  }
  try {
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

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, [] { vcl_init(); }); }
