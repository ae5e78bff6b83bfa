// Driver for the searcher cross-checks, served (testing/toolserver.h).
//   search SIZE    stdin: float32 similarities (raw little-endian bytes), one
//                  per gallery cue; the exhaustive searcher ranks them.
//                  Prints the count, then "index simbits" per result.
//   read           stdin: one stored object (binary); prints the random flat
//                  cluster's fields and its text form.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectptr.h"
#include "Kernel/common/src/Searcher/searcherlib.h"
#include "Kernel/common/src/Searcher/searchers.h"
#include "Kernel/common/src/Searcher/testing/valuecue.h"
#include "testing/standard_input.h"
#include "testing/toolserver.h"

namespace {

int toolMain(int argc, char** argv) {
  std::string input = me_testing::readStandardInput();
  try {
    if (argc == 3 && std::string(argv[1]) == "search") {
      std::vector<float> sims(input.size() / 4);
      if (!sims.empty()) memcpy(sims.data(), input.data(), sims.size() * 4);
      ebs_ObjectArr gallery;
      for (float s : sims) vcs_test::addValueCue(gallery, s);
      vcs_Exhaustive searcher;
      searcher.assign(gallery, evc_Relator());
      ebs_IntArr idx;
      ebs_FloatArr sim;
      int32 n = searcher.search(vcs_test::ValueCue(0), atoi(argv[2]), idx, sim);
      printf("%d\n", n);
      for (int32 i = 0; i < n; ++i) {
        uint32 bits;
        memcpy(&bits, &sim[i], 4);
        printf("%d %08x\n", idx[i], bits);
      }
      return 0;
    }
    if (argc == 2 && std::string(argv[1]) == "read") {
      esm_InMemStream in(input.data(), static_cast<int64>(input.size()), esm_IO_BINARY);
      ebs_ObjectPtr object;
      ebs_readObject(in, object);
      const vcs_RandomFlatCluster& c = dynamic_cast<const vcs_RandomFlatCluster&>(*object);
      uint32 bits;
      memcpy(&bits, &c.searchDensityE, 4);
      printf("%u %d %08x\n", c.randomSeedE, c.clustersE, bits);
      esm_OutMemStream out(esm_IO_ASCII);
      c.write(out);
      fwrite(out.data(), 1, static_cast<size_t>(out.size()), stdout);
      return 0;
    }
  } catch (const ert_Error& errorA) {
    fprintf(stderr, "%s\n", errorA.message);
    return 3;
  }
  fprintf(stderr, "usage: search SIZE | read\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, [] { vcs_init(); }); }
