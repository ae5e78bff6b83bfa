// Test driver for the pre-cue cross-checks: answers one request a line from
// stdin, one reply line each. Floats travel as their bit patterns in hex so
// that they pass exactly; a raised ert_Error replies "error " and its message
// with line ends written as "\n".
//   graphenc n m0..m8 (x y z id bits) * n  -> "ok HEX" (coded bytes)
//   graphdec HEX  -> "ok n m0..m8 (x y z id bits) * n"
//   sclrecord id w h HEXPIXELS  -> "ok HEX" (the binary form of a scaled
//                                  pre-cue with that crop, a two-node graph,
//                                  size and hash measured)
//   empty CLASSID  -> "ok HEX" (the binary form of a new object of that
//                     class, by its decimal class id)
//   read HEX  -> "ok class id binarysize" (any object through the generic
//                reader; id and size for pre-cues, 0 and size for
//                coded pre-images, else 0 0)
// where m, x, y, z are float bits, id decimal and bits the group bits in hex.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/PreCue/graphcoding.h"
#include "Kernel/common/src/PreCue/precuelib.h"
#include "Kernel/common/src/PreCue/sclprecue.h"
#include "Kernel/common/src/PreImage/jpvpreimage.h"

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

std::string hexOf(const uint8* bytesA, int32 sizeA) {
  std::string out;
  char hex[3];
  for (int32 i = 0; i < sizeA; ++i) {
    snprintf(hex, sizeof(hex), "%02x", bytesA[i]);
    out += hex;
  }
  return out;
}

ebs_ByteArr bytesOf(const std::string& hexA) {
  ebs_ByteArr bytes(static_cast<int32>(hexA.size() / 2));
  for (int32 i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8>(strtol(hexA.substr(2 * i, 2).c_str(), nullptr, 16));
  return bytes;
}

std::string sclRecord(std::istringstream& wordsA) {
  vpt_SclPreCue cue;
  int32 w = 0, h = 0;
  std::string pixels;
  wordsA >> cue.idE >> w >> h >> pixels;
  cue.image.size(w, h);
  ebs_ByteArr bytes = bytesOf(pixels);
  for (int32 i = 0; i < w * h && i < bytes.size(); ++i) cue.image.data[i] = bytes[i];
  cue.graph.numberOfNodes(2);
  cue.graph.node(1).id = 1;
  cue.graph.node(1).position = ets_Float3DVec(0.5f * static_cast<float>(w), 0.25f * static_cast<float>(h), 2.0f);
  cue.updateBinarySizeAndHash();
  ert_TmplArr<uint8> form;
  cue.writeToByteArr(form, esm_IO_BINARY);
  return "ok " + hexOf(form.data, form.size());
}

std::string emptyForm(std::istringstream& wordsA) {
  uint32 classId = 0;
  wordsA >> classId;
  ebs_ObjectPtr object;
  object.create(ebs_classIdByNumber(classId));
  ert_TmplArr<uint8> form;
  object->writeToByteArr(form, esm_IO_BINARY);
  return "ok " + hexOf(form.data, form.size());
}

std::string readAny(std::istringstream& wordsA) {
  std::string hex;
  wordsA >> hex;
  ebs_ByteArr bytes = bytesOf(hex);
  esm_InMemStream in(bytes.data, bytes.size(), esm_IO_DETECT);
  ebs_ObjectPtr object;
  ebs_readObject(in, object);
  std::ostringstream out;
  out << "ok " << object->classId().name;
  if (const evc_PreCue* cue = dynamic_cast<const evc_PreCue*>(object.get())) {
    out << " " << cue->id() << " " << cue->binarySize();
  } else if (const vpi_JpvPreImage* record = dynamic_cast<const vpi_JpvPreImage*>(object.get())) {
    out << " 0 " << record->binarySize();
  } else {
    out << " 0 0";
  }
  return out.str();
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
  return "ok " + hexOf(coded.data, coded.size());
}

std::string graphDecode(std::istringstream& wordsA) {
  std::string hex;
  wordsA >> hex;
  ebs_ByteArr coded = bytesOf(hex);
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
      } else if (op == "sclrecord") {
        std::cout << sclRecord(words) << "\n";
      } else if (op == "empty") {
        std::cout << emptyForm(words) << "\n";
      } else if (op == "read") {
        std::cout << readAny(words) << "\n";
      } else {
        std::cout << "error unknown request\n";
      }
    } catch (const ert_Error& errorA) {
      std::cout << "error " << escaped(errorA.message) << "\n";
    }
  }
  return 0;
}
