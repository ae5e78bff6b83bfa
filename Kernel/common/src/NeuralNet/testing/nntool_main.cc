// Test driver for the neural-net cross-checks: reads one request a line from
// standard input and answers one line each (float32 values in "%.9g", which
// they survive exactly; "error <message>" when the library raises).
//   fermi n x...                  -> ebs_fermi, the node's and the fast net's
//                                    activation of each x ("differ" if not one)
//   recall file n x...            -> the stored net's (layered or fast)
//                                    outputs for the input
//   random n seed                 -> a node of n weights randomized: the
//                                    returned state, then the weights
//   adapt n learn decay mom k w... thr (x... bp) * k
//                                 -> weights and threshold after k updates,
//                                    each after a recall of its input
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/fermi.h"
#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/NeuralNet/fastmlpnet.h"
#include "Kernel/common/src/NeuralNet/mlpnet.h"
#include "Kernel/common/src/NeuralNet/nnlib.h"

namespace {

ebs_FloatArr readFloats(std::istringstream& inA, int32 countA) {
  ebs_FloatArr arr;
  arr.size(countA);
  for (int32 i = 0; i < countA; ++i) inA >> arr[i];
  return arr;
}

void printFloats(std::string& lineA, const ebs_FloatArr& arrA) {
  char buf[32];
  for (int32 i = 0; i < arrA.size(); ++i) {
    std::snprintf(buf, sizeof(buf), "%s%.9g", lineA.empty() ? "" : " ", static_cast<double>(arrA[i]));
    lineA += buf;
  }
}

std::string fermi(std::istringstream& inA) {
  int32 n = 0;
  inA >> n;
  ebs_FloatArr x = readFloats(inA, n);
  enn_MlpNode node;
  node.inNodes(1);
  node.weightArrE[0] = 1.0f;
  enn_MlpNet layered;
  layered.inNodes(1);
  layered.addLayer(1).init();
  layered.addLayer(1).init();
  layered.layer(0).nodeArrE[0].weightArrE[0] = 1.0f;
  enn_FastMlpNet fast(layered);
  ebs_FloatArr out;
  out.size(n);
  for (int32 i = 0; i < n; ++i) {
    ebs_FloatArr one;
    one.size(1);
    one[0] = x[i];
    float a = ebs_fermi(x[i]);
    float b = node.recall(one);
    fast.recall(one);
    float c = fast.hiddenArrE[0];
    if (!(a == b && b == c) && !(a != a && b != b && c != c)) return "differ";
    out[i] = a;
  }
  std::string line;
  printFloats(line, out);
  return line;
}

std::string recall(std::istringstream& inA) {
  std::string file;
  int32 n = 0;
  inA >> file >> n;
  ebs_FloatArr x = readFloats(inA, n);
  esm_InFStream in;
  in.open(ert_String(file.c_str()), esm_IO_DETECT);
  ebs_ObjectPtr net;
  ebs_readObject(in, net);
  std::string line;
  printFloats(line, static_cast<const enn_Net&>(*net).recall(x));
  return line;
}

std::string random(std::istringstream& inA) {
  int32 n = 0, seed = 0;
  inA >> n >> seed;
  enn_MlpNode node;
  node.inNodes(n);
  int32 state = node.randomize(seed);
  std::string line = std::to_string(state);
  printFloats(line, node.weightArrE);
  return line;
}

std::string adapt(std::istringstream& inA) {
  int32 n = 0, k = 0;
  enn_MlpLearnParam param;
  inA >> n >> param.learnFactorE >> param.decayFactorE >> param.momentumFactorE >> k;
  enn_MlpNode node;
  node.weightArrE = readFloats(inA, n);
  inA >> node.thresholdE;
  for (int32 step = 0; step < k; ++step) {
    ebs_FloatArr x = readFloats(inA, n);
    float bp = 0;
    inA >> bp;
    node.recall(x);
    node.adapt(x, param, bp);
  }
  ebs_FloatArr all = node.weightArrE;
  all.size(n + 1, true);
  all[n] = node.thresholdE;
  std::string line;
  printFloats(line, all);
  return line;
}

}  // namespace

int main() {
  enn_init();
  std::string request;
  while (std::getline(std::cin, request)) {
    std::istringstream in(request);
    std::string kind;
    in >> kind;
    std::string answer;
    try {
      if (kind == "fermi") {
        answer = fermi(in);
      } else if (kind == "recall") {
        answer = recall(in);
      } else if (kind == "random") {
        answer = random(in);
      } else if (kind == "adapt") {
        answer = adapt(in);
      } else {
        answer = "error unknown request " + kind;
      }
    } catch (const ert_Error& errorA) {
      answer = std::string("error ") + errorA.message;
    }
    std::cout << answer << "\n";
  }
  return 0;
}
