// Test driver for the operator cross-checks: answers one request a line from
// stdin, one reply line each. Numbers are read and written in "%.9g" (float32
// values survive exactly); a raised ert_Error replies "error " and its
// message with line ends written as "\n".
//   script x HEXTEXT        -> vop_ScriptSclOp( text ).map( x ) as the
//                              float's bits in hex ("bits 3f800000")
//   interp n in... out... m v...
//                           -> vop_LinInterpSclOp over the n points at
//                              each of the m values
//   vmap HEXFORM n v...     -> the vector map read from its text form (any
//                              ets_VectorMap) applied to the n values
//   imap HEXFORM w h b...   -> the image map read from its text form (any
//                              eim_ImageVecMap) applied to the w x h byte
//                              image given row by row
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/imagevecmap.h"
#include "Kernel/common/src/Operator/linintersclop.h"
#include "Kernel/common/src/Operator/operatorlib.h"
#include "Kernel/common/src/Operator/scriptsclop.h"
#include "Kernel/common/src/Tensor/vectormap.h"

namespace {

std::string escaped(const char* textA) {
  std::string out;
  for (const char* c = textA; *c != 0; ++c) {
    if (*c == '\n') {
      out += "\\n";
    } else {
      out += *c;
    }
  }
  return out;
}

std::string unhex(const std::string& hexA) {
  std::string out;
  for (size_t i = 0; i + 1 < hexA.size(); i += 2) out += static_cast<char>(strtol(hexA.substr(i, 2).c_str(), nullptr, 16));
  return out;
}

float next(std::istringstream& inA) {
  std::string token;
  inA >> token;
  return strtof(token.c_str(), nullptr);
}

std::vector<float> floats(std::istringstream& inA, int32 countA) {
  std::vector<float> values;
  for (int32 i = 0; i < countA; ++i) values.push_back(next(inA));
  return values;
}

ets_FloatVec arrOf(const std::vector<float>& valuesA) {
  ets_FloatVec arr;
  arr.size(static_cast<int32>(valuesA.size()));
  for (int32 i = 0; i < arr.size(); ++i) arr[i] = valuesA[static_cast<size_t>(i)];
  return arr;
}

void print(const std::vector<float>& valuesA) {
  std::string line;
  char buf[32];
  for (float v : valuesA) {
    snprintf(buf, sizeof(buf), "%.9g", static_cast<double>(v));
    if (!line.empty()) line += ' ';
    line += buf;
  }
  printf("%s\n", line.c_str());
}

// The object whose text form is the next (hex-coded) token.
ebs_ObjectPtr objectOf(std::istringstream& inA) {
  std::string hex;
  inA >> hex;
  ebs_String form(unhex(hex).c_str());
  esm_InMemStream stream(form.data, form.length, esm_IO_ASCII);
  ebs_ObjectPtr object;
  ebs_readObject(stream, object);
  return object;
}

void answer(const std::string& lineA) {
  std::istringstream in(lineA);
  std::string command;
  in >> command;
  if (command == "script") {
    float x = next(in);
    std::string hex;
    in >> hex;
    std::string text = unhex(hex);
    float y = vop_ScriptSclOp(text.c_str()).map(x);
    uint32 bits = 0;
    memcpy(&bits, &y, sizeof(bits));
    printf("bits %08x\n", bits);
  } else if (command == "interp") {
    int32 n = static_cast<int32>(next(in));
    ets_FloatVec xs = arrOf(floats(in, n));
    ets_FloatVec ys = arrOf(floats(in, n));
    int32 m = static_cast<int32>(next(in));
    vop_LinInterpSclOp op(xs, ys);
    std::vector<float> out;
    for (float v : floats(in, m)) out.push_back(op.map(v));
    print(out);
  } else if (command == "vmap") {
    ebs_ObjectPtr object = objectOf(in);
    const ets_VectorMap* map = dynamic_cast<const ets_VectorMap*>(object.get());
    if (map == nullptr) throw ert_Error("not a vector map");
    int32 n = static_cast<int32>(next(in));
    ets_FloatVec out = map->map(arrOf(floats(in, n)));
    print(std::vector<float>(out.data, out.data + out.size()));
  } else if (command == "imap") {
    ebs_ObjectPtr object = objectOf(in);
    const eim_ImageVecMap* map = dynamic_cast<const eim_ImageVecMap*>(object.get());
    if (map == nullptr) throw ert_Error("not an image map");
    int32 w = static_cast<int32>(next(in));
    int32 h = static_cast<int32>(next(in));
    eim_ByteImage image(w, h);
    for (int32 i = 0; i < w * h; ++i) image.data[i] = static_cast<uint8>(next(in));
    ets_FloatVec out = map->map(image);
    print(std::vector<float>(out.data, out.data + out.size()));
  } else {
    printf("error unknown request %s\n", command.c_str());
  }
}

}  // namespace

int main() {
  eim_init();
  egp_init();
  vop_init();
  std::string line;
  while (std::getline(std::cin, line)) {
    try {
      answer(line);
    } catch (const ert_Error& errorA) {
      printf("error %s\n", escaped(errorA.message).c_str());
    }
  }
  return 0;
}
