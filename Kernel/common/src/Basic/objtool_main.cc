// Test tool for the cross-checks written in Python: writes one object or
// polar value given on the command line to standard output, or reads one
// object from standard input and prints its class and fields.
//   objtool write <class> <ascii|binary> <fields...>
//   objtool polar <ascii|binary> <abs> <code>
//   objtool read
//   objtool sorted <order>      (a binary ebs_StringListObj on stdin; prints the
//                                sorted positions of its strings)
//   objtool bytestats <p...>    (a binary ebs_ByteArr on stdin; prints sum, sqrSum,
//                                the bits of mean and variance, the percentiles)
//   objtool tobytes <f32|f64|i32|i16|c64>  (raw values on stdin; prints the
//                                ebs_ByteArr converted from them)
//   objtool value <complex|rgb|bgr|uv|command> <ascii|binary> <fields...>
//   objtool readvalue <complex|rgb|bgr|uv|command> <ascii|binary>
//                               (the small value types without class tag)
//   objtool dot <f32|i16> <n>   (2n raw little-endian values on stdin: a, then b;
//                                prints the float's bits in hex or the int32)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/abspharr.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boolarr.h"
#include "Kernel/common/src/Basic/boolobj.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/codeversion.h"
#include "Kernel/common/src/Basic/command.h"
#include "Kernel/common/src/Basic/complexarr.h"
#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/doublearr.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/floatarrarr.h"
#include "Kernel/common/src/Basic/int64arr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectflist.h"
#include "Kernel/common/src/Basic/objectiset.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/objectsset.h"
#include "Kernel/common/src/Basic/phase.h"
#include "Kernel/common/src/Basic/prefilter.h"
#include "Kernel/common/src/Basic/cascadeimage.h"
#include "Kernel/common/src/Basic/pixel.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/Basic/stringarr.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "testing/toolserver.h"

