// Test driver for the pre-cue cross-checks: answers one request a line from
// stdin, one reply line each. Floats travel as their bit patterns in hex so
// that they pass exactly; a raised ert_Error replies "error " and its message
// with line ends written as "\n".
//   graphenc n m0..m8 (x y z id bits) * n  -> "ok HEX" (coded bytes)
//   graphdec HEX  -> "ok n m0..m8 (x y z id bits) * n"
// where m, x, y, z are float bits, id decimal and bits the group bits in hex.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/PreCue/graphcoding.h"
#include "Kernel/common/src/PreCue/precuelib.h"

namespace {

std::string escaped(const std::string& textA) {
  std::string out;
  for (char c : textA) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

float floatOf(const std::string& hexA) {
  uint32 bits = static_cast<uint32>(strtoul(hexA.c_str(), nullptr, 16));
  float value;
  memcpy(&value, &bits, 4);
  return value;
}

std::string bitsOf(float valueA) {
  uint32 bits;
  memcpy(&bits, &valueA, 4);
  char text[16];
  snprintf(text, sizeof(text), "%08x", bits);
  return text;
}

std::string graphEncode(std::istringstream& wordsA) {
  int32 n = 0;
  wordsA >> n;
  egp_SpatialGraph graph;
  std::string token;
  float m[9];
  for (float& element : m) {
    wordsA >> token;
    element = floatOf(token);
  }
  graph.principalMat = ets_Float3DMat(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
  graph.numberOfNodes(n);
  for (int32 i = 0; i < n; ++i) {
    egp_SpatialNode& node = graph.node(i);
    std::string x, y, z, bits;
    wordsA >> x >> y >> z >> node.id >> bits;
    node.position = ets_Float3DVec(floatOf(x), floatOf(y), floatOf(z));
    node.groupBF = ebs_BitField(static_cast<uint32>(strtoul(bits.c_str(), nullptr, 16)));
  }
  ebs_ByteArr coded = vpt_graphEncode(graph);
  std::string out = "ok ";
  char hex[3];
  for (int32 i = 0; i < coded.size(); ++i) {
    snprintf(hex, sizeof(hex), "%02x", coded[i]);
    out += hex;
  }
  return out;
}

std::string graphDecode(std::istringstream& wordsA) {
  std::string hex;
  wordsA >> hex;
  ebs_ByteArr coded(static_cast<int32>(hex.size() / 2));
  for (int32 i = 0; i < coded.size(); ++i) coded[i] = static_cast<uint8>(strtol(hex.substr(2 * i, 2).c_str(), nullptr, 16));
  egp_SpatialGraph graph = vpt_graphDecode(coded);
  const ets_Float3DMat& m = graph.principalMat;
  std::ostringstream out;
  out << "ok " << graph.numberOfNodes();
  for (float element : {m.xx, m.xy, m.xz, m.yx, m.yy, m.yz, m.zx, m.zy, m.zz}) out << " " << bitsOf(element);
  for (int32 i = 0; i < graph.numberOfNodes(); ++i) {
    const egp_SpatialNode& node = graph.node(i);
    char bits[16];
    snprintf(bits, sizeof(bits), "%08x", node.groupBF.word);
    out << " " << bitsOf(node.position.x) << " " << bitsOf(node.position.y) << " " << bitsOf(node.position.z) << " "
        << node.id << " " << bits;
  }
  return out.str();
}

}  // namespace

int main() {
  vpt_init();
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string op;
    words >> op;
    try {
      if (op == "graphenc") {
        std::cout << graphEncode(words) << "\n";
      } else if (op == "graphdec") {
        std::cout << graphDecode(words) << "\n";
      } else {
        std::cout << "error unknown request\n";
      }
    } catch (const ert_Error& errorA) {
      std::cout << "error " << escaped(errorA.message) << "\n";
    }
  }
  return 0;
}