namespace {

int usage() {
  fprintf(stderr, "usage: objtool write <class> <ascii|binary> <fields...> | polar <mode> <abs> <code> | read\n");
  return 2;
}

// The typed arrays take their elements from the command line and print them
// back one per field; false for other classes.
bool fillArray(ebs_Object& objectA, char** fieldsA, int countA) {
  switch (objectA.classId().number) {
    case ebs_CID_IntArr:
      for (int i = 0; i < countA; ++i) static_cast<ebs_IntArr&>(objectA).append(static_cast<int32>(strtol(fieldsA[i], nullptr, 0)));
      return true;
    case ebs_CID_FloatArr:
      for (int i = 0; i < countA; ++i) static_cast<ebs_FloatArr&>(objectA).append(strtof(fieldsA[i], nullptr));
      return true;
    case ebs_CID_DoubleArr:
      for (int i = 0; i < countA; ++i) static_cast<ebs_DoubleArr&>(objectA).append(strtod(fieldsA[i], nullptr));
      return true;
    case ebs_CID_ShortArr:
      for (int i = 0; i < countA; ++i) static_cast<ebs_ShortArr&>(objectA).append(static_cast<int16>(strtol(fieldsA[i], nullptr, 0)));
      return true;
    case ebs_CID_Int64Arr:
      for (int i = 0; i < countA; ++i) static_cast<ebs_Int64Arr&>(objectA).append(strtoll(fieldsA[i], nullptr, 0));
      return true;
    case ebs_CID_ComplexArr: {  // pairs of real and imaginary parts
      ebs_ComplexArr& arr = static_cast<ebs_ComplexArr&>(objectA);
      arr.size(countA / 2);
      for (int i = 0; i < countA / 2; ++i) arr[i] = ebs_Complex(strtof(fieldsA[2 * i], nullptr), strtof(fieldsA[2 * i + 1], nullptr));
      return true;
    }
    case ebs_CID_FloatArrArr: {  // one field per inner array, values separated by commas
      ebs_FloatArrArr& arr = static_cast<ebs_FloatArrArr&>(objectA);
      arr.size(countA);
      for (int i = 0; i < countA; ++i) {
        for (char* p = fieldsA[i]; *p != 0;) {
          char* end = p;
          float v = strtof(p, &end);
          if (end == p) break;
          arr[i].append(v);
          p = *end == ',' ? end + 1 : end;
        }
      }
      return true;
    }
    default:
      return false;
  }
}

bool printArray(const ebs_Object& objectA) {
  switch (objectA.classId().number) {
    case ebs_CID_IntArr: {
      const ebs_IntArr& arr = static_cast<const ebs_IntArr&>(objectA);
      for (int32 i = 0; i < arr.size(); ++i) printf(" %d", arr[i]);
      break;
    }
    case ebs_CID_FloatArr: {
      const ebs_FloatArr& arr = static_cast<const ebs_FloatArr&>(objectA);
      for (int32 i = 0; i < arr.size(); ++i) printf(" %.9g", static_cast<double>(arr[i]));
      break;
    }
    case ebs_CID_DoubleArr: {
      const ebs_DoubleArr& arr = static_cast<const ebs_DoubleArr&>(objectA);
      for (int32 i = 0; i < arr.size(); ++i) printf(" %.17g", arr[i]);
      break;
    }
    case ebs_CID_ShortArr: {
      const ebs_ShortArr& arr = static_cast<const ebs_ShortArr&>(objectA);
      for (int32 i = 0; i < arr.size(); ++i) printf(" %d", arr[i]);
      break;
    }
    case ebs_CID_Int64Arr: {
      const ebs_Int64Arr& arr = static_cast<const ebs_Int64Arr&>(objectA);
      for (int32 i = 0; i < arr.size(); ++i) printf(" %lld", arr[i]);
      break;
    }
    case ebs_CID_ComplexArr: {
      const ebs_ComplexArr& arr = static_cast<const ebs_ComplexArr&>(objectA);
      for (int32 i = 0; i < arr.size(); ++i) printf(" %.9g:%.9g", static_cast<double>(arr[i].re), static_cast<double>(arr[i].im));
      break;
    }
    case ebs_CID_FloatArrArr: {
      const ebs_FloatArrArr& arr = static_cast<const ebs_FloatArrArr&>(objectA);
      for (int32 i = 0; i < arr.size(); ++i) {
        printf(" [");
        for (int32 k = 0; k < arr[i].size(); ++k) printf(k > 0 ? ",%.9g" : "%.9g", static_cast<double>(arr[i][k]));
        printf("]");
      }
      break;
    }
    default:
      return false;
  }
  printf("\n");
  return true;
}

void emit(esm_OutMemStream& outA) {
  fwrite(outA.data(), 1, static_cast<size_t>(outA.size()), stdout);
}

int write(int argc, char** argv) {
  if (argc < 4) return usage();
  std::string name = argv[2];
  esm_IOType type = strcmp(argv[3], "ascii") == 0 ? esm_IO_ASCII : esm_IO_BINARY;
  char** fields = argv + 4;
  int count = argc - 4;
  ebs_ObjectPtr object;
  object.create(ebs_classId(name.c_str()));
  if (name == "ebs_IntObj" && count == 1) {
    static_cast<ebs_IntObj&>(*object).value = static_cast<int32>(strtol(fields[0], nullptr, 10));
  } else if (name == "ebs_FloatObj" && count == 1) {
    static_cast<ebs_FloatObj&>(*object).value = strtof(fields[0], nullptr);
  } else if (name == "ebs_DoubleObj" && count == 1) {
    static_cast<ebs_DoubleObj&>(*object).value = strtod(fields[0], nullptr);
  } else if (name == "ebs_Int64Obj" && count == 1) {
    static_cast<ebs_Int64Obj&>(*object).value = strtoll(fields[0], nullptr, 10);
  } else if (name == "ebs_CodeVersion" && count == 5) {
    static_cast<ebs_CodeVersion&>(*object).set(atoi(fields[0]), atoi(fields[1]), atoi(fields[2]), atoi(fields[3]),
                                               ert_String(fields[4]));
  } else if (name == "ebs_ByteArr") {
    for (int i = 0; i < count; ++i) static_cast<ebs_ByteArr&>(*object).append(static_cast<uint8>(atoi(fields[i])));
  } else if (name == "ebs_StringObj" && count == 1) {
    static_cast<ebs_StringObj&>(*object).value = fields[0];
  } else if (name == "ebs_StringArr") {
    for (int i = 0; i < count; ++i) static_cast<ebs_StringArr&>(*object).append(ebs_String(fields[i]));
  } else if (name == "ebs_StringListObj") {
    for (int i = 0; i < count; ++i) static_cast<ebs_StringListObj&>(*object).list.append(ebs_String(fields[i]));
  } else if (name == "ebs_BoolArr") {
    for (int i = 0; i < count; ++i) static_cast<ebs_BoolArr&>(*object).append(atoi(fields[i]) != 0);
  } else if (name == "ebs_BoolObj" && count == 1) {
    static_cast<ebs_BoolObj&>(*object).value = atoi(fields[0]) != 0;
  } else if (name == "ebs_AbsPhaseArr" && count % 2 == 0) {
    ebs_AbsPhaseArr& arr = static_cast<ebs_AbsPhaseArr&>(*object);  // pairs of abs and phase code
    arr.size(count / 2);
    for (int i = 0; i < count / 2; ++i) {
      arr[i] = ebs_AbsPhase(strtof(fields[2 * i], nullptr), ebs_Phase(static_cast<uint16>(strtol(fields[2 * i + 1], nullptr, 0))));
    }
  } else if (name == "ebs_ObjectArr" || name == "ebs_ObjectList") {
    // Boxed ints, or NULL for an empty element.
    ebs_ObjectArr elements;
    for (int i = 0; i < count; ++i) {
      ebs_ObjectRef& element = elements.grow();
      if (strcmp(fields[i], "NULL") != 0) element.assign(ebs_IntObj(static_cast<int32>(strtol(fields[i], nullptr, 10))));
    }
    *object = elements;
  } else if (name == "ebs_ObjectSet") {
    ebs_ObjectSet& set = static_cast<ebs_ObjectSet&>(*object);  // id=int or id=NULL
    for (int i = 0; i < count; ++i) {
      const char* eq = strchr(fields[i], '=');
      if (eq == nullptr) return usage();
      int32 id = static_cast<int32>(strtol(fields[i], nullptr, 10));
      if (strcmp(eq + 1, "NULL") == 0) {
        set.add(id);
      } else {
        set.add(id, ebs_IntObj(static_cast<int32>(strtol(eq + 1, nullptr, 10))));
      }
    }
  } else if (name == "ebs_ObjectFList") {
    ebs_StringList names;  // one not-loaded element per file name
    for (int i = 0; i < count; ++i) names.append(ebs_String(fields[i]));
    static_cast<ebs_ObjectFList&>(*object) = names;
  } else if (name == "ebs_ObjectSSet" || name == "ebs_ObjectISet") {
    // key=int or key=NULL, sorted in as inserted; merged as a read leaves it.
    for (int i = 0; i < count; ++i) {
      const char* eq = strrchr(fields[i], '=');
      if (eq == nullptr) return usage();
      std::string key(fields[i], static_cast<size_t>(eq - fields[i]));
      ebs_ObjectRef& element = name == "ebs_ObjectSSet"
                                   ? static_cast<ebs_ObjectSSet&>(*object).set(ebs_String(key.c_str()))
                                   : static_cast<ebs_ObjectISet&>(*object).set(strtoll(key.c_str(), nullptr, 10));
      if (strcmp(eq + 1, "NULL") != 0) element.assign(ebs_IntObj(static_cast<int32>(strtol(eq + 1, nullptr, 10))));
    }
    if (name == "ebs_ObjectSSet") {
      static_cast<ebs_ObjectSSet&>(*object).mergeBlocks();
    } else {
      static_cast<ebs_ObjectISet&>(*object).mergeBlocks();
    }
  } else if (!fillArray(*object, fields, count)) {
    return usage();
  }
  esm_OutMemStream out(type);
  object->write(out);
  emit(out);
  return 0;
}

int polar(int argc, char** argv) {
  if (argc != 5) return usage();
  esm_OutMemStream out(strcmp(argv[2], "ascii") == 0 ? esm_IO_ASCII : esm_IO_BINARY);
  out << ebs_AbsPhase(strtof(argv[3], nullptr), ebs_Phase(static_cast<uint16>(strtoul(argv[4], nullptr, 0))));
  emit(out);
  return 0;
}

std::vector<uint8> standardInput() {
  std::vector<uint8> bytes;
  int c;
  while ((c = getchar()) != EOF) bytes.push_back(static_cast<uint8>(c));
  return bytes;
}

int dot(int argc, char** argv) {
  if (argc != 4) return usage();
  int32 n = static_cast<int32>(strtol(argv[3], nullptr, 10));
  std::vector<uint8> bytes = standardInput();
  bool isFloat = strcmp(argv[2], "f32") == 0;
  size_t width = isFloat ? sizeof(float) : sizeof(int16);
  if (n < 0 || bytes.size() != 2 * width * static_cast<size_t>(n)) return usage();
  bytes.resize(bytes.size() + 1);  // never an empty block to copy from
  if (isFloat) {
    std::vector<float> values(2 * static_cast<size_t>(n) + 1);
    memcpy(values.data(), bytes.data(), bytes.size() - 1);
    float result = ebs_dot(values.data(), values.data() + n, n);
    uint32 bits;
    memcpy(&bits, &result, sizeof(bits));
    printf("%08x\n", bits);
  } else {
    std::vector<int16> values(2 * static_cast<size_t>(n) + 1);
    memcpy(values.data(), bytes.data(), bytes.size() - 1);
    printf("%d\n", ebs_dot(values.data(), values.data() + n, n));
  }
  return 0;
}

int sorted(int argc, char** argv) {
  if (argc != 3) return usage();
  std::vector<uint8> bytes = standardInput();
  bytes.push_back(0);
  esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size() - 1), esm_IO_BINARY);
  ebs_StringListObj list;
  list.read(in);
  ebs_IntArr order = list.list.sortedIndexArr(static_cast<int32>(strtol(argv[2], nullptr, 10)));
  for (int32 i = 0; i < order.size(); ++i) printf("%s%d", i > 0 ? " " : "", order[i]);
  printf("\n");
  return 0;
}

uint32 bitsOf(float valueA) {
  uint32 bits;
  memcpy(&bits, &valueA, sizeof(bits));
  return bits;
}

int byteStats(int argc, char** argv) {
  std::vector<uint8> bytes = standardInput();
  bytes.push_back(0);
  esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size() - 1), esm_IO_BINARY);
  ebs_ByteArr arr;
  arr.read(in);
  printf("%d %d %08x %08x", arr.sum(), arr.sqrSum(), bitsOf(arr.mean()), bitsOf(arr.variance()));
  for (int i = 2; i < argc; ++i) printf(" %d", arr.percentile(strtof(argv[i], nullptr)));
  printf("\n");
  return 0;
}

template <class Arr, class Value>
ebs_ByteArr bytesFrom(const std::vector<uint8>& rawA) {
  Arr source;
  source.size(static_cast<int32>(rawA.size() / sizeof(Value)));
  if (source.size() > 0) memcpy(static_cast<void*>(source.data), rawA.data(), sizeof(Value) * static_cast<size_t>(source.size()));
  return ebs_ByteArr(source);
}

int toBytes(int argc, char** argv) {
  if (argc != 3) return usage();
  std::vector<uint8> raw = standardInput();
  std::string type = argv[2];
  ebs_ByteArr arr;
  if (type == "f32") {
    arr = bytesFrom<ebs_FloatArr, float>(raw);
  } else if (type == "f64") {
    arr = bytesFrom<ebs_DoubleArr, double>(raw);
  } else if (type == "i32") {
    arr = bytesFrom<ebs_IntArr, int32>(raw);
  } else if (type == "i16") {
    arr = bytesFrom<ebs_ShortArr, int16>(raw);
  } else if (type == "c64") {
    arr = bytesFrom<ebs_ComplexArr, ebs_Complex>(raw);
  } else {
    return usage();
  }
  for (int32 i = 0; i < arr.size(); ++i) printf("%s%d", i > 0 ? " " : "", arr[i]);
  printf("\n");
  return 0;
}

esm_IOType modeOf(const char* nameA) { return strcmp(nameA, "ascii") == 0 ? esm_IO_ASCII : esm_IO_BINARY; }

int value(int argc, char** argv) {
  if (argc < 4) return usage();
  std::string type = argv[2];
  char** f = argv + 4;
  int count = argc - 4;
  esm_OutMemStream out(modeOf(argv[3]));
  if (type == "complex" && count == 2) {
    ebs_Complex(strtof(f[0], nullptr), strtof(f[1], nullptr)).write(out);
  } else if (type == "rgb" && count == 3) {
    ebs_RGB(static_cast<uint8>(atoi(f[0])), static_cast<uint8>(atoi(f[1])), static_cast<uint8>(atoi(f[2]))).write(out);
  } else if (type == "bgr" && count == 3) {
    ebs_FloatBGR bgr;
    bgr.set(strtof(f[0], nullptr), strtof(f[1], nullptr), strtof(f[2], nullptr));
    bgr.write(out);
  } else if (type == "uv" && count == 2) {
    ebs_UV(static_cast<uint8>(atoi(f[0])), static_cast<uint8>(atoi(f[1]))).write(out);
  } else if (type == "command" && count == 2) {
    ebs_Command command{ert_String(f[0])};
    command.index = atoi(f[1]);
    command.write(out);
  } else {
    return usage();
  }
  emit(out);
  return 0;
}

int readValue(int argc, char** argv) {
  if (argc != 4) return usage();
  std::string type = argv[2];
  std::vector<uint8> bytes = standardInput();
  bytes.push_back(0);
  esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size() - 1), modeOf(argv[3]));
  if (type == "complex") {
    ebs_Complex c;
    c.read(in);
    printf("%.9g %.9g\n", static_cast<double>(c.re), static_cast<double>(c.im));
  } else if (type == "rgb") {
    ebs_RGB rgb;
    rgb.read(in);
    printf("%d %d %d\n", rgb.r, rgb.g, rgb.b);
  } else if (type == "bgr") {
    ebs_FloatBGR bgr;
    bgr.read(in);
    printf("%.9g %.9g %.9g\n", static_cast<double>(bgr.b), static_cast<double>(bgr.g), static_cast<double>(bgr.r));
  } else if (type == "uv") {
    ebs_UV uv;
    uv.read(in);
    printf("%d %d\n", uv.u, uv.v);
  } else if (type == "command") {
    ebs_Command command;
    command.read(in);
    printf("%s|%d\n", command.text.cStr(), command.index);
  } else {
    return usage();
  }
  return 0;
}

int read() {
  std::vector<uint8> bytes = standardInput();
  static const uint8 none = 0;
  esm_InMemStream in(bytes.empty() ? &none : bytes.data(), static_cast<int64>(bytes.size()), esm_IO_DETECT);
  ebs_ObjectPtr object;
  ebs_readObject(in, object);
  const char* name = object->classId().name;
  switch (object->classId().number) {
    case ebs_CID_IntObj:
      printf("%s %d\n", name, static_cast<ebs_IntObj&>(*object).value);
      break;
    case ebs_CID_FloatObj:
      printf("%s %.9g\n", name, static_cast<double>(static_cast<ebs_FloatObj&>(*object).value));
      break;
    case ebs_CID_DoubleObj:
      printf("%s %.17g\n", name, static_cast<ebs_DoubleObj&>(*object).value);
      break;
    case ebs_CID_Int64Obj:
      printf("%s %lld\n", name, static_cast<ebs_Int64Obj&>(*object).value);
      break;
    case ebs_CID_CodeVersion: {
      const ebs_CodeVersion& v = static_cast<ebs_CodeVersion&>(*object);
      printf("%s %d %d %d %d %s\n", name, v.major, v.minor, v.update, v.build, v.tag.cStr());
      break;
    }
    case ebs_CID_ByteArr: {
      const ebs_ByteArr& arr = static_cast<ebs_ByteArr&>(*object);
      printf("%s", name);
      for (int32 i = 0; i < arr.size(); ++i) printf(" %d", arr[i]);
      printf("\n");
      break;
    }
    case ebs_CID_StringObj:
      printf("%s|%s\n", name, static_cast<ebs_StringObj&>(*object).value.cStr());
      break;
    case ebs_CID_StringArr: {
      const ebs_StringArr& arr = static_cast<ebs_StringArr&>(*object);
      printf("%s", name);
      for (int32 i = 0; i < arr.size(); ++i) printf("|%s", arr[i].cStr());
      printf("\n");
      break;
    }
    case ebs_CID_StringListObj: {
      const ebs_StringList& list = static_cast<ebs_StringListObj&>(*object).list;
      printf("%s", name);
      for (int32 i = 0; i < list.size(); ++i) printf("|%s", list.element(i).cStr());
      printf("\n");
      break;
    }
    case ebs_CID_BoolArr: {
      const ebs_BoolArr& arr = static_cast<ebs_BoolArr&>(*object);
      printf("%s", name);
      for (int32 i = 0; i < arr.size(); ++i) printf(" %d", arr[i] ? 1 : 0);
      printf("\n");
      break;
    }
    case ebs_CID_BoolObj:
      printf("%s %d\n", name, static_cast<ebs_BoolObj&>(*object).value ? 1 : 0);
      break;
    case ebs_CID_AbsPhaseArr: {
      const ebs_AbsPhaseArr& arr = static_cast<ebs_AbsPhaseArr&>(*object);
      printf("%s", name);
      for (int32 i = 0; i < arr.size(); ++i) printf(" %.9g:%d", static_cast<double>(arr[i].abs), static_cast<int16>(arr[i].phase.code));
      printf("\n");
      break;
    }
    case ebs_CID_ObjectSet: {
      const ebs_ObjectSet& set = static_cast<ebs_ObjectSet&>(*object);
      printf("%s %d", name, set.size());
      for (int32 i = 0; i < set.size(); ++i) {
        ebs_ObjectPtr element = set.objectRef(set.idAt(i)).ptr();
        if (element.isNull()) {
          printf(" %d=NULL", set.idAt(i));
        } else if (element->classId().number == ebs_CID_IntObj) {
          printf(" %d=%d", set.idAt(i), static_cast<ebs_IntObj&>(*element).value);
        } else {
          printf(" %d=%s", set.idAt(i), element->classId().name);
        }
      }
      printf("\n");
      break;
    }
    case ebs_CID_ObjectFList: {
      // The names only: printing reads no file.
      ebs_StringList names = static_cast<ebs_ObjectFList&>(*object).fileNames();
      printf("%s %d", name, names.size());
      for (int32 i = 0; i < names.size(); ++i) printf("|%s", names.element(i).cStr());
      printf("\n");
      break;
    }
    case ebs_CID_ObjectSSet:
    case ebs_CID_ObjectISet: {
      // Storage order, each key=element, the block size first.
      bool strings = object->classId().number == ebs_CID_ObjectSSet;
      const ebs_ObjectArr& arr = static_cast<ebs_ObjectArr&>(*object);
      printf("%s %d", name, strings ? static_cast<ebs_ObjectSSet&>(*object).blockSizeE
                                    : static_cast<ebs_ObjectISet&>(*object).blockSizeE);
      for (int32 i = 0; i < arr.size(); ++i) {
        if (strings) {
          printf(" %s=", static_cast<ebs_ObjectSSet&>(*object).key(i).cStr());
        } else {
          printf(" %lld=", static_cast<ebs_ObjectISet&>(*object).key(i));
        }
        ebs_ObjectPtr element = arr.objectPtr(i);
        if (element.isNull()) {
          printf("NULL");
        } else if (element->classId().number == ebs_CID_IntObj) {
          printf("%d", static_cast<ebs_IntObj&>(*element).value);
        } else {
          printf("%s", element->classId().name);
        }
      }
      printf("\n");
      break;
    }
    default:
      if (object->isA(ebs_basicClassId(ebs_CID_ObjectCollection))) {
        const ebs_ObjectCollection& collection = static_cast<ebs_ObjectCollection&>(*object);
        printf("%s %d", name, collection.size());
        for (int32 i = 0; i < collection.size(); ++i) {
          ebs_ObjectPtr element = collection.objectPtr(i);
          if (element.isNull()) {
            printf(" NULL");
          } else if (element->classId().number == ebs_CID_IntObj) {
            printf(" %s:%d", element->classId().name, static_cast<ebs_IntObj&>(*element).value);
          } else {
            printf(" %s", element->classId().name);
          }
        }
        printf("\n");
        break;
      }
      printf("%s", name);
      if (!printArray(*object)) printf("\n");
  }
  return 0;
}

}  // namespace

// floatstats <fraction> <values...>: the float array's statistics;
// prefilter|yrgb|yuv0 <width> <height> <bytes...>: the image routines.
int floatStats(int argc, char** argv) {
  if (argc < 4) return usage();
  ebs_FloatArr arr;
  for (int i = 3; i < argc; ++i) arr.append(strtof(argv[i], nullptr));
  printf("%.9g %.9g %.9g %.9g %.9g\n", static_cast<double>(arr.sum()), static_cast<double>(arr.sqrSum()),
         static_cast<double>(arr.mean()), static_cast<double>(arr.variance()),
         static_cast<double>(arr.percentile(strtof(argv[2], nullptr))));
  ebs_IntArr ints(arr);
  ebs_ShortArr shorts(arr);
  for (int32 i = 0; i < arr.size(); ++i) printf(i > 0 ? " %d:%d" : "%d:%d", ints[i], shorts[i]);
  printf("\n");
  return 0;
}

int image(int argc, char** argv) {
  if (argc < 5) return usage();
  int32 w = atoi(argv[2]), h = atoi(argv[3]);
  std::vector<uint8> bytes;
  for (int i = 4; i < argc; ++i) bytes.push_back(static_cast<uint8>(atoi(argv[i])));
  if (strcmp(argv[1], "prefilter") == 0) {
    std::vector<uint8> out(bytes.size());
    vpf_preFilter(bytes.data(), w, h, w, out.data());
    for (size_t i = 0; i < out.size(); ++i) printf(i > 0 ? " %d" : "%d", out[i]);
  } else {
    std::vector<int32> lin(static_cast<size_t>((w + 1) * (h + 1) * 4)), sqr(lin.size());
    if (strcmp(argv[1], "yrgb") == 0) {
      vcf_integralYRGB(bytes.data(), w, w, h, lin.data(), sqr.data());
    } else {
      vcf_integralYUV0(bytes.data(), w, w, h, lin.data(), sqr.data());
    }
    for (size_t i = 0; i < lin.size(); ++i) printf(i > 0 ? " %d" : "%d", lin[i]);
    for (size_t i = 0; i < sqr.size(); ++i) printf(" %d", sqr[i]);
  }
  printf("\n");
  return 0;
}

static int toolMain(int argc, char** argv) {
  ebs_init();
  if (argc < 2) return usage();
  try {
    if (strcmp(argv[1], "write") == 0) return write(argc, argv);
    if (strcmp(argv[1], "polar") == 0) return polar(argc, argv);
    if (strcmp(argv[1], "read") == 0) return read();
    if (strcmp(argv[1], "dot") == 0) return dot(argc, argv);
    if (strcmp(argv[1], "sorted") == 0) return sorted(argc, argv);
    if (strcmp(argv[1], "bytestats") == 0) return byteStats(argc, argv);
    if (strcmp(argv[1], "tobytes") == 0) return toBytes(argc, argv);
    if (strcmp(argv[1], "value") == 0) return value(argc, argv);
    if (strcmp(argv[1], "readvalue") == 0) return readValue(argc, argv);
    if (strcmp(argv[1], "floatstats") == 0) return floatStats(argc, argv);
    if (strcmp(argv[1], "prefilter") == 0 || strcmp(argv[1], "yrgb") == 0 || strcmp(argv[1], "yuv0") == 0) {
      return image(argc, argv);
    }
  } catch (const ert_Error& errorA) {
    fprintf(stderr, "%s\n", errorA.message);
    return 1;
  }
  return usage();
}

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, [] { ebs_init(); }); }
